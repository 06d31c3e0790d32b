/*
 * Generates INI text whose values can each be computed again from their position, and checks
 * written files against them. IniModel::value seeds a fresh generator from the seed, section, key
 * and generation, so values share no state and can be asked for in any order. appendSection fixes
 * the layout for both write and text; ofSize adds up the same lengths without building the values,
 * so it must follow any change there. checkWrittenFile parses more loosely and compares each entry
 * with value again.
 */
#include "bench/ini/IniModel.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace inibench {

namespace {

constexpr char kAlphabet[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/:, ";
// sizeof counts the terminating NUL too, hence the minus one.
constexpr uint32_t kAlphabetInner = sizeof(kAlphabet) - 1;  // blank included
// Works only while the blank is the last character of the alphabet: the shorter range then leaves
// out just that one.
constexpr uint32_t kAlphabetEdge = kAlphabetInner - 1;      // no blank at an end

// Section and key fill the two halves of one 64-bit number, so no two positions share it.
// Generation 0 adds nothing to the seed.
Rng valueRng(uint64_t seed, int s, int k, uint32_t generation)
{
    return Rng(mix64(seed) ^ mix64((uint64_t(uint32_t(s)) << 32) | uint32_t(k))
               ^ (uint64_t(generation) * 0xD1B54A32D192ED03ull));
}

// Has to be the first draw from the generator: ofSize makes this draw alone and relies on value
// getting the same length.
int valueLength(Rng& r) { return 5 + int(r.below(116)); }  // 5..120 bytes

std::string commentLine(const IniModel& m, int s)
{
    return std::string(1, m.commentChar) + " note " + std::to_string(s);
}

void appendSection(std::string& out, const IniModel& m, int s,
                   const std::vector<uint8_t>* changed, uint32_t generation)
{
    out += '[';
    out += IniModel::sectionName(s);
    out += "]\r\n";
    if (IniModel::hasComment(s)) {
        out += commentLine(m, s);
        out += "\r\n";
    }
    for (int k = 0; k < m.keysPerSection; ++k) {
        bool isChanged = changed && (*changed)[size_t(s) * m.keysPerSection + k];
        out += IniModel::keyName(k);
        out += '=';
        out += m.value(s, k, isChanged ? generation : 0);
        out += "\r\n";
    }
    out += "\r\n";
}

// Reads the number after the prefix: "Section12" gives 12. Another prefix, no digits or a stray
// character gives -1. The limit is tested before each digit is added, so v is at most
// 1,000,000,009 and fits an int.
int parseIndex(const std::string& text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    if (text.size() <= n || text.compare(0, n, prefix) != 0)
        return -1;
    int v = 0;
    for (size_t i = n; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || v > 100000000)
            return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

} // namespace

std::string IniModel::value(int s, int k, uint32_t generation) const
{
    Rng r = valueRng(seed, s, k, generation);
    int len = valueLength(r);
    std::string v(size_t(len), ' ');
    for (int i = 0; i < len; ++i) {
        bool edge = i == 0 || i == len - 1;
        v[size_t(i)] = kAlphabet[r.below(edge ? kAlphabetEdge : kAlphabetInner)];
    }
    return v;
}

long long IniModel::lineCount() const
{
    // Rounds up, as section 0 has a comment: 17 sections give 32 / 16 = 2, for sections 0 and 16.
    long long comments = (sections + 15) / 16;
    return 2LL * sections + comments + valueCount();
}

std::string IniModel::text(const std::vector<std::pair<int, int>>& changed,
                           uint32_t generation) const
{
    std::vector<uint8_t> flags;
    if (!changed.empty()) {
        flags.assign(size_t(valueCount()), 0);
        for (auto [s, k] : changed)
            flags[size_t(s) * keysPerSection + k] = 1;
    }
    std::string out;
    for (int s = 0; s < sections; ++s)
        appendSection(out, *this, s, changed.empty() ? nullptr : &flags, generation);
    return out;
}

long long IniModel::write(const std::string& path) const
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    std::string chunk;
    long long total = 0;
    for (int s = 0; s < sections; ++s) {
        appendSection(chunk, *this, s, nullptr, 0);
        // Collects about 1 MiB for each write; the last section flushes whatever is left.
        if (chunk.size() > (1u << 20) || s == sections - 1) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) {
                std::fclose(f);
                throw std::runtime_error("cannot write " + path);
            }
            total += (long long)chunk.size();
            chunk.clear();
        }
    }
    // Closing writes out what stdio still buffers, so a full disk may show only here.
    if (std::fclose(f) != 0)
        throw std::runtime_error("cannot close " + path);
    return total;
}

IniModel IniModel::ofSize(long long targetBytes, uint64_t seed)
{
    IniModel m;
    m.seed = seed;
    m.keysPerSection = 100;
    long long size = 0;
    // Adds whole sections until the target is reached, so the file can exceed it by up to one
    // section.
    while (size < targetBytes) {
        int s = m.sections++;
        size += (long long)sectionName(s).size() + 4 + 2;  // "[...]\r\n" and "\r\n"
        if (hasComment(s))
            size += (long long)commentLine(m, s).size() + 2;
        for (int k = 0; k < m.keysPerSection; ++k) {
            Rng r = valueRng(seed, s, k, 0);
            size += (long long)keyName(k).size() + 1 + valueLength(r) + 2;
        }
    }
    return m;
}

IniModel IniModel::ofSections(int sections, int keysPerSection, uint64_t seed)
{
    IniModel m;
    m.seed = seed;
    m.sections = sections;
    m.keysPerSection = keysPerSection;
    return m;
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string checkWrittenFile(const std::string& path, const IniModel& model,
                             const std::vector<std::pair<int, int>>& changed,
                             uint32_t generation)
{
    std::vector<uint8_t> isChanged(size_t(model.valueCount()), 0);
    for (auto [s, k] : changed)
        isChanged[size_t(s) * model.keysPerSection + k] = 1;
    std::vector<uint8_t> seen(size_t(model.valueCount()), 0);

    std::string text = readWholeFile(path);
    std::istringstream in(text);
    std::string line;
    int section = -1;
    long long found = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[' && t.back() == ']') {
            section = parseIndex(t.substr(1, t.size() - 2), "Section");
            if (section < 0 || section >= model.sections)
                return "unexpected section " + t;
            continue;
        }
        // Splits at the first "="; generated values never contain one.
        size_t eq = t.find('=');
        if (section < 0 || eq == std::string::npos)
            return "unexpected line " + t;
        int k = parseIndex(trim(t.substr(0, eq)), "key");
        if (k < 0 || k >= model.keysPerSection)
            return "unexpected key " + t;
        size_t i = size_t(section) * model.keysPerSection + k;
        if (seen[i])
            return "key written twice: " + t;
        seen[i] = 1;
        ++found;
        std::string want = model.value(section, k, isChanged[i] ? generation : 0);
        if (trim(t.substr(eq + 1)) != want)
            return "wrong value in [" + IniModel::sectionName(section) + "] " + t;
    }
    // Repeated and unknown keys have returned already, so a different count can only mean missing
    // keys.
    if (found != model.valueCount())
        return "only " + std::to_string(found) + " of "
               + std::to_string(model.valueCount()) + " keys written";
    return {};
}

} // namespace inibench
