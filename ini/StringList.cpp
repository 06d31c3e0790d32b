/*
 * Keeps an ordered list of strings in which an entry either owns a heap copy of its text or points
 * into a shared text buffer that the list holds a reference to. Every way of adding text first
 * secures it, by copying it or adopting its buffer, and only then stores the entry. The attached
 * objects sit in a second vector, created on first need, which must then match the entries
 * position for position. Changes to strings or order end in Changed(), which tells derived lists
 * and watching readers that what they remembered is out of date.
 */
#include "ini/StringList.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

namespace Classes {

TStringList::~TStringList()
{
    for (TItem& It : FItems)
        Free(It);
    if (FWatch)
        ++*FWatch;
}

// The caller holds the allocated text until the item is stored in FItems, and must Free it if
// storing fails. Empty text allocates nothing and is marked not owned.
TStringList::TItem TStringList::MakeOwned(std::string_view S)
{
    if (S.size() > UINT32_MAX)
        throw EStringListError("String too long");
    if (S.empty())
        return {nullptr, 0, 0};
    char* p = new char[S.size()];
    std::memcpy(p, S.data(), S.size());
    return {p, static_cast<uint32_t>(S.size()), 1};
}

// A view is merely forgotten, since its text belongs to the buffer. The item is reset, so freeing
// it twice does no harm.
void TStringList::Free(TItem& It) noexcept
{
    if (It.Owned)
        delete[] It.P;
    It = {nullptr, 0, 0};
}

void TStringList::IndexError(int Index)
{
    throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

std::string TStringList::Strings(int Index) const
{
    return std::string(StringView(Index));
}

void TStringList::SetStrings(int Index, std::string_view S)
{
    CheckIndex(Index);
    // Copied before the old text is freed: S may be a view of this very entry, and a failed
    // allocation leaves the entry as it was.
    TItem fresh = MakeOwned(S);
    Free(FItems[static_cast<size_t>(Index)]);
    FItems[static_cast<size_t>(Index)] = fresh;
    Changed();
}

void TStringList::SetObjects(int Index, TObject* AObject)
{
    CheckIndex(Index);
    if (!FObjects) {
        if (!AObject)
            return;
        FObjects = std::make_unique<std::vector<TObject*>>(FItems.size(), nullptr);
    }
    (*FObjects)[static_cast<size_t>(Index)] = AObject;
    // Only the watch counter steps here. The strings and their order are untouched, so an index
    // checked against ChangeCount() stays valid.
    if (FWatch)
        ++*FWatch;
}

int TStringList::AddObject(std::string_view S, TObject* AObject)
{
    if (FItems.size() >= static_cast<size_t>(INT_MAX))
        throw EStringListError("List capacity exceeded");
    TItem fresh = MakeOwned(S);
    try {
        if (AObject && !FObjects)
            FObjects = std::make_unique<std::vector<TObject*>>(FItems.size(), nullptr);
        if (FObjects)
            FObjects->push_back(AObject);
        FItems.push_back(fresh);
    } catch (...) {
        Free(fresh);
        // A longer object vector means its push succeeded and the one on FItems failed; taking it
        // back restores the pairing.
        if (FObjects && FObjects->size() > FItems.size())
            FObjects->pop_back();
        throw;
    }
    Changed();
    return Count() - 1;
}

int TStringList::AddSharedSlow(std::string_view S, const TTextBuffer& Buffer)
{
    if (FItems.size() >= static_cast<size_t>(INT_MAX))
        throw EStringListError("List capacity exceeded");
    if (S.size() > UINT32_MAX)
        throw EStringListError("String too long");
    // Room first, so that a failure leaves both vectors in step.
    if (FItems.size() == FItems.capacity())
        FItems.reserve(std::max<size_t>(8, FItems.capacity() * 2));
    if (FObjects && FObjects->size() == FObjects->capacity())
        FObjects->reserve(std::max<size_t>(8, FObjects->capacity() * 2));
    // Adopted before the entry is stored, so no view exists without its buffer held. An empty
    // string points nowhere and needs none.
    if (!S.empty())
        AdoptBuffer(Buffer);
    if (FObjects)
        FObjects->push_back(nullptr);
    FItems.push_back({S.empty() ? nullptr : S.data(), static_cast<uint32_t>(S.size()), 0});
    Changed();
    return Count() - 1;
}

void TStringList::Insert(int Index, std::string_view S)
{
    if (Index < 0 || Index > Count())
        IndexError(Index);
    if (FItems.size() >= static_cast<size_t>(INT_MAX))
        throw EStringListError("List capacity exceeded");
    TItem fresh = MakeOwned(S);
    try {
        if (FObjects)
            FObjects->insert(FObjects->begin() + Index, nullptr);
        FItems.insert(FItems.begin() + Index, fresh);
    } catch (...) {
        Free(fresh);
        if (FObjects && FObjects->size() > FItems.size())
            FObjects->erase(FObjects->begin() + Index);
        throw;
    }
    Changed();
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Free(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    if (FObjects)
        FObjects->erase(FObjects->begin() + Index);
    Changed();
}

// Compacts in place: with entries a, b, c, d and marks 0, 1, 1, a stays at 0, b and c are freed,
// and d moves to 1. Entries beyond the end of Marked are kept. The slots cut off by the resize may
// still hold pointers of moved entries, so they must not be freed.
void TStringList::DeleteMarked(const std::vector<bool>& Marked)
{
    size_t out = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i < Marked.size() && Marked[i]) {
            Free(FItems[i]);
            continue;
        }
        FItems[out] = FItems[i];
        if (FObjects)
            (*FObjects)[out] = (*FObjects)[i];
        ++out;
    }
    FItems.resize(out);
    if (FObjects)
        FObjects->resize(out);
    Changed();
}

void TStringList::Clear()
{
    for (TItem& It : FItems)
        Free(It);
    FItems.clear();
    FObjects.reset();
    FBuffer.reset();
    FBuffers.reset();
    Changed();
}

// Each buffer is held once, however many entries point into it. The first goes to FBuffer, the
// only one AddShared's quick path compares with.
void TStringList::AdoptBuffer(const TTextBuffer& Buffer)
{
    if (!Buffer || Buffer == FBuffer
        || (FBuffers && std::find(FBuffers->begin(), FBuffers->end(), Buffer) != FBuffers->end()))
        return;
    if (!FBuffer) {
        FBuffer = Buffer;
        return;
    }
    if (!FBuffers)
        FBuffers = std::make_unique<std::vector<TTextBuffer>>();
    FBuffers->push_back(Buffer);
}

void TStringList::AdoptBuffers(const TStringList& Source)
{
    AdoptBuffer(Source.FBuffer);
    if (Source.FBuffers)
        for (const TTextBuffer& b : *Source.FBuffers)
            AdoptBuffer(b);
}

void TStringList::AppendFrom(const TStringList& Source)
{
    const size_t n = Source.FItems.size();
    if (FItems.size() + n > static_cast<size_t>(INT_MAX))
        throw EStringListError("List capacity exceeded");
    // The buffers come first, because views are copied below as bare pointers; only owned text is
    // duplicated.
    AdoptBuffers(Source);
    FItems.reserve(FItems.size() + n);
    if (Source.FObjects && !FObjects)
        FObjects = std::make_unique<std::vector<TObject*>>(FItems.size(), nullptr);
    if (FObjects)
        FObjects->reserve(FItems.size() + n);
    for (size_t i = 0; i < n; ++i) {
        const TItem& src = Source.FItems[i];
        TItem copy = src.Owned ? MakeOwned(View(src)) : src;
        FItems.push_back(copy); // reserved: cannot throw
        if (FObjects)
            FObjects->push_back(Source.FObjects ? (*Source.FObjects)[i] : nullptr);
    }
    Changed();
}

void TStringList::Assign(const TStringList& Source)
{
    // Clearing first would empty the source too.
    if (&Source == this)
        return;
    Clear();
    AppendFrom(Source);
}

void TStringList::AddStrings(const TStringList& Source)
{
    if (&Source == this) {
        // Copy first: appending to the list being read would move it.
        TStringList copy;
        copy.AppendFrom(Source);
        AppendFrom(copy);
        return;
    }
    AppendFrom(Source);
}

// Sorts positions, then applies that order to entries and objects alike: b, A, a gives 1, 2, 0.
// Both new vectors are complete before either swap, so running out of memory leaves the list
// unchanged. Items move as they are, and ownership of their text moves with them.
void TStringList::Sort()
{
    std::vector<size_t> order(FItems.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return CompareText(View(FItems[a]), View(FItems[b])) < 0;
    });
    std::vector<TItem> items;
    items.reserve(FItems.size());
    for (size_t i : order)
        items.push_back(FItems[i]);
    if (FObjects) {
        std::vector<TObject*> objects;
        objects.reserve(FObjects->size());
        for (size_t i : order)
            objects.push_back((*FObjects)[i]);
        FObjects->swap(objects);
    }
    FItems.swap(items);
    Changed();
}

int TStringList::IndexOfValueName(std::string_view Name) const
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string_view s = View(FItems[i]);
        const size_t eq = s.find('=');
        if (eq != std::string_view::npos && SameText(s.substr(0, eq), Name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string TStringList::Values(std::string_view Name) const
{
    const int i = IndexOfValueName(Name);
    if (i < 0)
        return {};
    const std::string_view s = View(FItems[static_cast<size_t>(i)]);
    // The match guarantees an "=" here; "a=b=c" yields "b=c".
    return std::string(s.substr(s.find('=') + 1));
}

int TStringList::IndexOf(std::string_view S)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameText(View(FItems[i]), S))
            return static_cast<int>(i);
    return -1;
}

void TStringList::Reserve(int Capacity)
{
    if (Capacity > 0)
        FItems.reserve(static_cast<size_t>(Capacity));
}

void TStringList::ShrinkToFit()
{
    // Ten entries keep a capacity of 28 but give back one of 29. The slack spares small lists a
    // reallocation.
    if (FItems.capacity() > FItems.size() * 2 + 8)
        FItems.shrink_to_fit();
}

} // namespace Classes
