// Tovra's own store, through the calls the program makes: construction loads
// the file, ReadString, WriteString and FlushFile.
#include "bench/ini/IniDrivers.h"

#include "ini/BigIni.h"

#include <cstdio>

namespace inibench {

namespace {

// Missing keys are told apart by a default text that starts with the byte 0x01, which no generated
// value contains.
class TovraDriver final : public IniDriver {
public:
    ~TovraDriver() override
    {
        // Nothing was loaded, so there is no store to close.
        if (!store)
            return;
        // Destructors are noexcept by default: an exception leaving this one would end the
        // process, so it is only printed.
        try {
            store->Destroy();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "store: %s\n", e.what());
        }
    }
    void load(const std::string& path) override { store = std::make_unique<TBigIniFile>(path); }
    std::string_view lookup(const std::string& section, const std::string& key,
                            bool& found) override
    {
        held = store->ReadString(section, key, missing);
        found = held != missing;
        return held;
    }
    bool canWrite() const override { return true; }
    void write(const std::string& section, const std::string& key,
               const std::string& value) override
    {
        store->WriteString(section, key, value);
    }
    void save() override { store->FlushFile(); }
private:
    std::unique_ptr<TBigIniFile> store;
    // Owns the text behind the view that lookup returns, so the next lookup overwrites it.
    std::string held;
    const std::string missing{"\x01missing"};
};

} // namespace

std::unique_ptr<IniDriver> makeTovraDriver() { return std::make_unique<TovraDriver>(); }

} // namespace inibench
