// Our small Qt-free string list: ordered, unsorted 8-bit strings, each with an
// attached object reference. The INI store builds its section list and its
// line lists on it, and its Read* operations fill lists of this type.
//
// Entries are either owned copies or views into a shared, immutable text
// buffer (AddShared): a loaded file keeps its lines in one buffer instead of
// one heap string per line. Copies between lists (Assign, AddStrings) share
// such buffers instead of copying the text. Either way an entry reads as the
// same string; the difference is only memory and speed.
#pragma once

#include "ini/RunTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Classes {

// Raised for a list position out of range: "List index out of bounds (<i>)".
class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// Immutable text that entries may point into; kept alive by every list that
// holds such an entry.
using TTextBuffer = std::shared_ptr<const char[]>;

class TStringList : public TObject {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    ~TStringList() override;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }

    // Entry Index as a copy; bad Index: EStringListError.
    std::string Strings(int Index) const;
    // Entry Index without a copy, valid until the list next changes.
    std::string_view StringView(int Index) const
    {
        CheckIndex(Index);
        return View(FItems[static_cast<size_t>(Index)]);
    }
    // Replaces the text of entry Index; its attached object stays.
    void SetStrings(int Index, std::string_view S);

    // Attached object of entry Index (none: nullptr); bad Index: EStringListError.
    TObject* Objects(int Index) const
    {
        CheckIndex(Index);
        return FObjects ? (*FObjects)[static_cast<size_t>(Index)] : nullptr;
    }
    void SetObjects(int Index, TObject* AObject);

    // Append at the end; return the new position.
    int Add(std::string_view S) { return AddObject(S, nullptr); }
    int AddObject(std::string_view S, TObject* AObject);
    // Append S, which lies inside Buffer, as a view sharing Buffer.
    int AddShared(std::string_view S, const TTextBuffer& Buffer)
    {
        if (FItems.size() >= FItems.capacity() || FItems.size() >= MaxCount || S.size() > MaxItemLength
            || FObjects
            || (!S.empty() && FBuffer != Buffer))
            return AddSharedSlow(S, Buffer);
        FItems.push_back({S.empty() ? nullptr : S.data(), static_cast<uint32_t>(S.size()), 0});
        Changed();
        return Count() - 1;
    }
    // Insert before position Index (0 to Count).
    void Insert(int Index, std::string_view S);

    // Remove entries; attached objects are not destroyed.
    void Delete(int Index);
    void Clear();

    // Replace the contents by those of Source (strings and attached objects);
    // AddStrings appends them.
    void Assign(const TStringList& Source);
    void AddStrings(const TStringList& Source);

    // Stable sort by CompareText (A-Z equal a-z, other bytes as they are).
    void Sort();

    // Text after the first "=" of the first entry whose text before its first
    // "=" equals Name ignoring the case of A-Z; entries without "=" never
    // match. No match: the empty string.
    std::string Values(std::string_view Name) const;
    // Position of the entry Values reads, or -1.
    int IndexOfValueName(std::string_view Name) const;

    // First entry equal to S ignoring the case of A-Z, or -1.
    virtual int IndexOf(std::string_view S);

    // Room for Capacity entries without reallocation; ShrinkToFit gives back
    // room well beyond the entries.
    void Reserve(int Capacity);
    void ShrinkToFit();

    // A reader that keeps what it found in lists (the INI store's read
    // cache) watches them: every change of a watched list, of its strings,
    // their order or its objects, and its destruction also step Counter,
    // which the reader shares among every list it watches. nullptr: not
    // watched.
    void Watch(std::shared_ptr<uint64_t> Counter) noexcept { FWatch = std::move(Counter); }

protected:
    // Counts every change of the strings or their order (not of the objects);
    // derived lists use it to tell whether an index they built is still valid.
    uint64_t ChangeCount() const noexcept { return FChangeCount; }

    // Removes every entry i with Marked[i] set, keeping the others' order.
    void DeleteMarked(const std::vector<bool>& Marked);

    void Changed() noexcept
    {
        ++FChangeCount;
        if (FWatch)
            ++*FWatch;
    }

    void CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= Count())
            IndexError(Index);
    }

private:
    static constexpr size_t MaxItemLength = UINT32_MAX;
    static constexpr size_t MaxCount = INT32_MAX;
    int AddSharedSlow(std::string_view S, const TTextBuffer& Buffer);

    struct TItem {
        const char* P;  // text, not terminated; nullptr when empty
        uint32_t N;     // length in bytes
        uint32_t Owned; // 1: P was allocated by this list
    };

    static std::string_view View(const TItem& It) noexcept { return {It.P, It.N}; }
    static TItem MakeOwned(std::string_view S);
    static void Free(TItem& It) noexcept;
    [[noreturn]] static void IndexError(int Index);
    void AdoptBuffers(const TStringList& Source);
    void AdoptBuffer(const TTextBuffer& Buffer);
    void AppendFrom(const TStringList& Source);

    std::vector<TItem> FItems;
    // Kept small, since every section holds a list: the objects (one per
    // entry once any entry had one) and further buffers only when needed.
    std::unique_ptr<std::vector<TObject*>> FObjects;
    TTextBuffer FBuffer;               // the buffer shared first (most lists share one)
    std::unique_ptr<std::vector<TTextBuffer>> FBuffers; // any further ones
    uint64_t FChangeCount = 0;
    std::shared_ptr<uint64_t> FWatch;
};

// The list type the store's Read* operations fill.
using TStrings = TStringList;

} // namespace Classes
