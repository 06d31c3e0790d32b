#include "Spans.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Text used in place is scanned on up to MaxSpans threads (one a core), each
// given a span of at least this size. The fuzzing build lowers both.
#ifndef TOVRA_INI_SPAN_MIN_SIZE
#define TOVRA_INI_SPAN_MIN_SIZE (4 << 20)
#endif
#ifndef TOVRA_INI_MAX_SPANS
#define TOVRA_INI_MAX_SPANS 8
#endif

namespace IniLoad {
namespace {

constexpr size_t SpanMinSize = TOVRA_INI_SPAN_MIN_SIZE;
constexpr size_t MaxSpans = TOVRA_INI_MAX_SPANS;

size_t SpanCount(size_t Size) noexcept
{
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({cores, Size / SpanMinSize, MaxSpans}));
}

// The C library's allocator grows a thread's own heap by each request's
// shortfall, one mprotect call at a time, and every such call waits for the
// page faults of all other threads: eight parsing threads spent half their
// time so. Asking for the room a span's lists will need in steps just below
// the size it serves by mmap, and handing it back, leaves the heap grown.
void PregrowThreadHeap(size_t Bytes) noexcept
{
    constexpr size_t Step = 120 * 1024;
    constexpr size_t MaxBlocks = 512;
    void* blocks[MaxBlocks];
    size_t n = 0;
    for (size_t done = 0; done < Bytes && n < MaxBlocks; done += Step) {
        blocks[n] = std::malloc(Step);
        if (!blocks[n])
            break;
        ++n;
    }
    while (n > 0)
        std::free(blocks[--n]);
}

// Spans start positions, cut just after a line end near each equal share,
// followed by the end of the text.
std::vector<char*> CutSpans(char* Data, size_t Size, size_t Spans)
{
    char* const end = Data + Size;
    std::vector<char*> cut{Data};
    for (size_t i = 1; i < Spans; ++i) {
        char* p = std::max(cut.back(), Data + Size / Spans * i);
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const void* cr = std::memchr(p, '\r', static_cast<size_t>((lf ? static_cast<const char*>(lf) : end) - p));
        const char* e = cr ? static_cast<const char*>(cr) : lf ? static_cast<const char*>(lf) : end;
        cut.push_back(e < end ? const_cast<char*>(e) + 1 : end);
    }
    cut.push_back(end);
    return cut;
}

// Scans span I into its sink, collecting; an error is kept in the sink.
void ScanSpan(TLineScanner& Scanner, const std::vector<char*>& Cut, TSink& Sink, size_t I) noexcept
{
    Sink.collect = true;
    Sink.current = &Sink.prefix;
    try {
        if (I > 0)
            PregrowThreadHeap(static_cast<size_t>(Cut[I + 1] - Cut[I]) / 2);
        char* lineStart = Cut[I];
        char* scanPos = Cut[I];
        Sink.stopped = Scanner.Scan(Sink, lineStart, scanPos, Cut[I + 1], true);
        if (Sink.current)
            Sink.current->ShrinkToFit();
    } catch (...) {
        Sink.error = std::current_exception();
    }
}

// Every span scanned, the first on this thread and the others on threads of
// their own while they can be had; the first error is raised.
void ScanAllSpans(TLineScanner& Scanner, const std::vector<char*>& Cut, TSink* Sinks, size_t Spans)
{
    std::vector<std::thread> threads;
    threads.reserve(Spans - 1);
    size_t started = 1;
    try {
        for (; started < Spans; ++started)
            threads.emplace_back([&, started] { ScanSpan(Scanner, Cut, Sinks[started], started); });
    } catch (const std::system_error&) {
        // No more threads to be had: this one scans the rest.
    }
    ScanSpan(Scanner, Cut, Sinks[0], 0);
    for (size_t i = started; i < Spans; ++i)
        ScanSpan(Scanner, Cut, Sinks[i], i);
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < Spans; ++i)
        if (Sinks[i].error)
            std::rethrow_exception(Sinks[i].error);
}

// Adds one collected section to the store; the section the next lines go
// to, or nullptr when it was dropped for a name held already.
TStringList* TakeSection(TLineScanner& Scanner, TSink::TFound& Found)
{
    TSectionList& sections = Scanner.Sections();
    TStringList* lines = std::exchange(Found.lines, nullptr);
    try {
        if (Scanner.KeepDuplicates())
            sections.AddSectionShared(Found.name, lines, Scanner.Buffer());
        else if (sections.AddSectionIfNew(Found.name, Found.hash, lines, Scanner.Buffer()) < 0) {
            delete lines;
            Scanner.NoteDroppedDuplicate();
            return nullptr;
        }
    } catch (...) {
        delete lines;
        throw;
    }
    return lines;
}

// The spans' sections taken in order: a span's lines before its first header
// belong to the section the span before ended in.
TStringList* MergeSpans(TLineScanner& Scanner, TSink* Sinks, size_t Spans)
{
    TStringList* into = nullptr; // the section the next lines belong to
    for (size_t i = 0; i < Spans; ++i) {
        TSink& sink = Sinks[i];
        if (into) {
            for (int j = 0; j < sink.prefix.Count(); ++j)
                into->AddShared(sink.prefix.StringView(j), Scanner.Buffer());
        }
        const size_t count = sink.found.size();
        for (size_t j = 0; j < count; ++j) {
            // The index slots of the next few names are fetched while this
            // one is added: the names are spread over the whole file.
            constexpr size_t Ahead = 8;
            if (j + Ahead < count)
                Scanner.Sections().PrefetchName(sink.found[j + Ahead].hash);
            if (into)
                into->ShrinkToFit();
            into = TakeSection(Scanner, sink.found[j]);
        }
        if (sink.stopped)
            break;
    }
    return into;
}

} // namespace

bool WorthSpans(size_t Size) noexcept
{
    return SpanCount(Size) > 1;
}

TStringList* ScanInSpans(TLineScanner& Scanner, char* Data, size_t Size)
{
    const size_t spans = SpanCount(Size);
    const std::vector<char*> cut = CutSpans(Data, Size, spans);
    std::unique_ptr<TSink[]> sinks(new TSink[spans]);
    ScanAllSpans(Scanner, cut, sinks.get(), spans);
    return MergeSpans(Scanner, sinks.get(), spans);
}

} // namespace IniLoad
