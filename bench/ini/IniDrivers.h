// One driver for each library the store's benchmark compares. Each uses its
// library's own natural calls: a lookup returns a view of what the library
// hands back (a copy where its API returns a string, its own storage where it
// returns a pointer), so each pays what its API costs and nothing more.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace inibench {

class IniDriver {
public:
    virtual ~IniDriver() = default;

    // Loads the file; throws std::runtime_error when the library reports
    // an error.
    virtual void load(const std::string& path) = 0;
    // The value of the key, or nullopt-like: found is false when missing.
    // The view stays valid until the next call on the driver.
    virtual std::string_view lookup(const std::string& section, const std::string& key,
                                    bool& found) = 0;
    // Round trip: false when the library cannot change or write a file.
    virtual bool canWrite() const { return false; }
    virtual void write(const std::string& section, const std::string& key,
                       const std::string& value);
    // Writes the loaded, changed contents back to the file loaded.
    virtual void save();
};

struct DriverInfo {
    const char* id;      // command-line name
    const char* label;   // table name
    bool wantsHashComments;  // reads the copy with "#" comments
    std::unique_ptr<IniDriver> (*make)();
};

// The libraries built in, in table order; the store's driver is there only
// when the store is.
const std::vector<DriverInfo>& drivers();
const DriverInfo* findDriver(std::string_view id);

std::unique_ptr<IniDriver> makeTovraDriver();
std::unique_ptr<IniDriver> makeInihDriver();
std::unique_ptr<IniDriver> makeSimpleIniDriver();
std::unique_ptr<IniDriver> makeGKeyFileDriver();

} // namespace inibench
