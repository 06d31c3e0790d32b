#include "ini/NameIndex.h"

#include <algorithm>

void TNameIndex::Reset(size_t Expected)
{
    size_t cap = 16;
    // Expected 7 needs 16 slots and 8 needs 18, which gives 32; a power of two lets FMask replace
    // a modulo.
    while (cap < Expected * 2 + 2)
        cap <<= 1;
    FSlots.reset(new TSlot[cap]);
    for (size_t i = 0; i < cap; ++i)
        FSlots[i] = TSlot{{nullptr, 0, -1}, 0, -1, nullptr};
    FMore.reset();
    FMask = static_cast<uint32_t>(cap - 1);
    FSize = 0;
}

void TNameIndex::Clear() noexcept
{
    FSlots.reset();
    FMore.reset();
    FMask = 0;
    FSize = 0;
}

std::vector<std::vector<TNameIndex::TEntry>>& TNameIndex::More()
{
    // Created at the first repeated name, so an index without repeats pays for one null pointer.
    if (!FMore)
        FMore = std::make_unique<std::vector<std::vector<TEntry>>>();
    return *FMore;
}

TNameIndex::TSlot* TNameIndex::FindSlot(uint32_t Hash, std::string_view Name) noexcept
{
    return const_cast<TSlot*>(Find(Hash, Name));
}

std::pair<const TNameIndex::TEntry*, const TNameIndex::TEntry*>
TNameIndex::Rest(const TSlot& Slot) const noexcept
{
    if (Slot.More < 0)
        return {nullptr, nullptr};
    const std::vector<TEntry>& more = (*FMore)[static_cast<size_t>(Slot.More)];
    return {more.data(), more.data() + more.size()};
}

int TNameIndex::Insert(uint32_t Hash, std::string_view Name, int Pos, const void* Hint)
{
    const TEntry entry{Name.data(), static_cast<uint32_t>(Name.size()), Pos};
    if (TSlot* s = FindSlot(Hash, Name)) {
        // Read before the swap below, which may put the new entry first; the caller gets the
        // position held before.
        const int first = s->First.Pos;
        std::vector<std::vector<TEntry>>& groups = More();
        if (s->More < 0) {
            groups.emplace_back();
            s->More = static_cast<int32_t>(groups.size() - 1);
        }
        std::vector<TEntry>& more = groups[static_cast<size_t>(s->More)];
        TEntry e = entry;
        if (e.Pos < s->First.Pos) {
            std::swap(e, s->First);
            s->Hint = Hint;
        }
        // Entries come in position order as the list grows; keep it anyway.
        auto at = std::upper_bound(more.begin(), more.end(), e.Pos,
                                   [](int pos, const TEntry& x) { return pos < x.Pos; });
        more.insert(at, e);
        return first;
    }
    // With 16 slots the ninth name grows the table (18 > 16); an index without slots has capacity
    // 0 and gets its first 16 here.
    if ((size_t{FSize} + 1) * 2 > Capacity())
        Grow();
    Place(TSlot{entry, Hash, -1, Hint});
    ++FSize;
    return -1;
}

TNameIndex::TEntry* TNameIndex::EntryOf(uint32_t Hash, std::string_view Name, int Pos) noexcept
{
    TSlot* s = FindSlot(Hash, Name);
    if (!s)
        return nullptr;
    if (s->First.Pos == Pos)
        return &s->First;
    if (s->More < 0)
        return nullptr;
    std::vector<TEntry>& more = (*FMore)[static_cast<size_t>(s->More)];
    auto at = std::lower_bound(more.begin(), more.end(), Pos,
                               [](const TEntry& x, int pos) { return x.Pos < pos; });
    return at != more.end() && at->Pos == Pos ? &*at : nullptr;
}

void TNameIndex::ErasePos(uint32_t Hash, std::string_view Name, int Pos, bool Stored)
{
    if (Stored) {
        if (TSlot* found = FindSlot(Hash, Name)) {
            std::vector<TEntry>* more = found->More >= 0 ? &(*FMore)[static_cast<size_t>(found->More)] : nullptr;
            if (found->First.Pos != Pos) {
                if (more) {
                    auto at = std::lower_bound(more->begin(), more->end(), Pos,
                                               [](const TEntry& x, int pos) { return x.Pos < pos; });
                    if (at != more->end() && at->Pos == Pos)
                        more->erase(at);
                }
            } else if (more && !more->empty()) {
                found->First = more->front();
                // The hint belonged to the erased entry, and entries in a group carry none.
                found->Hint = nullptr;
                more->erase(more->begin());
            } else {
                // The name's last entry: backward-shift deletion keeps every
                // probe sequence unbroken.
                size_t i = static_cast<size_t>(found - FSlots.get());
                size_t j = i;
                for (;;) {
                    j = (j + 1) & FMask;
                    if (FSlots[j].First.Pos < 0)
                        break;
                    const size_t k = FSlots[j].Hash & FMask;
                    // A slot may fill the hole at i only if its home k is not cyclically within
                    // (i, j]. With i = 15 and j = 1 after a wrap, home 14 moves, while home 0
                    // stays, since its probe never passes 15.
                    const bool movable = (i <= j) ? (k <= i || k > j) : (k <= i && k > j);
                    if (movable) {
                        FSlots[i] = FSlots[j];
                        i = j;
                    }
                }
                FSlots[i].First.Pos = -1;
                FSlots[i].More = -1;
                FSlots[i].Hint = nullptr;
                --FSize;
            }
        }
    }
    // Runs even when nothing was stored, because the list's later entries still move down: erasing
    // 3 turns 5 into 4. This visits the whole table at each deletion.
    for (size_t i = 0, n = Capacity(); i < n; ++i)
        if (FSlots[i].First.Pos > Pos)
            --FSlots[i].First.Pos;
    if (FMore)
        for (std::vector<TEntry>& more : *FMore)
            for (TEntry& e : more)
                if (e.Pos > Pos)
                    --e.Pos;
}

void TNameIndex::Place(const TSlot& Slot)
{
    // Expects a name not yet held and a free slot; FSize is left to the caller.
    size_t i = Slot.Hash & FMask;
    while (FSlots[i].First.Pos >= 0)
        i = (i + 1) & FMask;
    FSlots[i] = Slot;
}

void TNameIndex::Grow()
{
    // Must come before the move, since Capacity is 0 once FSlots is empty.
    const size_t oldCap = Capacity();
    std::unique_ptr<TSlot[]> old = std::move(FSlots);
    const size_t cap = oldCap ? oldCap * 2 : 16;
    FSlots.reset(new TSlot[cap]);
    for (size_t i = 0; i < cap; ++i)
        FSlots[i] = TSlot{{nullptr, 0, -1}, 0, -1, nullptr};
    FMask = static_cast<uint32_t>(cap - 1);
    for (size_t i = 0; i < oldCap; ++i)
        if (old[i].First.Pos >= 0)
            Place(old[i]);
}
