// The hash index behind the store's section and key lookups, and the hash of
// a name folded as the store compares names (CompareText: A-Z as a-z).
#pragma once

#include "ini/RunTime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Hash of a name, equal for names equal as CompareText compares them (A-Z as
// a-z), 8 bytes at a time. Each byte is hashed with bit 5 set, which folds
// A-Z as a-z in one instruction; names that differ only in bit 5 of other
// bytes (such as "[" and "{") share their hash too, which costs nothing but
// the comparison that tells them apart.
inline uint32_t FoldHash(std::string_view S) noexcept
{
    constexpr uint64_t bit5 = 0x2020202020202020ull;
    auto load64 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load32 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    constexpr uint64_t mul = 0xFF51AFD7ED558CCDull;
    const char* p = S.data();
    const size_t n = S.size();
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * mul);
    if (n >= 8) {
        // Whole words, the last one overlapping the one before when needed.
        size_t i = 0;
        for (; i + 8 < n; i += 8) {
            h = (h ^ (load64(p + i) | bit5)) * mul;
            h ^= h >> 32;
        }
        h = (h ^ (load64(p + n - 8) | bit5)) * mul;
    } else if (n >= 4) {
        h = (h ^ ((load32(p) | static_cast<uint64_t>(load32(p + n - 4)) << 32) | bit5)) * mul;
    } else if (n > 0) {
        const uint64_t w = static_cast<unsigned char>(p[0]) | static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8
            | static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
        h = (h ^ (w | bit5)) * mul;
    }
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// Hash index of the names of a list's entries (the store's own; callers
// have no use for it): open addressing with linear probing, one slot for each
// name ignoring case, holding its folded hash and the entries (text and
// position) of that name in position order, so that names that repeat cost
// no longer probes.
class TNameIndex {
public:
    struct TEntry {
        const char* Text;
        uint32_t Len;
        int32_t Pos;
    };
    struct TSlot {
        TEntry First;  // First.Pos -1: empty slot
        uint32_t Hash;
        int32_t More;  // index of the later entries in FMore, or -1
        // The object the list had attached to First when it was indexed
        // (nullptr when unknown): a lookup prefetches it before the list's
        // own entry is read. Only ever prefetched, never dereferenced, so a
        // stale one costs nothing but the wasted fetch.
        const void* Hint;
    };

    void Reset(size_t Expected);
    void Clear() noexcept;
    // Adds Name at Pos; returns the first position of a name equal to it
    // ignoring case that was there already, or -1.
    int Insert(uint32_t Hash, std::string_view Name, int Pos, const void* Hint = nullptr);
    // The slot of the names equal to Name ignoring case, or nullptr.
    const TSlot* Find(uint32_t Hash, std::string_view Name) const noexcept
    {
        if (!FSlots)
            return nullptr;
        for (size_t i = Hash & FMask;; i = (i + 1) & FMask) {
            const TSlot& s = FSlots[i];
            if (s.First.Pos < 0)
                return nullptr;
            if (s.Hash == Hash && s.First.Len == Name.size()
                && SameText(std::string_view(s.First.Text, s.First.Len), Name))
                return &s;
        }
    }
    // The first slot on the probe path of names of Len bytes under Hash,
    // unverified (usually the one Find returns), or nullptr.
    const TSlot* Candidate(uint32_t Hash, size_t Len) const noexcept
    {
        if (!FSlots)
            return nullptr;
        for (size_t i = Hash & FMask;; i = (i + 1) & FMask) {
            const TSlot& s = FSlots[i];
            if (s.First.Pos < 0)
                return nullptr;
            if (s.Hash == Hash && s.First.Len == Len)
                return &s;
        }
    }
    // The entries after Slot.First, in position order.
    std::pair<const TEntry*, const TEntry*> Rest(const TSlot& Slot) const noexcept;
    // The entry of position Pos under Name, or nullptr.
    TEntry* EntryOf(uint32_t Hash, std::string_view Name, int Pos) noexcept;
    // Removes position Pos (held under Name when Stored) and renumbers the
    // positions after it, as a deletion from the list does.
    void ErasePos(uint32_t Hash, std::string_view Name, int Pos, bool Stored);

    // Slots held; the index grows when half of them are in use.
    size_t Capacity() const noexcept { return FSlots ? size_t{FMask} + 1 : 0; }
    // Starts fetching the slot where a search for Hash begins.
    void Prefetch(uint32_t Hash) const noexcept
    {
        if (FSlots)
            __builtin_prefetch(&FSlots[Hash & FMask]);
    }

private:
    TSlot* FindSlot(uint32_t Hash, std::string_view Name) noexcept;
    void Place(const TSlot& Slot);
    void Grow();

    std::vector<std::vector<TEntry>>& More();

    // Kept small: every section's line list holds one.
    std::unique_ptr<TSlot[]> FSlots;
    std::unique_ptr<std::vector<std::vector<TEntry>>> FMore;
    uint32_t FMask = 0;
    uint32_t FSize = 0;
};

