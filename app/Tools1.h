#pragma once
// Unit Tools1: the launch table, the settings store, the three window
// references, and the routines that launch a slot and move the settings
// between the store and the table.
//
// Slot = section x 10 + button: section 0 to 9, button 1 to 10; slots 1 to
// 100 index the table (entry 0 is unused).

#include <array>
#include <cstddef>
#include <string>

class TBiggerIniFile;
class TBarFrm;
class TAboutBox;
class TCfgFrm;

// Longest caption and command line of a slot, in bytes; longer ones are cut,
// never inside a UTF-8 sequence.
constexpr std::size_t kCaptionMax = 30;
constexpr std::size_t kCommandLineMax = 255;

// Command line of each slot (at most 255 bytes; empty: an empty slot).
extern std::array<std::string, 101> Programs;
// Caption of each slot (at most 30 bytes).
extern std::array<std::string, 101> Captions;

// The ten built-in section names, for a missing or unreadable "Items.txt".
extern const std::array<std::string, 10> DefaultSections;

// The one settings store; nullptr until DoInitIniFile, again after
// DoDropIniFile. A TAppIniFile; when the settings file exists but could not
// be read, a store of the defaults whose every save fails, so that the file
// is never overwritten.
extern TBiggerIniFile* IniFile;

// The windows, each set before its creation handler runs and cleared once
// the window is gone.
extern TBarFrm* BarFrm;
extern TAboutBox* AboutBox;
extern TCfgFrm* CfgFrm;

// Starts ExeName, followed by " " and ExeParms when ExeParms is not empty,
// cut to 255 bytes, split into words as SplitCommandLine splits them, in
// Initialdir (empty: the current directory), as Launch (host/Launch.h)
// starts a slot, a desktop entry included. A blank command line or an
// unclosed quote raises Exception before the directory changes; a program
// word with a relative folder is taken from the directory current before
// the change; a folder that cannot be entered raises EInOutError ("Invalid
// filename" for a missing one) and nothing starts; a program that cannot
// start raises Exception 'Cannot start "word": reason'. The new directory
// stays.
void ExecuteFile(std::string ExeName, std::string ExeParms, std::string Initialdir, int CmdShow);

// The section names file the bar and the configuration read: "Items.txt"
// in the current folder; where the program folder is not the user's to
// write, the user's own in UserConfigFolder(), first copied there from the
// program folder's, and when there is none of the user's even so, the
// current folder's. Error making the user's folder: EInOutError.
std::string ItemsFile();
// The section names file a rename writes for Folder: Folder's "Items.txt";
// for the program folder when the user may not write it, the user's own in
// UserConfigFolder().
std::string ItemsFileIn(const std::string& Folder);

// The first start of a user whose settings file is their own (the program
// folder being not theirs to write): when Store's file does not exist yet,
// the sections of Defaults (the program folder's settings file, which an
// administrator may have set up) are loaded into Store and Store is marked
// changed, so that the first save writes the user's file; Defaults itself
// is only read. It is read as the store reads any file: a regular file,
// through a link only where the link is the user's own. Missing: nothing.
// One that cannot be read is reported in the error box, and Store stays
// empty. An existing file of the user's, empty Defaults: nothing.
void TakeSettingsDefaults(TBiggerIniFile& Store, const std::string& Defaults);
// Creates IniFile (reading the settings file beside the executable, or the
// user's own with the program folder's as defaults, see
// TakeSettingsDefaults) and fills the launch table from "Config.Prog" and
// "Config.Caption": captions cut to 30 bytes, command lines to 255. A
// settings file that cannot be read is reported in the error box and the
// table stays empty.
void DoInitIniFile();
// Rewrites the slot sections from the launch table (non-empty entries only),
// removes "Config.File" and flushes the file. Write error: EInOutError, the
// store keeps its changes for the next save.
void DoSaveIniFile();
// Frees IniFile, writing what is unsaved. Write error: EInOutError, the
// store stays.
void DoDropIniFile();
