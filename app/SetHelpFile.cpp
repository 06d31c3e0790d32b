// SetHelpFile PROGRAM HELPFILE: writes HELPFILE, an absolute path, into the
// help file record of the program file PROGRAM, in place. The install runs
// it on the installed program. Fails (exit code 1, a line on standard error)
// unless the record is found exactly once and the path fits.

#include "app/HelpFileRecord.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    const auto fail = [](const std::string& Why) {
        std::fprintf(stderr, "SetHelpFile: %s\n", Why.c_str());
        return 1;
    };
    if (argc != 3)
        return fail("usage: SetHelpFile PROGRAM HELPFILE");
    constexpr std::string_view mark = TOVRA_HELP_FILE_MARK;
    const std::string program = argv[1];
    const std::string help = argv[2];
    if (help.empty() || help.front() != '/')
        return fail("the help file's path is not absolute: " + help);
    if (help.size() >= HelpFileRecordSize - mark.size())
        return fail("the help file's path is too long: " + help);

    std::fstream file(program, std::ios::in | std::ios::out | std::ios::binary);
    if (!file)
        return fail("cannot open " + program);
    const std::string data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t at = data.find(mark);
    if (at == std::string::npos)
        return fail("no help file record in " + program);
    if (data.find(mark, at + 1) != std::string::npos)
        return fail("more than one help file record in " + program);
    if (at + HelpFileRecordSize > data.size())
        return fail("the help file record of " + program + " is cut short");

    std::string record = help;
    record.resize(HelpFileRecordSize - mark.size(), '\0');
    file.clear();
    file.seekp(static_cast<std::streamoff>(at + mark.size()));
    file.write(record.data(), static_cast<std::streamsize>(record.size()));
    file.flush();
    if (!file)
        return fail("cannot write " + program);
    return 0;
}
