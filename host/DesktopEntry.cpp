// GIO's headers come first and no Qt header is read here: GIO names struct
// members "signals", which Qt defines as a keyword.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "host/DesktopEntry.h"

#include "ini/RegularFile.h"
#include "ini/RunTime.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The limit is 1,048,576 bytes. An entry of exactly that size still passes, because the test in
// readEntry() is "greater than".
constexpr off_t MaxEntrySize = 1 << 20;

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

struct KeyFileDeleter {
    void operator()(GKeyFile* k) const { g_key_file_unref(k); }
};

// GIO (with GObject and the libraries they need) is loaded when the first
// entry is read, not with the program: linked in, it would be loaded and
// GObject's type system set up before the bar is shown, on every start.
// GLib itself is loaded with Qt anyway.
struct TGio {
    // The GIO headers give the types only. The functions are called through these pointers, so the
    // program needs no GIO symbol at link time. A null NewFromKeyFile marks the whole table as
    // unusable, and Error then holds the reason.
    GDesktopAppInfo* (*NewFromKeyFile)(GKeyFile*) = nullptr;
    const char* (*GetName)(GAppInfo*) = nullptr;
    void (*Unref)(gpointer) = nullptr;
    std::string Error;
};

const TGio& gio()
{
    // The lambda runs once, on the first call, and a failed load is remembered as well: later
    // calls get the same Error and nothing is tried again.
    static const TGio loaded = [] {
        TGio g;
        // RTLD_NOW resolves the library's symbols here, so a missing one shows as a load error and
        // not in the middle of a later call. The handle is never closed, which keeps the pointers
        // valid until the process ends.
        void* lib = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (lib) {
            g.NewFromKeyFile = reinterpret_cast<decltype(g.NewFromKeyFile)>(
                ::dlsym(lib, "g_desktop_app_info_new_from_keyfile"));
            g.GetName = reinterpret_cast<decltype(g.GetName)>(::dlsym(lib, "g_app_info_get_name"));
            g.Unref = reinterpret_cast<decltype(g.Unref)>(::dlsym(lib, "g_object_unref"));
        }
        // One missing function is enough to give up. NewFromKeyFile is cleared even if it was
        // found, since it is the one pointer loadEntry() tests before it uses GIO.
        if (!g.NewFromKeyFile || !g.GetName || !g.Unref) {
            const char* why = ::dlerror();
            g.Error = why ? why : "libgio-2.0.so.0 lacks a function it should have";
            g.NewFromKeyFile = nullptr;
        }
        return g;
    }();
    return loaded;
}

// A unique_ptr calls its deleter only for a non-null pointer. An object exists only if
// NewFromKeyFile could be called, and then Unref was found too.
struct ObjectDeleter {
    void operator()(void* o) const { gio().Unref(o); }
};

// The entry's Name in the user's language, as GIO reads it.
const char* appName(GDesktopAppInfo* Info) { return gio().GetName(reinterpret_cast<GAppInfo*>(Info)); }

// Copies a string allocated by GLib and frees the original, also when the copy throws. Null
// becomes an empty string, so callers cannot tell a missing value from an empty one.
std::string take(char* s)
{
    GString_ owned(s);
    return s ? std::string(s) : std::string();
}

[[noreturn]] void fail(const std::string& FileName, const std::string& What)
{
    throw Exception(FileName + ": " + What);
}

// The entry's bytes: a regular file (ini/RegularFile.h) of a sensible size
// only, so that a FIFO or a device can neither hang the bar nor fill its
// memory.
std::string readEntry(const std::string& FileName)
{
    // The size test and the buffer below both work from st, so it has to describe the descriptor
    // that is opened here.
    struct stat st {};
    int fd;
    try {
        fd = OpenRegularFile(FileName, 0, st);
    } catch (const EInOutError&) {
        fail(FileName, "is not a regular file");
    }
    if (fd < 0)
        fail(FileName, std::string("cannot be read (") + std::strerror(errno) + ")");
    if (st.st_size > MaxEntrySize) {
        ::close(fd);
        fail(FileName, "is too big for a desktop entry");
    }
    // The buffer has the size the file had when it was opened. If the file grows meanwhile, the
    // rest is not read; if it shrinks, the resize after the loop cuts the unused zero bytes.
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < data.size()) {
        // One read may return less than asked. With 5000 bytes wanted and 4096 delivered, the next
        // round asks for 904 bytes at offset 4096.
        const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved first because close() may overwrite it before the message is built.
            const int err = errno;
            ::close(fd);
            fail(FileName, std::string("cannot be read (") + std::strerror(err) + ")");
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

// An entry in both forms: Info gives the translated Name, and Keys stays available for the raw
// values such as Exec, Icon and Path.
struct TEntry {
    std::unique_ptr<GKeyFile, KeyFileDeleter> Keys;
    std::unique_ptr<GDesktopAppInfo, ObjectDeleter> Info;
};

// No error is asked for, so a missing group, a missing key and a value that cannot be read all
// give an empty string.
std::string keyString(GKeyFile* Keys, const char* Key)
{
    return take(g_key_file_get_string(Keys, G_KEY_FILE_DESKTOP_GROUP, Key, nullptr));
}

// An absolute path is tested directly and a bare name is searched for on PATH. In both cases the
// file must be executable.
bool programFound(const std::string& Program)
{
    return !take(g_find_program_in_path(Program.c_str())).empty();
}

// Loads the entry through GIO. GIO refuses an entry without saying why; the
// key file then tells what is wrong.
TEntry loadEntry(const std::string& FileName)
{
    const std::string data = readEntry(FileName);
    TEntry e;
    e.Keys.reset(g_key_file_new());
    GError* err = nullptr;
    if (!g_key_file_load_from_data(e.Keys.get(), data.data(), data.size(),
                                   static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_TRANSLATIONS), &err)) {
        // The message is copied before the error is freed, and the error is freed before fail(),
        // which throws and would skip anything after it.
        const std::string msg = err->message;
        g_error_free(err);
        fail(FileName, "is not a desktop entry (" + msg + ")");
    }
    GKeyFile* keys = e.Keys.get();
    if (!gio().NewFromKeyFile)
        fail(FileName, "cannot be read without GLib's GIO (" + gio().Error + ")");
    // A null result is kept for now and tested only at the end, so that the checks in between can
    // report a precise reason first.
    e.Info.reset(gio().NewFromKeyFile(keys));
    if (!g_key_file_has_group(keys, G_KEY_FILE_DESKTOP_GROUP))
        fail(FileName, "has no [Desktop Entry] group");
    const std::string type = keyString(keys, G_KEY_FILE_DESKTOP_KEY_TYPE);
    if (type != G_KEY_FILE_DESKTOP_TYPE_APPLICATION)
        fail(FileName, type.empty() ? "has no Type" : "is of Type \"" + type + "\", not an application");
    const std::string tryExec = keyString(keys, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
    if (!tryExec.empty() && !programFound(tryExec))
        fail(FileName, "its TryExec program \"" + tryExec + "\" is not found");
    const std::string exec = keyString(keys, G_KEY_FILE_DESKTOP_KEY_EXEC);
    if (exec.empty())
        fail(FileName, "has no Exec");
    int argc = 0;
    char** argv = nullptr;
    // err is still null here, as GLib requires, because a failed key file load has already thrown.
    if (!g_shell_parse_argv(exec.c_str(), &argc, &argv, &err)) {
        const std::string msg = err->message;
        g_error_free(err);
        fail(FileName, "its Exec cannot be read (" + msg + ")");
    }
    // A successful split gives at least one word, since a blank Exec counts as an error. So
    // argv[0] exists, and it is copied before the array is freed.
    const std::string program = argv[0];
    g_strfreev(argv);
    if (!programFound(program))
        fail(FileName, "the program \"" + program + "\" of its Exec is not found");
    if (!e.Info)
        fail(FileName, "is not a desktop entry GIO can use");
    return e;
}

std::string fileUri(const std::string& Path)
{
    return take(g_filename_to_uri(Path.c_str(), nullptr, nullptr));
}

// The field codes a word holds ("%%" is none).
std::string codesOf(const std::string& Word)
{
    std::string codes;
    // Skipping the character after each "%" keeps "%%f" from counting as a file code. "%%f%u"
    // gives "%u": the "%" of the pair is listed too, but callers search for letters only. A lone
    // "%" at the end is ignored.
    for (size_t i = 0; i + 1 < Word.size(); ++i)
        if (Word[i] == '%') {
            codes += Word[i + 1];
            ++i;
        }
    return codes;
}

// Files and One only point at data of the caller, which must outlive the expansion. One changes
// from instance to instance; the rest stays the same.
struct TExpansion {
    const std::vector<std::string>* Files; // every file (%F, %U)
    const std::string* One;                // the file of this instance (%f, %u), or none
    std::string Name;
    std::string Icon;
    std::string Entry;
};

void expandWord(const std::string& Word, const TExpansion& X, std::vector<std::string>& Out)
{
    // A code standing alone may give no word or several.
    if (Word == "%F" || Word == "%U") {
        for (const std::string& f : *X.Files)
            Out.push_back(Word == "%F" ? f : fileUri(f));
        return;
    }
    if (Word == "%f" || Word == "%u") {
        if (X.One)
            Out.push_back(Word == "%f" ? *X.One : fileUri(*X.One));
        return;
    }
    if (Word == "%i") {
        // Standing alone, the code gives two words, such as "--icon" and "edit", or none without
        // an Icon. Inside a longer word only the icon's name is inserted.
        if (!X.Icon.empty()) {
            Out.push_back("--icon");
            Out.push_back(X.Icon);
        }
        return;
    }
    std::string w;
    bool coded = false;
    for (size_t i = 0; i < Word.size(); ++i) {
        // A "%" that ends the word has no code after it and is kept as it is.
        if (Word[i] != '%' || i + 1 == Word.size()) {
            w += Word[i];
            continue;
        }
        // Remembers whether the word held a real code, for the decision at the end; "%%" does not
        // count as one.
        coded = coded || Word[i + 1] != '%';
        switch (Word[++i]) {
        case '%': w += '%'; break;
        case 'f': if (X.One) w += *X.One; break;
        case 'u': if (X.One) w += fileUri(*X.One); break;
        case 'F':
        case 'U':
            // Inside a longer word the files cannot become separate arguments, so they are joined
            // by spaces: "--open=%F" with /a and /b gives the single word "--open=/a /b".
            for (size_t k = 0; k < X.Files->size(); ++k) {
                if (k)
                    w += ' ';
                w += Word[i] == 'F' ? (*X.Files)[k] : fileUri((*X.Files)[k]);
            }
            break;
        case 'c': w += X.Name; break;
        case 'k': w += X.Entry; break;
        case 'i': w += X.Icon; break;
        default: break; // deprecated or unknown: removed
        }
    }
    // A word of codes that gave nothing goes; a quoted empty word stays.
    if (!w.empty() || !coded)
        Out.push_back(std::move(w));
}

} // namespace

bool IsDesktopEntry(const std::string& FileName)
{
    static const std::string ext = ".desktop";
    // The name must be longer than the extension, so a file called just ".desktop" is no entry.
    if (FileName.size() <= ext.size())
        return false;
    return CompareText(FileName.substr(FileName.size() - ext.size()), ext) == 0;
}

TDesktopCommand DesktopEntryCommand(const std::string& FileName, const std::vector<std::string>& Files)
{
    TEntry e = loadEntry(FileName);
    GKeyFile* keys = e.Keys.get();
    const std::string exec = keyString(keys, G_KEY_FILE_DESKTOP_KEY_EXEC);
    int argc = 0;
    char** argv = nullptr;
    // loadEntry() has already split this same string successfully, so no error is asked for here.
    g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr);
    std::vector<std::string> words(argv, argv + argc);
    g_strfreev(argv);

    bool single = false, list = false;
    for (const std::string& w : words) {
        const std::string codes = codesOf(w);
        single = single || codes.find_first_of("fu") != std::string::npos;
        list = list || codes.find_first_of("FU") != std::string::npos;
    }

    TExpansion x{&Files, nullptr, appName(e.Info.get()), keyString(keys, G_KEY_FILE_DESKTOP_KEY_ICON),
                 FileName};
    const std::vector<std::string> none;
    std::vector<std::optional<std::string>> runs;
    // With three files, "%f" gives three runs and "%F" gives one. If an Exec has both kinds, the
    // list code wins: there is one run, and its "%f" takes the first file.
    if (single && !list && Files.size() > 1)
        runs.assign(Files.begin(), Files.end());
    else
        runs.push_back(Files.empty() ? std::nullopt : std::optional<std::string>(Files.front()));

    std::vector<std::string> terminal;
    if (g_key_file_get_boolean(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TERMINAL, nullptr)) {
        terminal = TerminalCommand();
        if (terminal.empty())
            fail(FileName, "asks for a terminal, and no terminal emulator is found");
    }

    TDesktopCommand out;
    out.Path = keyString(keys, G_KEY_FILE_DESKTOP_KEY_PATH);
    out.Name = x.Name;
    out.Icon = x.Icon;
    out.StartupNotify =
        g_key_file_get_boolean(keys, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_STARTUP_NOTIFY, nullptr);
    for (const std::optional<std::string>& one : runs) {
        // The pointer refers into runs, which must not change while the loop is going.
        x.One = one ? &*one : nullptr;
        // The terminal's words come first: "/usr/bin/xterm", "-e", then the program and its
        // arguments. Without Terminal=true the list is empty.
        std::vector<std::string> args = terminal;
        for (const std::string& w : words)
            expandWord(w, x, args);
        out.Instances.push_back(std::move(args));
    }
    return out;
}

std::string DesktopEntryName(const std::string& FileName)
{
    try {
        // The full set of checks applies, so an entry whose program is not installed gives an
        // empty name too.
        TEntry e = loadEntry(FileName);
        return appName(e.Info.get());
    } catch (const Exception&) {
        return {};
    }
}

std::vector<std::string> DesktopEntryFolders()
{
    std::vector<std::string> dirs{std::string(g_get_user_data_dir()) + "/applications"};
    for (const char* const* d = g_get_system_data_dirs(); *d; ++d)
        dirs.push_back(std::string(*d) + "/applications");
    std::vector<std::string> out;
    for (const std::string& d : dirs) {
        struct stat st {};
        // stat() follows links, so a link to a folder counts. A repeated folder keeps its first
        // place, which keeps the user's own ahead of the system's.
        if (::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(d);
    }
    return out;
}

std::vector<std::string> TerminalCommand()
{
    // The order is the order of preference. A null flag means that the command follows the
    // terminal's name without a separator word.
    static const std::pair<const char*, const char*> kTerminals[] = {
        {"xdg-terminal-exec", nullptr}, {"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"},
        {"konsole", "-e"},              {"xterm", "-e"},
    };
    for (const auto& [name, flag] : kTerminals) {
        const std::string path = take(g_find_program_in_path(name));
        if (path.empty())
            continue;
        std::vector<std::string> out{path};
        if (flag)
            out.push_back(flag);
        return out;
    }
    return {};
}
