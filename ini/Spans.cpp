#include "ini/Spans.h"

#include <algorithm>
#include <atomic>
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
// A text being read is read in pieces of this size, in spans of a multiple
// of the unit. The fuzzing build lowers both too.
#ifndef TOVRA_INI_READ_PIECE
#define TOVRA_INI_READ_PIECE (256 << 10)
#endif
#ifndef TOVRA_INI_READ_SPAN_UNIT
#define TOVRA_INI_READ_SPAN_UNIT (2 << 20)
#endif

namespace IniLoad {
namespace {

constexpr size_t SpanMinSize = TOVRA_INI_SPAN_MIN_SIZE;
constexpr size_t MaxSpans = TOVRA_INI_MAX_SPANS;

// The C library's allocator grows a thread's own heap by each request's
// shortfall, one mprotect call at a time, and every such call waits for the
// page faults of all other threads: for eight parsing threads, half their
// time. Asking for the room a span's lists will need in steps just below
// the size it serves by mmap, and handing it back, leaves the heap grown.
// Each block handed back next to the heap's top would shrink it again
// (madvise, which stops every other thread of the process to flush its
// TLB), so they go back in order, coalescing, all but the last: that one,
// kept until the thread's work is done, keeps the room free below it.
struct TFreeBlock {
    void operator()(void* P) const noexcept { std::free(P); }
};
using TKeptBlock = std::unique_ptr<void, TFreeBlock>;

TKeptBlock PregrowThreadHeap(size_t Bytes) noexcept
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
    if (n == 0)
        return nullptr;
    for (size_t i = 0; i + 1 < n; ++i)
        std::free(blocks[i]);
    return TKeptBlock(blocks[n - 1]);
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
        TKeptBlock room;
        if (I > 0)
            room = PregrowThreadHeap(static_cast<size_t>(Cut[I + 1] - Cut[I]) / 2);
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
    RunInParallel(Spans, [&](size_t i) { ScanSpan(Scanner, Cut, Sinks[i], i); });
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

// The spans' sections taken in order after the section Into: a span's lines
// before its first header belong to the section the span before ended in.
TStringList* MergeSpans(TLineScanner& Scanner, TSink* Sinks, size_t Spans, TStringList* Into = nullptr)
{
    TStringList* into = Into; // the section the next lines belong to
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

// A span of a text being read: its own stretch of the buffer, read and
// scanned by one thread. A line that runs across the span's start is the
// span before's last: the merge scans it, from that span's Pending to just
// after this span's first line end (ScanFrom).
struct TReadSpan {
    TSink Sink;
    char* Begin = nullptr;
    char* End = nullptr;
    char* ScanFrom = nullptr; // just after its first line end (span 0: Begin); nullptr: none in it
    char* Pending = nullptr;  // start of the line its scan ended in
};

constexpr size_t ReadPiece = TOVRA_INI_READ_PIECE;        // scanned while still in the cache
constexpr size_t ReadSpanUnit = TOVRA_INI_READ_SPAN_UNIT; // spans start on huge-page bounds

// Reads the span piece by piece and scans each piece as it comes; false when a
// read failed.
bool ReadAndScanSpan(TLineScanner& Scanner, TReadSpan& Span, bool First, size_t Thread, const TReadAt& Read)
{
    TSink& sink = Span.Sink;
    sink.collect = true;
    sink.current = &sink.prefix;
    char* lineStart = First ? Span.Begin : nullptr;
    char* scanPos = lineStart;
    Span.ScanFrom = lineStart;
    for (char* at = Span.Begin; at < Span.End;) {
        char* const got = at + std::min(ReadPiece, static_cast<size_t>(Span.End - at));
        if (!Read(Thread, at, static_cast<size_t>(got - at)))
            return false;
        if (!lineStart) {
            const void* lf = std::memchr(at, '\n', static_cast<size_t>(got - at));
            const char* stop = lf ? static_cast<const char*>(lf) : got;
            const void* cr = std::memchr(at, '\r', static_cast<size_t>(stop - at));
            const char* e = cr ? static_cast<const char*>(cr) : lf ? static_cast<const char*>(lf) : nullptr;
            if (e)
                Span.ScanFrom = lineStart = scanPos = const_cast<char*>(e) + 1;
        }
        if (lineStart && Scanner.Scan(sink, lineStart, scanPos, got, false)) {
            sink.stopped = true; // a Ctrl-Z: the text ends here
            break;
        }
        at = got;
    }
    if (sink.current)
        sink.current->ShrinkToFit();
    Span.Pending = lineStart;
    return true;
}

// Scans the lines of [From, To) into the store as one piece of text ending
// there, after the section Into; Into becomes the section the next lines go
// to. true at a Ctrl-Z.
bool ScanJoint(TLineScanner& Scanner, char* From, char* To, TStringList*& Into)
{
    TSink joint;
    joint.current = Into;
    char* lineStart = From;
    char* scanPos = From;
    const bool stopped = Scanner.Scan(joint, lineStart, scanPos, To, true);
    Into = joint.current;
    return stopped;
}

} // namespace

bool ReadAndScanInSpans(TLineScanner& Scanner, char* Data, size_t Size, const TReadAt& Read, TStringList*& Last)
{
    const size_t threads = SpanCount(Size);
    // A few spans a thread, so that a thread whose pages come dear (fresh
    // memory on a virtual machine varies widely) leaves spans to the others.
    // Each thread first reads a stretch of its own in order (a file read
    // from the disk streams best so), then takes spans left in the others'.
    const size_t unit = std::max(ReadSpanUnit, (Size / (threads * 4)) / ReadSpanUnit * ReadSpanUnit);
    const size_t count = (Size + unit - 1) / unit;
    std::unique_ptr<TReadSpan[]> spans(new TReadSpan[count]);
    for (size_t i = 0; i < count; ++i) {
        spans[i].Begin = Data + i * unit;
        spans[i].End = Data + std::min(Size, (i + 1) * unit);
    }
    struct TStretch {
        std::atomic<size_t> Next{0};
        size_t End = 0;
    };
    std::unique_ptr<TStretch[]> stretches(new TStretch[threads]);
    for (size_t t = 0; t < threads; ++t) {
        stretches[t].Next = count * t / threads;
        stretches[t].End = count * (t + 1) / threads;
    }
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(threads);
    RunInParallel(threads, [&](size_t t) {
        try {
            TKeptBlock room;
            if (t > 0)
                room = PregrowThreadHeap(Size / threads / 2);
            for (size_t k = 0; k < threads; ++k) {
                TStretch& stretch = stretches[(t + k) % threads];
                for (size_t i; !failed.load(std::memory_order_relaxed)
                               && (i = stretch.Next.fetch_add(1, std::memory_order_relaxed)) < stretch.End;)
                    if (!ReadAndScanSpan(Scanner, spans[i], i == 0, t, Read))
                        failed = true;
            }
        } catch (...) {
            errors[t] = std::current_exception();
            failed = true;
        }
    });
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    if (failed)
        return false;

    size_t found = count; // a header across each bound at most
    for (size_t i = 0; i < count; ++i)
        found += spans[i].Sink.found.size();
    Scanner.Sections().KeepIndex(found);
    TStringList* into = nullptr; // the section the next lines belong to
    char* pending = nullptr;     // the line waiting for its end
    for (size_t i = 0; i < count; ++i) {
        TReadSpan& span = spans[i];
        if (i > 0) {
            if (!span.ScanFrom)
                continue; // no line end in it: the pending line goes on
            if (ScanJoint(Scanner, pending, span.ScanFrom, into)) {
                Last = into;
                return true;
            }
        }
        into = MergeSpans(Scanner, &span.Sink, 1, into);
        if (span.Sink.stopped) {
            Last = into;
            return true;
        }
        pending = span.Pending;
    }
    ScanJoint(Scanner, pending, Data + Size, into);
    Last = into;
    return true;
}

size_t SpanCount(size_t Size) noexcept
{
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min({cores, Size / SpanMinSize, MaxSpans}));
}

void RunInParallel(size_t N, const std::function<void(size_t)>& Work)
{
    std::vector<std::thread> threads;
    size_t started = 1;
    try {
        threads.reserve(N > 0 ? N - 1 : 0);
        for (; started < N; ++started)
            threads.emplace_back(Work, started);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
    } catch (const std::bad_alloc&) {
    }
    if (N > 0)
        Work(0);
    for (size_t i = started; i < N; ++i)
        Work(i);
    for (std::thread& t : threads)
        t.join();
}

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
    size_t found = 0;
    for (size_t i = 0; i < spans; ++i)
        found += sinks[i].found.size();
    Scanner.Sections().KeepIndex(found);
    return MergeSpans(Scanner, sinks.get(), spans);
}

} // namespace IniLoad
