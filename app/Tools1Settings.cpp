// Unit Tools1: the settings store and the launch table's load and save.

#include "app/Tools1.h"

#include "ini/BigIni.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace {

// Takes the settings store's place when the settings file exists but could
// not be read at start: the program runs on the defaults, and every save
// fails with this error instead of replacing the file the user still has.
// The store keeps what was written to it, as after any failed save.
class TUnreadSettingsFile : public TBiggerIniFile {
public:
    TUnreadSettingsFile(std::string SettingsFile, std::string Reason)
        : TBiggerIniFile(""), FSettingsFile(std::move(SettingsFile)), FReason(std::move(Reason))
    {
    }

    void FlushFile() override
    {
        if (FHasChanged)
            throw Exception("Settings not saved: " + FSettingsFile + " could not be read at start (" +
                            FReason + "), and saving would overwrite it");
    }

private:
    std::string FSettingsFile;
    std::string FReason;
};

// Runs a write of the settings store. Its input/output errors name the
// file, since "I/O error 13" alone does not say what could not be saved.
template <class TWrite>
void WriteSettings(TWrite&& Write)
{
    try {
        Write();
    } catch (const EInOutError& E) {
        std::string reason = E.Message();
        if (E.ErrorCode != 3) // 3 is "Invalid filename"; the others are host errors
            reason += std::string(" (") + std::strerror(E.ErrorCode) + ")";
        throw EInOutError(E.ErrorCode, "Cannot save the settings file " + IniFile->FileName() + ": " + reason);
    }
}

} // namespace

std::string ItemsFile()
{
    if (AppFolderWritable())
        return "Items.txt";
    const std::string own = UserConfigFolder() + "/Items.txt";
    // The first use takes the installed names; a copy that fails leaves the
    // file missing.
    std::error_code ec;
    std::filesystem::copy_file(AppFolder() + "/Items.txt", own, std::filesystem::copy_options::skip_existing, ec);
    // Without one of the user's own, the names are looked for where a
    // writable program folder has them read: the current folder. Neither
    // there: the user's own name, whose reader reports it missing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(own, ec)) &&
        std::filesystem::exists(std::filesystem::symlink_status("Items.txt", ec)))
        return "Items.txt";
    return own;
}

std::string ItemsFileIn(const std::string& Folder)
{
    std::error_code ec;
    if (!Folder.empty() && !AppFolderWritable() && std::filesystem::equivalent(Folder, AppFolder(), ec))
        return UserConfigFolder() + "/Items.txt";
    return Folder + PathDelim + "Items.txt";
}

void TakeSettingsDefaults(TBiggerIniFile& Store, const std::string& Defaults)
{
    // Only a name that holds nothing at all, not even a link, is a first start.
    struct stat st {};
    if (Defaults.empty() || ::lstat(Store.FileName().c_str(), &st) == 0 || errno != ENOENT)
        return;
    try {
        Store.AppendFromFile(Defaults);
    } catch (const EInOutError& E) {
        // What was read before the error goes too: a part of the defaults is
        // no set of defaults. The store's own file is still missing.
        Store.SetHasChanged(false);
        Store.SetFileName(Store.FileName());
        ShowException(Exception("Cannot read the shared settings " + Defaults + " (" + E.Message() +
                                "): the built-in defaults are used"));
        return;
    }
    // Defaults that hold nothing (none there, an empty file) leave nothing to write.
    if (Store.SectionNames()->Count() > 0)
        Store.SetHasChanged(true);
}

void DoInitIniFile()
{
    bool loaded = false;
    try {
        IniFile = new TAppIniFile;
        loaded = true;
    } catch (const EInOutError& E) {
        const std::string name = AppIniName();
        ShowException(Exception("Cannot read the settings file " + name + " (" + E.Message() +
                                "): the default settings are used and nothing will be saved"));
        IniFile = new TUnreadSettingsFile(name, E.Message());
    }
    if (loaded && !AppFolderWritable())
        TakeSettingsDefaults(*IniFile, ProgramIniName());
    for (int ix = 1; ix <= 100; ++ix) {
        const std::string key = std::to_string(ix);
        Programs[ix] = CutUtf8(IniFile->ReadString("Config.Prog", key, ""), kCommandLineMax);
        Captions[ix] = CutUtf8(IniFile->ReadString("Config.Caption", key, ""), kCaptionMax);
    }
}

void DoSaveIniFile()
{
    IniFile->EraseSection("Config.File");
    IniFile->EraseSection("Config.Prog");
    IniFile->EraseSection("Config.Caption");
    for (int ix = 1; ix <= 100; ++ix) {
        const std::string key = std::to_string(ix);
        if (!Programs[ix].empty())
            IniFile->WriteString("Config.Prog", key, Programs[ix]);
        if (!Captions[ix].empty())
            IniFile->WriteString("Config.Caption", key, Captions[ix]);
    }
    WriteSettings([] { IniFile->FlushFile(); });
}

void DoDropIniFile()
{
    if (!IniFile)
        return;
    // A failed flush raises here and leaves the store in place.
    WriteSettings([] { IniFile->Destroy(); });
    delete IniFile;
    IniFile = nullptr;
}
