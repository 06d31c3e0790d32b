// The three peer libraries: inih (its C++ INIReader), SimpleIni and GLib's
// GKeyFile.
#include "bench/ini/IniDrivers.h"

#include <INIReader.h>
// Debian builds the char instances of SimpleIni into its library, with the
// plain byte comparison that SI_NO_CONVERSION selects.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <glib.h>

#include <stdexcept>

namespace inibench {

void IniDriver::write(const std::string&, const std::string&, const std::string&)
{
    throw std::runtime_error("this library cannot change a file");
}

void IniDriver::save() { throw std::runtime_error("this library cannot write a file"); }

namespace {

// inih parses and hands each key to a callback; INIReader keeps them in a
// std::map keyed by the lower-cased "section=key" and has no way to change or
// write a file.
class InihDriver final : public IniDriver {
public:
    void load(const std::string& path) override
    {
        reader = std::make_unique<INIReader>(path);
        if (int e = reader->ParseError(); e != 0)
            throw std::runtime_error("inih: parse error " + std::to_string(e));
    }
    std::string_view lookup(const std::string& section, const std::string& key,
                            bool& found) override
    {
        held = reader->Get(section, key, missing);
        found = held != missing;
        return held;
    }
private:
    std::unique_ptr<INIReader> reader;
    std::string held;
    const std::string missing{"\x01missing"};
};

// SimpleIni keeps the file in one buffer and maps of pointers into it; the
// lookup returns a pointer into its own storage.
class SimpleIniDriver final : public IniDriver {
public:
    void load(const std::string& path) override
    {
        file = path;
        if (SI_Error e = ini.LoadFile(path.c_str()); e < 0)
            throw std::runtime_error("SimpleIni: load error " + std::to_string(e));
    }
    std::string_view lookup(const std::string& section, const std::string& key,
                            bool& found) override
    {
        const char* v = ini.GetValue(section.c_str(), key.c_str(), nullptr);
        found = v != nullptr;
        return v ? std::string_view(v) : std::string_view();
    }
    bool canWrite() const override { return true; }
    void write(const std::string& section, const std::string& key,
               const std::string& value) override
    {
        if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0)
            throw std::runtime_error("SimpleIni: SetValue failed");
    }
    void save() override
    {
        if (SI_Error e = ini.SaveFile(file.c_str(), false); e < 0)
            throw std::runtime_error("SimpleIni: save error " + std::to_string(e));
    }
private:
    CSimpleIniA ini;
    std::string file;
};

// GKeyFile: hash tables of groups and keys; a lookup returns a new string the
// caller frees. Loaded with comments kept, so that the round trip writes them
// back as the other writers do.
class GKeyFileDriver final : public IniDriver {
public:
    GKeyFileDriver() : kf(g_key_file_new()) {}
    ~GKeyFileDriver() override
    {
        g_free(held);
        g_key_file_free(kf);
    }
    void load(const std::string& path) override
    {
        file = path;
        GError* err = nullptr;
        if (!g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &err))
            fail("load", err);
    }
    std::string_view lookup(const std::string& section, const std::string& key,
                            bool& found) override
    {
        g_free(held);
        held = g_key_file_get_value(kf, section.c_str(), key.c_str(), nullptr);
        found = held != nullptr;
        return held ? std::string_view(held) : std::string_view();
    }
    bool canWrite() const override { return true; }
    void write(const std::string& section, const std::string& key,
               const std::string& value) override
    {
        g_key_file_set_value(kf, section.c_str(), key.c_str(), value.c_str());
    }
    void save() override
    {
        GError* err = nullptr;
        if (!g_key_file_save_to_file(kf, file.c_str(), &err))
            fail("save", err);
    }
private:
    [[noreturn]] static void fail(const char* what, GError* err)
    {
        std::string msg = std::string("GKeyFile: ") + what + ": "
                          + (err ? err->message : "unknown error");
        g_clear_error(&err);
        throw std::runtime_error(msg);
    }
    GKeyFile* kf;
    gchar* held = nullptr;
    std::string file;
};

} // namespace

std::unique_ptr<IniDriver> makeInihDriver() { return std::make_unique<InihDriver>(); }
std::unique_ptr<IniDriver> makeSimpleIniDriver() { return std::make_unique<SimpleIniDriver>(); }
std::unique_ptr<IniDriver> makeGKeyFileDriver() { return std::make_unique<GKeyFileDriver>(); }

const std::vector<DriverInfo>& drivers()
{
    static const std::vector<DriverInfo> all = [] {
        std::vector<DriverInfo> v;
#ifdef TOVRA_BENCH_HAVE_STORE
        v.push_back({"tovra", "Tovra store", false, &makeTovraDriver});
#endif
        v.push_back({"inih", "inih (INIReader)", false, &makeInihDriver});
        v.push_back({"simpleini", "SimpleIni", false, &makeSimpleIniDriver});
        v.push_back({"gkeyfile", "GKeyFile", true, &makeGKeyFileDriver});
        return v;
    }();
    return all;
}

const DriverInfo* findDriver(std::string_view id)
{
    for (const DriverInfo& d : drivers())
        if (id == d.id)
            return &d;
    return nullptr;
}

} // namespace inibench
