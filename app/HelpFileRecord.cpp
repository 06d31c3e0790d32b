#include "app/HelpFileRecord.h"

#ifndef TOVRA_HELP_FILE
#error "TOVRA_HELP_FILE: the help file's absolute path, fixed by the build"
#endif

// Not const, so that the compiler reads the record as it lies in the file
// instead of folding the build's path into the code.
extern "C" {
extern char tovraHelpFileRecord[HelpFileRecordSize];
char tovraHelpFileRecord[HelpFileRecordSize] = TOVRA_HELP_FILE_MARK TOVRA_HELP_FILE;
}

const char* HelpFilePath() { return tovraHelpFileRecord + HelpFileMarkSize; }
