// The generated INI files of the store's benchmark, as a model that can be
// written out and asked again for any value, so every workload checks what a
// library returns against what the file holds.
//
// Layout, the store's own written layout with CR LF line ends:
//   [Section<s>]
//   ; note <s>           (one comment line in every 16th section)
//   key<k>=<value>       (keysPerSection lines, values of 5 to 120 bytes)
//   <empty line>
// Values are letters, digits and ". _-/:," (never ";", "#", "=", quotes or
// backslashes, never a blank at either end), so every peer reads them back
// unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inibench {

// splitmix64: small, fast and the same on every machine.
inline uint64_t mix64(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next() { state += 0x9E3779B97F4A7C15ull; return mix64(state); }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
private:
    uint64_t state;
};

struct IniModel {
    uint64_t seed = 1;
    int sections = 0;
    int keysPerSection = 0;
    // Comment lines start with this character: ';' for most readers, '#' for
    // the copy given to GKeyFile.
    char commentChar = ';';

    static std::string sectionName(int s) { return "Section" + std::to_string(s); }
    static std::string keyName(int k) { return "key" + std::to_string(k); }
    static bool hasComment(int s) { return s % 16 == 0; }

    // Value of key k in section s; generation > 0 gives the replacement
    // values written by the round trip, different from the loaded ones.
    std::string value(int s, int k, uint32_t generation = 0) const;

    long long lineCount() const;   // header, comment, keys and the empty line
    long long valueCount() const { return 1LL * sections * keysPerSection; }

    // Writes the file; returns its size in bytes.
    long long write(const std::string& path) const;
    // The file's text with the given replacements applied, for comparing a
    // written file byte for byte.
    std::string text(const std::vector<std::pair<int, int>>& changed = {},
                     uint32_t generation = 0) const;

    // Model of a file of about targetBytes with sections of 100 keys.
    static IniModel ofSize(long long targetBytes, uint64_t seed);
    static IniModel ofSections(int sections, int keysPerSection, uint64_t seed);
};

// Parses a written INI file loosely (blanks around "=", LF or CR LF, "[" "]"
// headers, ";" and "#" comments) and checks that every key of the model is
// there once with its expected value, the changed ones replaced. Returns an
// empty string when the file matches, else what differs first.
std::string checkWrittenFile(const std::string& path, const IniModel& model,
                             const std::vector<std::pair<int, int>>& changed,
                             uint32_t generation);

std::string readWholeFile(const std::string& path);

} // namespace inibench
