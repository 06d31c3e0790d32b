#include "ini/LineScanner.h"

#include "ini/LineFormat.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace IniLoad {
namespace {

using IniLine::MaxLine;

// Line ends of the 64 bytes at p: bit i set when byte i is CR or LF; Eof gets
// the bits of the bytes 26 (Ctrl-Z).
inline uint64_t LineEnds64(const char* p, uint64_t& Eof) noexcept
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i sub = _mm_set1_epi8(26);
    uint64_t ends = 0;
    __m128i anyEof = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i e = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
        ends |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(e))) << (16 * k);
        anyEof = _mm_or_si128(anyEof, _mm_cmpeq_epi8(v, sub));
    }
    Eof = 0;
    if (_mm_movemask_epi8(anyEof)) {
        for (int i = 0; i < 64; ++i)
            if (p[i] == 26)
                Eof |= uint64_t{1} << i;
    }
    return ends;
#else
    uint64_t ends = 0;
    Eof = 0;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == '\r' || p[i] == '\n')
            ends |= uint64_t{1} << i;
        else if (p[i] == 26)
            Eof |= uint64_t{1} << i;
    }
    return ends;
#endif
}

inline bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// Blanks and tabs around the line's first "=" removed (a line beginning with
// "=" keeps what follows it); the new length.
size_t DropWhiteSpace(char* s, size_t L) noexcept
{
    char* eq = static_cast<char*>(std::memchr(s, '=', L));
    if (!eq || eq == s)
        return L;
    char* b = eq;
    while (b > s && IsBlank(b[-1]))
        --b;
    if (b < eq) {
        std::memmove(b, eq, static_cast<size_t>(s + L - eq));
        L -= static_cast<size_t>(eq - b);
        eq = b;
    }
    if (eq > s) {
        char* after = eq + 1;
        while (after < s + L && IsBlank(*after))
            ++after;
        if (after > eq + 1) {
            std::memmove(eq + 1, after, static_cast<size_t>(s + L - after));
            L -= static_cast<size_t>(after - (eq + 1));
        }
    }
    return L;
}

// Matching quotes (" or ') around a value of at least one byte removed; the
// new length.
size_t DropApostrophes(char* s, size_t L) noexcept
{
    const char* eq = static_cast<const char*>(std::memchr(s, '=', L));
    if (!eq)
        return L;
    const size_t pos = static_cast<size_t>(eq - s) + 1; // 1-based
    if (pos > 1 && L - 1 > pos && s[pos] == s[L - 1] && (s[pos] == '"' || s[pos] == '\'')) {
        --L;
        std::memmove(s + pos, s + pos + 1, L - pos - 1);
        --L;
    }
    return L;
}

} // namespace

// Edits the line at S of L bytes in place as the flags say; the new length.
size_t TLineScanner::ApplyFlags(char* S, size_t L) const noexcept
{
    if (FFlags.DropWhiteSpace)
        L = DropWhiteSpace(S, L);
    if (FFlags.DropApostrophes)
        L = DropApostrophes(S, L);
    if (FFlags.TrimRight)
        while (L > 0 && static_cast<unsigned char>(S[L - 1]) <= 32)
            --L;
    return L;
}

// A header: the section the next lines belong to.
void TLineScanner::AddHeader(TSink& Sink, std::string_view Name)
{
    if (Sink.current) {
        Sink.previousCount = Sink.current->Count();
        Sink.current->ShrinkToFit();
    }
    if (!Sink.collect && !FKeepDuplicates && FSections.FindFrom(Name, 0) >= 0) {
        // Without a callback the section held first survives and a later
        // one of its name goes whole: drop it right away.
        Sink.current = nullptr;
        FDroppedDuplicate = true;
        return;
    }
    auto* lines = new TStringList;
    try {
        lines->Reserve(std::min(Sink.previousCount, 256));
        if (Sink.collect)
            Sink.found.push_back({Name, TSectionList::NameHash(Name), lines});
        else
            FSections.AddSectionShared(Name, lines, FBuffer);
    } catch (...) {
        delete lines;
        throw;
    }
    Sink.current = lines;
}

// One line of RawLength bytes (at least 1) at S, whatever it holds.
__attribute__((noinline)) void TLineScanner::AddAnyLine(TSink& Sink, char* S, size_t RawLength)
{
    size_t L = std::min(RawLength, MaxLine);
    if (L == 0 || (FFlags.DropComments && S[0] == ';'))
        return;
    if (S[0] == '[' && S[L - 1] == ']') {
        AddHeader(Sink, std::string_view(S + 1, L - 2));
        return;
    }
    L = ApplyFlags(S, L);
    if (FFlags.FilterOutInvalid && (L == 0 || !std::memchr(S, '=', L)))
        return;
    if (Sink.current)
        Sink.current->AddShared(std::string_view(S, L), FBuffer);
}

// Most lines of most files: an ordinary line, no flags, within 255 bytes.
__attribute__((always_inline)) inline void TLineScanner::AddLine(TSink& Sink, char* S, size_t RawLength)
{
    if (FPlain && Sink.current && RawLength - 1 < MaxLine && S[0] != '[') { // 1 to 255 bytes
        Sink.current->AddShared(std::string_view(S, RawLength), FBuffer);
        return;
    }
    AddAnyLine(Sink, S, RawLength);
}

bool TLineScanner::Scan(TSink& Sink, char*& LineStart, char*& ScanPos, char* const End, bool AtEof)
{
    while (End - ScanPos >= 64) {
        uint64_t eof;
        uint64_t ends = LineEnds64(ScanPos, eof);
        const int stop = eof ? __builtin_ctzll(eof) : 64;
        if (stop < 64)
            ends &= stop == 0 ? 0 : ~uint64_t{0} >> (64 - stop);
        while (ends) {
            char* e = ScanPos + __builtin_ctzll(ends);
            ends &= ends - 1;
            if (e != LineStart)
                AddLine(Sink, LineStart, static_cast<size_t>(e - LineStart));
            LineStart = e + 1;
        }
        if (stop < 64) {
            AddLine(Sink, LineStart, static_cast<size_t>(ScanPos + stop - LineStart));
            return true;
        }
        ScanPos += 64;
    }
    if (!AtEof)
        return false;
    for (char* q = ScanPos; q < End; ++q) {
        if (*q == 26) {
            AddLine(Sink, LineStart, static_cast<size_t>(q - LineStart));
            return true;
        }
        if (*q == '\r' || *q == '\n') {
            if (q != LineStart)
                AddLine(Sink, LineStart, static_cast<size_t>(q - LineStart));
            LineStart = q + 1;
        }
    }
    ScanPos = End;
    if (LineStart < End)
        AddLine(Sink, LineStart, static_cast<size_t>(End - LineStart));
    LineStart = End;
    return false;
}

} // namespace IniLoad
