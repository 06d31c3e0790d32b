// Whole-process benchmark of the INI store against inih, SimpleIni, GKeyFile
// and a bare read-and-count pass.
//
//   ini_bench run [--data DIR] [--reps N]
//                 [--only load,cold,held,lookup,roundtrip,scale]
//                 [--no-warmup] [--out FILE]
//       generates the files into DIR, runs every measurement N times, each in
//       a fresh child process of this program, and prints the median table
//       (also written to FILE, Markdown).
//   ini_bench child WORKLOAD LIB FILE SECTIONS KEYS SEED [WORKFILE]
//       one measurement; prints "RESULT name=value ..." on success.
//
// Each child times its workload with the monotonic clock and reports its
// peak resident set (VmHWM), so the memory figure is the whole process's:
// program, libraries and the loaded file. (The parent falls back to the
// child's ru_maxrss from wait4, which never reads below the parent's own.)
#include "bench/ini/BareDriver.h"
#include "bench/ini/IniDrivers.h"
#include "bench/ini/IniModel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so that each child gets this process's environment unchanged.
extern char** environ;

namespace fs = std::filesystem;
using namespace inibench;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot distort a figure.
double nsSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
}

// Split in two equal parts by childLookup; childChase follows half as many links, to match the
// random part. The report's headings spell the number out, so they have to change with it.
constexpr int kLookups = 1'000'000;
// Must not be 0, which stands for the values as first generated: the check of a written file could
// then not tell a change from none.
constexpr uint32_t kChangedGeneration = 1;
// Covers the whole child, with its preparation and its checks, not just the timed part.
constexpr unsigned kChildTimeoutSec = 240;

// The read-and-count passes and the memory chase: floors, not libraries.
bool isReference(const std::string& lib)
{
    return lib == "bare" || lib == "whole" || lib == "mapped" || lib == "chase";
}

// Workloads that only load, and so are measured for the reference passes too.
bool isLoad(const std::string& workload)
{
    return workload == "load" || workload == "cold" || workload == "held";
}

// Whether a workload is measured for a library or reference pass: the
// read-and-count passes load, the chase stands beside the lookups.
bool measured(const std::string& workload, const std::string& lib)
{
    // The chase loads no file through a library, so it has a figure for the lookup workload alone.
    // For the others: "cold" with "bare" is measured, "roundtrip" with "bare" is not.
    if (lib == "chase")
        return workload == "lookup";
    return isLoad(workload) || !isReference(lib);
}

// ---------------------------------------------------------------- files

struct BenchFile {
    // Also part of the key under which Runner stores the results, so it has to be unique.
    std::string id;       // file stem and table name
    std::string label;
    IniModel model;
    // Zero until Runner::generate has written the file; the report divides by it for throughput
    // and memory.
    long long bytes = 0;  // size of the ";" file
};

// The order matters: Runner picks files by index, 0 to 2 for the load sizes, 1 for lookups and
// round trips, 2 for cold and held, and 3 to 5 for scaling. A new file belongs at the end, or
// those indexes must move too.
std::vector<BenchFile> benchFiles()
{
    constexpr long long MiB = 1 << 20;
    std::vector<BenchFile> v;
    v.push_back({"load1", "1 MiB", IniModel::ofSize(1 * MiB, 1)});
    v.push_back({"load16", "16 MiB", IniModel::ofSize(16 * MiB, 16)});
    v.push_back({"load128", "128 MiB", IniModel::ofSize(128 * MiB, 128)});
    for (int n : {1000, 10000, 100000})
        v.push_back({"scale" + std::to_string(n), std::to_string(n) + " sections",
                     IniModel::ofSections(n, 10, uint64_t(n))});
    return v;
}

// The two variants differ only in the character that starts comment lines; which one a library
// gets is decided by its wantsHashComments.
std::string filePath(const std::string& dir, const BenchFile& f, bool hashComments)
{
    return dir + "/" + f.id + (hashComments ? ".hash.ini" : ".ini");
}

// ---------------------------------------------------------------- child side

struct Keys {
    // Names and values are built once, before any clock starts, so that formatting numbers and
    // generating text is not charged to the library.
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    std::vector<std::string> values;  // values[s * keys + k]
    explicit Keys(const IniModel& m)
    {
        for (int s = 0; s < m.sections; ++s)
            sections.push_back(IniModel::sectionName(s));
        for (int k = 0; k < m.keysPerSection; ++k)
            keys.push_back(IniModel::keyName(k));
        values.reserve(size_t(m.valueCount()));
        for (int s = 0; s < m.sections; ++s)
            for (int k = 0; k < m.keysPerSection; ++k)
                values.push_back(m.value(s, k));
    }
};

struct Probe {
    int s, k;
};

// Ends the current step by an exception. In a child, childMain turns it into an ERROR line and
// exit status 1; in the parent it ends the whole run through the handler in main.
void fail(const std::string& msg) { throw std::runtime_error(msg); }

// A loaded library must give back what the file holds: samples across the
// whole file, its first and its last key.
void checkSamples(IniDriver& d, const IniModel& m)
{
    // A fixed seed, so every library is asked for the same 2,002 keys. The model needs at least
    // one section and one key, as Rng::below divides by its argument.
    Rng r(99);
    std::vector<Probe> probes{{0, 0}, {m.sections - 1, m.keysPerSection - 1}};
    for (int i = 0; i < 2000; ++i)
        probes.push_back({int(r.below(uint32_t(m.sections))),
                          int(r.below(uint32_t(m.keysPerSection)))});
    for (Probe p : probes) {
        bool found = false;
        // The view lasts only until the next call on the driver, so it is compared, and copied
        // into the message, before the loop goes on.
        std::string_view v = d.lookup(IniModel::sectionName(p.s), IniModel::keyName(p.k), found);
        if (!found || v != m.value(p.s, p.k))
            fail("wrong value for [" + IniModel::sectionName(p.s) + "] "
                 + IniModel::keyName(p.k) + ": got \"" + std::string(v) + "\"");
    }
    // Starts as true, so a driver that forgets to set it for a missing key is caught as well.
    bool found = true;
    d.lookup(IniModel::sectionName(0), "absent", found);
    if (found)
        fail("a missing key was found");
}

// Overwrites the target, so a work file left by an interrupted run does no harm.
void copyFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        fail("copy " + from + " to " + to + ": " + ec.message());
}

// Round trip: the same 1% of the values for every library, in random order.
std::vector<std::pair<int, int>> changedValues(const IniModel& m)
{
    // Lists every position, shuffles the list with a fixed seed and keeps its start. Since each
    // position is listed once, no value is changed twice, and the expected text does not depend on
    // the order of the writes.
    std::vector<std::pair<int, int>> all;
    all.reserve(size_t(m.valueCount()));
    for (int s = 0; s < m.sections; ++s)
        for (int k = 0; k < m.keysPerSection; ++k)
            all.push_back({s, k});
    Rng r(7);
    // Fisher-Yates: each place from the end swaps with one at or before it. Rng::below takes 32
    // bits, which limits the model to fewer than 2^32 values.
    for (size_t i = all.size() - 1; i > 0; --i)
        std::swap(all[i], all[r.below(uint32_t(i + 1))]);
    // Integer division: 250,050 values leave 2,500, and a model of fewer than 100 values leaves
    // none.
    all.resize(all.size() / 100);
    return all;
}

// Peak resident set of this process image, in KiB: VmHWM counts from the
// exec on, whereas ru_maxrss also keeps the high-water mark of the image
// before the exec, which the parent shares until then.
double peakRssKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // The line looks like "VmHWM:     2048 kB". The prefix is 6 characters long, and strtod skips
    // the blanks and stops at the unit, giving 2048.
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr);
    // Without that line the figure is not a number, and the parent keeps the ru_maxrss it got from
    // wait4.
    return NAN;
}

// Reads the peak at the moment of the call, so it has to come after the work being measured. The
// map is taken by value because the peak is added to it. Figures are printed in fixed notation, as
// name=value without blanks inside, which is what runChild splits on.
std::string result(std::map<std::string, double> v)
{
    v["peak_rss_kib"] = peakRssKiB();
    std::ostringstream os;
    os << "RESULT";
    for (const auto& [k, x] : v)
        os << ' ' << k << '=' << std::fixed << x;
    return os.str();
}

// Share of the file's pages in the page cache, 0 to 1; looking does not
// bring any in.
double residentShare(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path + ": " + std::strerror(errno));
    struct stat st {};
    // Stays not a number if a step below fails or the file is empty; callers then have no share to
    // report, rather than a false 0.
    double share = NAN;
    // mmap refuses a length of zero, so an empty file is left out.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        size_t size = size_t(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            size_t page = size_t(::sysconf(_SC_PAGESIZE));
            // One byte for each page, rounded up: with 4,096-byte pages, 10,000 bytes need 14,095
            // / 4,096 = 3 entries.
            std::vector<unsigned char> in((size + page - 1) / page);
            if (::mincore(map, size, in.data()) == 0) {
                size_t n = 0;
                // Only the lowest bit of each entry says whether the page is resident; the other
                // bits are reserved and must be masked off.
                for (unsigned char c : in)
                    n += c & 1;
                share = double(n) / double(in.size());
            }
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return share;
}

// The cold case: the file written back and dropped from the page cache, so
// that the load reads it from the disk.
void dropFromCache(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path + ": " + std::strerror(errno));
    // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so a file just generated has to reach
    // the disk first.
    int rc = ::fsync(fd);
    // Offset 0 and length 0 mean the whole file. The call returns its error number instead of
    // setting errno, so the message below does not quote errno.
    if (rc == 0)
        rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    if (rc != 0)
        fail("dropping " + path + " from the page cache failed");
}

// The held case: another process holds the file open for writing (it writes
// nothing), so that nobody can have a read lease on it until it ends.
class WriterHoldingFile {
public:
    // Forks a process that opens the file, reports through one pipe and then sleeps on the other.
    // The constructor returns only once the file is held and a lease has been refused, so a load
    // started afterwards meets the condition from its first call.
    explicit WriterHoldingFile(const std::string& path)
    {
        // ready carries one byte from the writer to this process, hold carries nothing: its
        // closing is the signal to stop.
        int ready[2], hold[2];
        if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0)
            fail("pipe: " + std::string(std::strerror(errno)));
        pid = ::fork();
        if (pid < 0)
            fail("fork: " + std::string(std::strerror(errno)));
        if (pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            // The open happens in the forked process, so this process, which does the load, has no
            // writable descriptor of its own.
            int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            char ok = fd >= 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // Blocks until the other end of the pipe closes. That also happens when the measuring
            // process dies, so the writer does not outlive it. For this the writer must have
            // closed its own copy of hold[1], or the read would never end.
            char c;
            while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            // _exit rather than exit: the copied stdio buffers and exit handlers belong to the
            // process that forked.
            _exit(0);  // the pipe closed: let go of the file
        }
        ::close(ready[1]);
        ::close(hold[0]);
        // The only write end left open; closing it in release lets the writer go.
        control = hold[1];
        char ok = '0';
        ssize_t n;
        // Reads 0 bytes if the writer died before it reported, which the test below treats like a
        // failed open.
        while ((n = ::read(ready[0], &ok, 1)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        if (n != 1 || ok != '1') {
            // A constructor that throws gets no destructor call, so the writer has to be stopped
            // and reaped by hand.
            release();
            fail("the writer could not open " + path);
        }
        // The case holds only if a read lease is really refused now.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            ::close(fd);
            // The lease was undone first; then the writer is stopped, again because the destructor
            // will not run.
            release();
            fail("a read lease was granted although the file is open for writing");
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~WriterHoldingFile() { release(); }
    // Closes the pipe first and waits second: the other way round, the writer would never end.
    // After the wait the file is no longer open for writing there. Both members go back to -1, so
    // a second call, as from the destructor, does nothing.
    void release()
    {
        if (control >= 0)
            ::close(control);
        control = -1;
        if (pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid = -1;
    }

private:
    pid_t pid = -1;
    int control = -1;
};

// Load under one condition: "load" (the file as the run left it: just
// written or read, so in the page cache), "cold" or "held" (see above).
std::string childLoad(const std::string& lib, const std::string& file, const IniModel& m,
                      const std::string& condition)
{
    // Empty except in the held case. If anything below throws, its destructor stops the writer.
    std::optional<WriterHoldingFile> writer;
    double resident = NAN;
    if (condition == "cold") {
        // A process that mapped the file and ended a moment ago can keep
        // its pages from being dropped for a while: try again until they go.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // Up to 50 tries with a pause of 20 ms, so about a second at most. If pages still
            // remain, the load is measured all the same, and the share left is reported as
            // "resident" for the table to show.
            dropFromCache(file);
            resident = residentShare(file);
            if (resident == 0)
                break;
            ::usleep(20 * 1000);
        }
    } else if (condition == "held") {
        // Reads the file through once more, so that its pages are cached before the writer takes
        // hold and the clock starts.
        barePass(file);  // warm, as the bare pass it is compared with
        writer.emplace(file);
        resident = residentShare(file);
    }
    // Adds the share only where it was determined, so the plain load condition has no "resident"
    // figure.
    auto withResident = [&](std::map<std::string, double> v) {
        if (!std::isnan(resident))
            v["resident"] = resident;
        return v;
    };
    if (isReference(lib)) {
        auto t0 = Clock::now();
        // The names "bare" and "whole" are tested here, and any other reference means mapped. The
        // chase never gets here, as measured keeps it to the lookup workload.
        long long lines = lib == "bare"    ? barePass(file)
                          : lib == "whole" ? wholeFilePass(file)
                                           : mappedPass(file);
        double ns = nsSince(t0);
        // The count has a use besides the check: it shows that the pass really went through the
        // whole file.
        if (lines != m.lineCount())
            fail("bare pass counted " + std::to_string(lines) + " line ends, expected "
                 + std::to_string(m.lineCount()));
        return result(withResident({{"load_ns", ns}, {"lines", double(lines)}}));
    }
    const DriverInfo* d = findDriver(lib);
    if (!d)
        fail("unknown library " + lib);
    // The driver is made before the clock starts, so only what its load does is timed. For the
    // store that includes constructing the store object.
    std::unique_ptr<IniDriver> drv = d->make();
    auto t0 = Clock::now();
    drv->load(file);
    double ns = nsSince(t0);
    // Lets the writer go after the clock has stopped, so waiting for it to end is not counted.
    writer.reset();
    // Comes before result, so the peak memory includes whatever the library builds up in its first
    // lookups.
    checkSamples(*drv, m);
    std::string r = result(withResident({{"load_ns", ns}}));
    // Freeing a 128 MiB store is not part of loading: leave it to the exit.
    (void)drv.release();
    return r;
}

// The floor of a lookup that must read one line at random in the loaded
// text: one read at a random place of a buffer of the file's size, each
// place found by the read before (a random cyclic order of its 64-byte
// lines, on huge pages), so no two reads overlap.
std::string childChase(const std::string& file)
{
    const size_t size = size_t(fs::file_size(file));
    // One pointer is stored at the start of each 64-byte line; a shorter rest at the end is not
    // used.
    const size_t lines = size / 64;
    constexpr size_t huge = 2 << 20;
    // Maps 2 MiB more than needed, so that a start on a 2 MiB boundary fits whatever address comes
    // back. Huge pages need that alignment, and they keep address translation from adding to the
    // cost of each read.
    char* raw = static_cast<char*>(::mmap(nullptr, size + huge, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (raw == MAP_FAILED)
        fail("mmap failed");
    // Rounds up to the next boundary: an address of 5 MiB becomes 6 MiB, which leaves size plus 1
    // MiB behind it.
    char* buf = reinterpret_cast<char*>((uintptr_t(raw) + huge - 1) & ~uintptr_t(huge - 1));
    ::madvise(buf, size, MADV_HUGEPAGE);
    // Line numbers rather than pointers, at half the size. The 16 MiB file has a little over
    // 262,144 lines.
    std::vector<uint32_t> order(lines);
    for (size_t i = 0; i < lines; ++i)
        order[i] = uint32_t(i);
    Rng r(5);
    for (size_t i = lines - 1; i > 0; --i)
        std::swap(order[i], order[r.below(uint32_t(i + 1))]);
    // Links each line to the next one in the shuffled order and the last to the first, which makes
    // a single cycle through all lines. With the order 2, 0, 1 the links are 2 to 0, 0 to 1 and 1
    // to 2. Separate random targets could instead fall into a short loop that fits the cache.
    for (size_t i = 0; i < lines; ++i)
        *reinterpret_cast<char**>(buf + size_t(order[i]) * 64) = buf + size_t(order[(i + 1) % lines]) * 64;
    char* p = buf + size_t(order[0]) * 64;
    auto t0 = Clock::now();
    // Each address comes out of the read before it, so the processor cannot start the next read
    // early.
    for (int i = 0; i < kLookups / 2; ++i)
        p = *reinterpret_cast<char**>(p);
    double ns = nsSince(t0);
    // Never true for these links, but it uses the final pointer, without which the compiler could
    // drop the whole loop.
    if (p == nullptr)
        fail("chase lost its way");
    return result({{"random_ns", ns / (kLookups / 2)}});
}

std::string childLookup(const std::string& lib, const std::string& file, const IniModel& m)
{
    if (lib == "chase")
        return childChase(file);
    const DriverInfo* d = findDriver(lib);
    if (!d)
        fail("unknown library " + lib);
    // Holds the strings passed to the library, so that the timed loop only indexes them.
    Keys names(m);
    // Half in one section (a run of lookups there, keys at random), half at
    // random across every section; the same sequence for every library.
    std::vector<Probe> seq;
    seq.reserve(kLookups);
    Rng r(2024);
    // The section in the middle of the file, so a library that searches from the front gains
    // nothing from its position.
    int runSection = m.sections / 2;
    for (int i = 0; i < kLookups / 2; ++i)
        seq.push_back({runSection, int(r.below(uint32_t(m.keysPerSection)))});
    for (int i = kLookups / 2; i < kLookups; ++i)
        seq.push_back({int(r.below(uint32_t(m.sections))),
                       int(r.below(uint32_t(m.keysPerSection)))});

    // The expected values in lookup order, one after the other: the check
    // reads them sequentially, so it adds no cache misses of its own to the
    // library's.
    std::string expected;
    // Has one entry more than there are lookups: value i lies between offsets[i] and offsets[i +
    // 1]. A million values of at most 120 bytes are 120 MB, well within 32 bits.
    std::vector<uint32_t> offsets{0};
    for (const Probe p : seq) {
        expected += names.values[size_t(p.s) * size_t(m.keysPerSection) + size_t(p.k)];
        offsets.push_back(uint32_t(expected.size()));
    }
    // The texts are in expected now, so the separate strings go before the library loads.
    names.values = {};

    std::unique_ptr<IniDriver> drv = d->make();
    drv->load(file);

    long long bad = 0;
    // Times the lookups from (included) to to (excluded). The comparison is inside the timed part,
    // the same for each library, and keeps the result in use. Errors are only counted here;
    // building a message would disturb the timing.
    auto timeRange = [&](size_t from, size_t to) {
        auto t0 = Clock::now();
        for (size_t i = from; i < to; ++i) {
            const Probe p = seq[i];
            bool found = false;
            std::string_view v = drv->lookup(names.sections[size_t(p.s)],
                                             names.keys[size_t(p.k)], found);
            std::string_view want(expected.data() + offsets[i], offsets[i + 1] - offsets[i]);
            if (!found || v != want)
                ++bad;
        }
        return nsSince(t0);
    };
    // The run in one section comes first, then the random part, each of 500,000 lookups. A total
    // of 50,000,000 ns for one part is thus reported as 100 ns a lookup.
    double runNs = timeRange(0, kLookups / 2);
    double randomNs = timeRange(kLookups / 2, kLookups);
    // One wrong value spoils the whole measurement: a fast lookup that returns the wrong text must
    // not get a figure.
    if (bad != 0)
        fail(std::to_string(bad) + " lookups returned a wrong value");
    std::string res = result({{"run_ns", runNs / (kLookups / 2)},
                              {"random_ns", randomNs / (kLookups / 2)},
                              {"total_ms", (runNs + randomNs) / 1e6}});
    (void)drv.release();
    return res;
}

std::string childRoundTrip(const std::string& lib, const std::string& file, const IniModel& m,
                           const std::string& work)
{
    const DriverInfo* d = findDriver(lib);
    if (!d)
        fail("unknown library " + lib);
    std::unique_ptr<IniDriver> drv = d->make();
    // Reported as a successful result with a marker, not as an error. The parent then shows the
    // library as unable to write and does not count a failure.
    if (!drv->canWrite())
        return result({{"unsupported", 1}});
    // Works on a copy, since the generated file serves the other measurements and has to stay as
    // it is.
    copyFile(file, work);
    std::vector<std::pair<int, int>> changed = changedValues(m);
    // All three lists run in parallel, one entry for each change, and are filled before the clock
    // starts.
    std::vector<std::string> sections, keys, values;
    for (auto [s, k] : changed) {
        sections.push_back(IniModel::sectionName(s));
        keys.push_back(IniModel::keyName(k));
        values.push_back(m.value(s, k, kChangedGeneration));
    }

    // Three separate clocks, so the moments between the phases belong to none of them; the total
    // is the sum of the three.
    auto t0 = Clock::now();
    drv->load(work);
    double loadNs = nsSince(t0);
    auto t1 = Clock::now();
    for (size_t i = 0; i < changed.size(); ++i)
        drv->write(sections[i], keys[i], values[i]);
    double writeNs = nsSince(t1);
    auto t2 = Clock::now();
    drv->save();
    double saveNs = nsSince(t2);
    // Destroys the driver before the file is read back, so the check sees the file after
    // everything the library does on closing. That time is not measured.
    drv.reset();

    if (std::string why = checkWrittenFile(work, m, changed, kChangedGeneration); !why.empty())
        fail("written file: " + why);
    // The store writes back its own layout: the generated file with exactly
    // the changed values replaced.
    if (lib == "tovra" && readWholeFile(work) != m.text(changed, kChangedGeneration))
        fail("written file differs from the expected bytes");
    // An error in removing is ignored: a leftover file is overwritten by the next run.
    std::error_code ec;
    fs::remove(work, ec);
    return result({{"load_ms", loadNs / 1e6}, {"write_ms", writeNs / 1e6},
                   {"save_ms", saveNs / 1e6}, {"total_ms", (loadNs + writeNs + saveNs) / 1e6},
                   {"writes", double(changed.size())}});
}

// Looks up one random key in each section, in shuffled order, right after the load. With ten times
// the sections both the file and the number of lookups grow tenfold, so a method that slows with
// the number of sections shows in the ratio.
std::string childScale(const std::string& lib, const std::string& file, const IniModel& m)
{
    const DriverInfo* d = findDriver(lib);
    if (!d)
        fail("unknown library " + lib);
    Keys names(m);
    std::vector<Probe> seq;
    for (int s = 0; s < m.sections; ++s)
        seq.push_back({s, 0});
    // Seeded from the number of sections, so all libraries get the same sequence for the same
    // file.
    Rng r(uint64_t(m.sections) * 31);
    for (size_t i = seq.size() - 1; i > 0; --i)
        std::swap(seq[i], seq[r.below(uint32_t(i + 1))]);
    for (Probe& p : seq)
        p.k = int(r.below(uint32_t(m.keysPerSection)));

    std::unique_ptr<IniDriver> drv = d->make();
    long long bad = 0;
    // This clock runs on through the lookups, so the total also covers what a library puts off at
    // loading and does at the first lookup. The time for lookups is the total less the load.
    auto t0 = Clock::now();
    drv->load(file);
    double loadNs = nsSince(t0);
    for (const Probe p : seq) {
        bool found = false;
        std::string_view v = drv->lookup(names.sections[size_t(p.s)], names.keys[size_t(p.k)], found);
        if (!found || v != names.values[size_t(p.s) * size_t(m.keysPerSection) + size_t(p.k)])
            ++bad;
    }
    double totalNs = nsSince(t0);
    if (bad != 0)
        fail(std::to_string(bad) + " lookups returned a wrong value");
    (void)drv.release();
    return result({{"total_ms", totalNs / 1e6}, {"load_ms", loadNs / 1e6},
                   {"lookups_ms", (totalNs - loadNs) / 1e6}});
}

int childMain(int argc, char** argv)
{
    // child WORKLOAD LIB FILE SECTIONS KEYS SEED [WORKFILE]
    if (argc < 8) {
        std::fprintf(stderr, "child: missing arguments\n");
        return 2;
    }
    // SIGALRM is not handled, so it ends the process even inside a library call; runChild
    // recognises the signal and reports a timeout.
    alarm(kChildTimeoutSec);
    std::string workload = argv[2], lib = argv[3], file = argv[4];
    // The parent passes only these three numbers, and they are enough to rebuild all values.
    // Runner::measure has to keep the same order of arguments.
    IniModel m = IniModel::ofSections(std::atoi(argv[5]), std::atoi(argv[6]),
                                      std::strtoull(argv[7], nullptr, 10));
    // Sets the model to the copy of the file the parent chose for this library. Unknown names,
    // such as the reference passes, keep ";".
    const DriverInfo* d = findDriver(lib);
    if (d && d->wantsHashComments)
        m.commentChar = '#';
    try {
        std::string out;
        // Does nothing but report its memory: the baseline that the report gives for an empty
        // process.
        if (workload == "none")
            out = result({});
        else if (workload == "load" || workload == "cold" || workload == "held")
            out = childLoad(lib, file, m, workload);
        else if (workload == "lookup")
            out = childLookup(lib, file, m);
        else if (workload == "roundtrip")
            out = childRoundTrip(lib, file, m, argc > 8 ? argv[8] : file + ".work");
        else if (workload == "scale")
            out = childScale(lib, file, m);
        else
            fail("unknown workload " + workload);
        std::printf("%s\n", out.c_str());
        // _exit does not flush stdio, and output to a pipe is buffered, so without this the result
        // would be lost.
        std::fflush(stdout);
        // Skip the destructors of what was loaded.
        _exit(0);
    } catch (const std::exception& e) {
        // The prefix is what runChild looks for; the text after it becomes the entry in the table.
        std::printf("ERROR %s\n", e.what());
        std::fflush(stdout);
        _exit(1);
    }
}

// ---------------------------------------------------------------- parent side

struct ChildRun {
    bool ok = false;
    // Set from the child's ERROR line, or from the way it ended.
    std::string error;
    // The figures by name, without the peak memory once that has moved to maxRssMiB.
    std::map<std::string, double> values;
    double maxRssMiB = 0;
};

// Follows the link to the running program, so children are started from the same binary however it
// was called and whatever the search path.
std::string selfPath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        fail("cannot find this program: " + ec.message());
    return p.string();
}

// Starts one child, collects all it prints, waits for it and turns the output into figures. A
// child that fails gives a run with ok false; an exception comes only when the pipe or the start
// itself fails.
ChildRun runChild(const std::vector<std::string>& args)
{
    int fds[2];
    // Close-on-exec keeps both ends out of the child; the copies made below as descriptors 1 and 2
    // do not inherit that flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        fail("pipe: " + std::string(std::strerror(errno)));
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    // Standard error goes into the same pipe, so what a library prints before it dies can be
    // quoted in the error.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    // The pointers lead into args, which outlives the spawn. posix_spawn wants char* for
    // historical reasons and does not change the strings.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    // posix_spawn returns the error number itself. No child exists in that case, so there is none
    // to wait for.
    if (rc != 0) {
        ::close(fds[0]);
        fail("spawn: " + std::string(std::strerror(rc)));
    }
    std::string out;
    char buf[4096];
    // Reads to the end before waiting: a child that filled the pipe would block for ever if the
    // parent waited first. The end comes only because this process has closed its own copy of the
    // write end.
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    rusage ru{};
    // wait4 rather than waitpid, as it also returns the resource usage of this one child.
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }

    ChildRun run;
    run.maxRssMiB = double(ru.ru_maxrss) / 1024.0;  // KiB on Linux
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // "RESULT load_ns=5000.0 peak_rss_kib=2048.0" becomes the figure load_ns = 5000 and a peak
        // of 2 MiB. Lines with neither prefix, such as a library's own messages, are passed over.
        if (line.rfind("RESULT", 0) == 0) {
            std::istringstream ws(line.substr(6));
            std::string tok;
            while (ws >> tok) {
                size_t eq = tok.find('=');
                if (eq != std::string::npos)
                    run.values[tok.substr(0, eq)] = std::strtod(tok.c_str() + eq + 1, nullptr);
            }
            run.ok = true;
            // Takes the peak out of the figures and prefers it to ru_maxrss. If the child could
            // not read it, the value from wait4 stays.
            if (auto it = run.values.find("peak_rss_kib"); it != run.values.end()
                && !std::isnan(it->second)) {
                run.maxRssMiB = it->second / 1024.0;
                run.values.erase(it);
            }
        } else if (line.rfind("ERROR ", 0) == 0) {
            run.error = line.substr(6);
        }
    }
    // The way the child ended outranks what it printed: a RESULT line followed by a crash still
    // counts as a failure.
    if (WIFSIGNALED(status)) {
        run.ok = false;
        run.error = WTERMSIG(status) == SIGALRM
                        ? "timed out after " + std::to_string(kChildTimeoutSec) + " s"
                        : "killed by signal " + std::to_string(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.ok = false;
        // Keeps the child's own message if there was one; otherwise the raw output is the best
        // hint.
        if (run.error.empty())
            run.error = "exit status " + std::to_string(WEXITSTATUS(status)) + ": " + out;
    }
    return run;
}

// Takes a copy, as it has to sort. With an even number it averages the middle two: 1, 2, 3, 10
// gives 2.5. No values give not a number.
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Missing figures travel through the report as not a number; any ratio made with one is so too,
// and all of them print as "n/a" here.
std::string fmtOf(const char* f, double x)
{
    if (std::isnan(x))
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, f, x);
    return buf;
}

// Every run of one measurement (workload, file, library).
struct Series {
    std::vector<ChildRun> runs;
    // Set by the first failure, and from then on the whole series counts as failed, even if
    // earlier rounds succeeded.
    std::string error;
    bool unsupported = false;
    bool ok() const { return error.empty() && !runs.empty() && !unsupported; }
    // Every run must carry the figure, as at throws for an unknown name. Callers therefore ask
    // only for names that the workload reports.
    double med(const std::string& key) const
    {
        std::vector<double> v;
        for (const ChildRun& r : runs)
            v.push_back(r.values.at(key));
        return median(v);
    }
    // "median (smallest-largest)" of one figure, each divided by Div.
    std::string spread(const std::string& key, const char* f, double div = 1) const
    {
        std::vector<double> v;
        for (const ChildRun& r : runs)
            v.push_back(r.values.at(key) / div);
        // Sorted for the two ends of the range; call it only for a series with runs, because front
        // and back need an element.
        std::sort(v.begin(), v.end());
        return fmtOf(f, median(v)) + " (" + fmtOf(f, v.front()) + "-" + fmtOf(f, v.back()) + ")";
    }
    double medRss() const
    {
        std::vector<double> v;
        for (const ChildRun& r : runs)
            v.push_back(r.maxRssMiB);
        return median(v);
    }
};

struct Options {
    std::string dataDir = "bench-data";
    std::string outFile;
    int reps = 7;
    bool warmup = true;
    // Empty means every workload.
    std::set<std::string> only;
    bool wants(const std::string& w) const { return only.empty() || only.count(w); }
};

std::string fmt(const char* f, double x) { return fmtOf(f, x); }

// A comparison with a missing figure is false, so a goal that could not be measured appears as not
// met.
std::string yesNo(bool met) { return met ? "**met**" : "**not met**"; }

class Runner {
public:
    explicit Runner(Options o) : opt(std::move(o)), self(selfPath()), files(benchFiles()) {}

    // Generates the files, runs all rounds, then prints the report and writes it out if asked.
    // Returns 1 if any measurement failed; a library that cannot write does not count as a
    // failure.
    int main()
    {
        fs::create_directories(opt.dataDir);
        generate();
        std::vector<std::string> libs{"bare", "whole", "mapped", "chase"};
        // Libraries follow the reference passes in the order of the driver table, which is also
        // the order of the table rows.
        for (const DriverInfo& d : drivers())
            libs.push_back(d.id);
        bool haveStore = findDriver("tovra") != nullptr;
        if (!haveStore)
            std::fprintf(stderr, "note: the store is not built; its rows are missing\n");

        // Each measurement runs for every library back to back, so the
        // libraries compared meet the same state of the machine; the order
        // of the libraries turns by one each round, so none always follows
        // the same neighbour.
        std::vector<std::pair<std::string, size_t>> steps;
        for (size_t i : {0, 1, 2})
            if (opt.wants("load"))
                steps.push_back({"load", i});
        // Both use the 128 MiB file alone, at index 2.
        for (const char* condition : {"cold", "held"})
            if (opt.wants(condition))
                steps.push_back({condition, 2});
        if (opt.wants("lookup"))
            steps.push_back({"lookup", 1});
        if (opt.wants("roundtrip"))
            steps.push_back({"roundtrip", 1});
        for (size_t i : {3, 4, 5})
            if (opt.wants("scale"))
                steps.push_back({"scale", i});
        for (int rep = 0; rep < opt.reps; ++rep) {
            std::fprintf(stderr, "round %d of %d\n", rep + 1, opt.reps);
            // Once a round, so the baseline is a median of as many runs as the other figures.
            measure("none", "none", files[0]);
            for (const auto& [workload, file] : steps)
                for (size_t j = 0; j < libs.size(); ++j) {
                    // Round 0 starts with the first library, round 1 with the second and ends with
                    // the first. After as many rounds as there are libraries each has had every
                    // place.
                    const std::string& lib = libs[(j + size_t(rep)) % libs.size()];
                    if (measured(workload, lib))
                        measure(workload, lib, files[file]);
                }
        }
        std::string report = table(libs);
        std::printf("%s", report.c_str());
        if (!opt.outFile.empty()) {
            std::ofstream(opt.outFile) << report;
            // The report holds medians and ranges; this second file keeps each single run, one
            // line each, for later analysis.
            std::ofstream raw(opt.outFile + ".tsv");
            raw << std::fixed;
            raw << "workload\tlibrary\tfile\trun\tpeak_rss_mib\tfigures\n";
            // The map is sorted by workload, library and file, so the lines are grouped that way
            // and not in the order of the runs.
            for (const auto& [key, series] : results) {
                int n = 0;
                for (const ChildRun& r : series.runs) {
                    raw << std::get<0>(key) << '\t' << std::get<1>(key) << '\t'
                        << std::get<2>(key) << '\t' << ++n << '\t' << r.maxRssMiB << '\t';
                    for (const auto& [name, x] : r.values)
                        raw << name << '=' << x << ' ';
                    raw << '\n';
                }
            }
            std::fprintf(stderr, "table written to %s, every run to %s.tsv\n",
                         opt.outFile.c_str(), opt.outFile.c_str());
        }
        return failures ? 1 : 0;
    }

private:
    void generate()
    {
        // By reference, because the size of each file is stored for the report.
        for (BenchFile& f : files) {
            auto t0 = Clock::now();
            f.bytes = f.model.write(filePath(opt.dataDir, f, false));
            // Same seed and shape, so both copies hold the same values; a comment character is one
            // byte either way, so the sizes agree too.
            IniModel hash = f.model;
            hash.commentChar = '#';
            hash.write(filePath(opt.dataDir, f, true));
            std::fprintf(stderr, "generated %s: %lld bytes, %d sections of %d keys (%.0f ms)\n",
                         f.id.c_str(), f.bytes, f.model.sections, f.model.keysPerSection,
                         nsSince(t0) / 1e6);
        }
    }

    void measure(const std::string& workload, const std::string& lib, const BenchFile& f)
    {
        // Creates the series on first use, so each measurement that was tried has an entry, even
        // one that failed.
        Series& s = results[{workload, lib, f.id}];
        if (!s.error.empty() || s.unsupported)
            return;  // a failed or timed-out measurement is not repeated
        const DriverInfo* d = findDriver(lib);
        std::string path = filePath(opt.dataDir, f, d && d->wantsHashComments);
        // The first entry is the program to start, the second selects childMain; the rest follows
        // the order it reads.
        std::vector<std::string> args{self, "child", workload, lib, path,
                                      std::to_string(f.model.sections),
                                      std::to_string(f.model.keysPerSection),
                                      std::to_string(f.model.seed)};
        // A file of its own for each library, so one that fails and leaves its file behind cannot
        // affect another.
        if (workload == "roundtrip")
            args.push_back(opt.dataDir + "/roundtrip-" + lib + ".ini");
        // On a virtual machine, memory left free for a while goes back to the
        // host and costs about twice as much to touch again as memory freed
        // a moment ago; a child's time would then depend on how much memory
        // the child before it freed. An identical, unmeasured run right
        // before leaves the same state for every measurement.
        ChildRun run = runChild(args);
        // The first run is thrown away if it succeeded. If it failed, its error is kept and no
        // second run is made, which with a timeout would cost another four minutes.
        if (opt.warmup && run.ok)
            run = runChild(args);
        if (!run.ok) {
            s.error = run.error;
            // Counted once for each series, since a series with an error is not measured again.
            ++failures;
            std::fprintf(stderr, "FAILED %s %s %s: %s\n", workload.c_str(), lib.c_str(),
                         f.id.c_str(), run.error.c_str());
            return;
        }
        if (run.values.count("unsupported")) {
            s.unsupported = true;
            return;
        }
        s.runs.push_back(std::move(run));
    }

    // Uses find because operator[] would add an empty series for a measurement that was never
    // tried, and the report could not say "not run".
    const Series* get(const std::string& w, const std::string& lib, const std::string& file) const
    {
        auto it = results.find({w, lib, file});
        return it == results.end() ? nullptr : &it->second;
    }

    static std::string label(const std::string& lib)
    {
        if (lib == "bare")
            return "bare pass (read + memchr)";
        if (lib == "whole")
            return "reference: read whole into one new buffer + memchr";
        if (lib == "mapped")
            return "reference: mmap + memchr";
        if (lib == "chase")
            return "floor: one read at random in 16 MiB, each after the one before";
        const DriverInfo* d = findDriver(lib);
        return d ? d->label : lib;
    }

    // The order of the tests decides what a row says: a series that was never tried has no fields
    // to look at, and an unsupported one has no error text.
    static std::string cellOr(const Series* s, const std::string& text)
    {
        if (!s)
            return "not run";
        if (s->unsupported)
            return "n/a (cannot write)";
        if (!s->error.empty())
            return "failed: " + s->error;
        return text;
    }

    double med(const std::string& w, const std::string& lib, const std::string& file,
               const std::string& key) const
    {
        // Returns not a number for anything without good runs, so callers can compute with the
        // result and leave the missing case to fmt.
        const Series* s = get(w, lib, file);
        return s && s->ok() ? s->med(key) : NAN;
    }

    // The fastest peer (not the store, not the bare pass) by one figure.
    std::pair<std::string, double> bestPeer(const std::vector<std::string>& libs,
                                            const std::string& w, const std::string& file,
                                            const std::string& key) const
    {
        // Starts at infinity, so the first valid figure wins. If no peer has one, the name stays
        // empty and the time infinite.
        std::pair<std::string, double> best{"", INFINITY};
        for (const std::string& lib : libs) {
            if (isReference(lib) || lib == "tovra")
                continue;
            double x = med(w, lib, file, key);
            // Libraries with no valid figure are skipped, so the peer compared with is the fastest
            // of those that finished.
            if (!std::isnan(x) && x < best.second)
                best = {lib, x};
        }
        return best;
    }

    std::string table(const std::vector<std::string>& libs) const
    {
        std::ostringstream o;
        o << "Medians of " << opt.reps << " runs, each a fresh process, with the smallest and the "
             "largest of them in brackets. "
          << "Peak RSS is the child process's VmHWM; an empty child process peaks at "
          << fmt("%.1f", median(rssOf("none", "none", files[0].id))) << " MiB.\n\n";

        // Each section appears only if its workload was asked for, and a row is printed for each
        // library concerned even when it failed, with the reason in place of the figure.
        if (opt.wants("load")) {
            o << "### 1. Load\n\n"
              << "| file | library | load ms (range) | MiB/s | x bare pass | peak RSS MiB | RSS / file size |\n"
              << "|---|---|---:|---:|---:|---:|---:|\n";
            for (int i : {0, 1, 2}) {
                const BenchFile& f = files[size_t(i)];
                // The size comes from the ";" file; the "#" copy has the same length.
                double mib = double(f.bytes) / (1 << 20);
                double bare = med("load", "bare", f.id, "load_ns");
                for (const std::string& lib : libs) {
                    if (!measured("load", lib))
                        continue;
                    const Series* s = get("load", lib, f.id);
                    std::string row = "| " + f.label + " | " + label(lib) + " | ";
                    if (s && s->ok()) {
                        double ns = s->med("load_ns");
                        double rss = s->medRss();
                        // Throughput is MiB over seconds: 128 MiB in 64 ms gives 128 / 0.064 =
                        // 2,000 MiB/s.
                        row += s->spread("load_ns", "%.1f", 1e6) + " | " + fmt("%.0f", mib / (ns / 1e9))
                               + " | " + fmt("%.2f", ns / bare) + " | " + fmt("%.1f", rss)
                               + " | " + fmt("%.2f", rss / mib) + " |";
                    } else {
                        // The empty cells have to match the number of columns in the heading, or
                        // the Markdown row falls apart.
                        row += cellOr(s, "") + " | | | | |";
                    }
                    o << row << "\n";
                }
            }
            o << "\n";
        }

        // Shown if either condition was asked for; the columns of the other then read "not run",
        // and its ratios "n/a".
        if (opt.wants("cold") || opt.wants("held")) {
            const BenchFile& f = files[2];
            o << "### 1b. Load 128 MiB from the disk, and held open for writing elsewhere\n\n"
              << "cold: written back and dropped from the page cache (fsync, "
                 "POSIX_FADV_DONTNEED) right before the load; "
              << "held: in the page cache, another process holding it open for writing (no "
                 "read lease can be had). Share of the file's pages still in the page cache "
                 "at the start of a cold load, median: "
              << fmt("%.1f", 100 * med("cold", "bare", f.id, "resident")) << "% (bare pass), "
              << fmt("%.1f", 100 * med("cold", "tovra", f.id, "resident")) << "% (store).\n\n"
              << "| library | cold ms (range) | x cold bare pass | held ms (range) | x held bare pass | "
                 "peak RSS MiB, held |\n|---|---:|---:|---:|---:|---:|\n";
            // Each condition is compared with the bare pass under that same condition, so the cost
            // of the disk itself is on both sides of the ratio.
            double bareCold = med("cold", "bare", f.id, "load_ns");
            double bareHeld = med("held", "bare", f.id, "load_ns");
            for (const std::string& lib : libs) {
                if (!measured("load", lib))
                    continue;
                o << "| " << label(lib) << " | ";
                double c = med("cold", lib, f.id, "load_ns");
                double h = med("held", lib, f.id, "load_ns");
                const Series* hs = get("held", lib, f.id);
                const Series* cs = get("cold", lib, f.id);
                // The pointer is used only when the median is a number, which med returns only for
                // a series that exists and has good runs.
                o << (std::isnan(c) ? cellOr(cs, "n/a") : cs->spread("load_ns", "%.1f", 1e6))
                  << " | " << fmt("%.2f", c / bareCold) << " | "
                  << (std::isnan(h) ? cellOr(hs, "n/a") : hs->spread("load_ns", "%.1f", 1e6)) << " | "
                  << fmt("%.2f", h / bareHeld) << " | "
                  << fmt("%.1f", hs && hs->ok() ? hs->medRss() : NAN) << " |\n";
            }
            o << "\n";
        }

        if (opt.wants("lookup")) {
            o << "### 2. 1,000,000 lookups in the 16 MiB file\n\n"
              << "| library | ns/lookup, run in one section | ns/lookup, random sections | "
                 "all 1,000,000, ms |\n|---|---:|---:|---:|\n";
            for (const std::string& lib : libs) {
                if (isReference(lib) && lib != "chase")
                    continue;
                const Series* s = get("lookup", lib, files[1].id);
                o << "| " << label(lib) << " | ";
                // The chase reports random_ns alone; asking it for run_ns or total_ms would throw,
                // so its other cells stay empty.
                if (s && s->ok() && lib == "chase")
                    o << " | " << s->spread("random_ns", "%.1f") << " | |\n";
                else if (s && s->ok())
                    o << s->spread("run_ns", "%.1f") << " | " << s->spread("random_ns", "%.1f")
                      << " | " << s->spread("total_ms", "%.1f") << " |\n";
                else
                    o << cellOr(s, "") << " | | |\n";
            }
            o << "\n";
        }

        if (opt.wants("roundtrip")) {
            o << "### 3. Round trip: load 16 MiB, change 1% of the values, write the file\n\n"
              << "| library | load ms | writes ms | save ms | total ms |\n"
              << "|---|---:|---:|---:|---:|\n";
            for (const std::string& lib : libs) {
                if (isReference(lib))
                    continue;
                const Series* s = get("roundtrip", lib, files[1].id);
                o << "| " << label(lib) << " | ";
                if (s && s->ok())
                    o << fmt("%.1f", s->med("load_ms")) << " | " << fmt("%.1f", s->med("write_ms"))
                      << " | " << fmt("%.1f", s->med("save_ms")) << " | "
                      << s->spread("total_ms", "%.1f") << " |\n";
                else
                    o << cellOr(s, "") << " | | | |\n";
            }
            o << "\n";
        }

        if (opt.wants("scale")) {
            o << "### 4. Scaling: load plus one lookup per section in random order "
                 "(10 keys a section)\n\n"
              << "| library | 1,000 ms | 10,000 ms | 100,000 ms | 10k / 1k | 100k / 10k |\n"
              << "|---|---:|---:|---:|---:|---:|\n";
            for (const std::string& lib : libs) {
                if (isReference(lib))
                    continue;
                o << "| " << label(lib) << " | ";
                double t[3];
                for (int i = 0; i < 3; ++i) {
                    const Series* s = get("scale", lib, files[size_t(3 + i)].id);
                    t[i] = s && s->ok() ? s->med("total_ms") : NAN;
                    o << (s && s->ok() ? s->spread("total_ms", "%.2f") : cellOr(s, "")) << " | ";
                }
                // Ten times the sections mean ten times the text and lookups, so growth in step
                // gives about 10: 5 ms, then 55 ms, is a ratio of 11.
                o << fmt("%.2f", t[1] / t[0]) << " | " << fmt("%.2f", t[2] / t[1]) << " |\n";
            }
            o << "\n";
        }

        o << goals(libs);
        return o.str();
    }

    // Gives an empty list for a series that does not exist, which median then turns into not a
    // number.
    std::vector<double> rssOf(const std::string& w, const std::string& lib,
                              const std::string& file) const
    {
        std::vector<double> v;
        if (const Series* s = get(w, lib, file))
            for (const ChildRun& r : s->runs)
                v.push_back(r.maxRssMiB);
        return v;
    }

    // Compares the store's medians with fixed limits and with the fastest peer, for the workloads
    // that were run. It only reports: a goal not met does not change the exit status.
    std::string goals(const std::vector<std::string>& libs) const
    {
        std::ostringstream o;
        o << "### Goals\n\n| goal | measured | result |\n|---|---|---|\n";
        if (!findDriver("tovra")) {
            o << "| all | the store was not built | not measured |\n";
            return o.str();
        }
        if (opt.wants("load")) {
            const BenchFile& f = files[2];
            double ours = med("load", "tovra", f.id, "load_ns");
            double bare = med("load", "bare", f.id, "load_ns");
            auto [peer, peerNs] = bestPeer(libs, "load", f.id, "load_ns");
            const Series* s = get("load", "tovra", f.id);
            double rss = s && s->ok() ? s->medRss() : NAN;
            double mib = double(f.bytes) / (1 << 20);
            o << "| load 128 MiB within 2x of the bare pass | " << fmt("%.2f", ours / bare)
              << "x | " << yesNo(ours <= 2 * bare) << " |\n"
              << "| load 128 MiB faster than every peer | " << fmt("%.0f", ours / 1e6)
              << " ms vs " << label(peer) << " " << fmt("%.0f", peerNs / 1e6) << " ms | "
              << yesNo(ours < peerNs) << " |\n"
              << "| peak memory under twice the file size | " << fmt("%.1f", rss) << " MiB for "
              << fmt("%.1f", mib) << " MiB (" << fmt("%.2f", rss / mib) << "x) | "
              << yesNo(rss < 2 * mib) << " |\n";
        }
        for (const char* condition : {"cold", "held"}) {
            if (!opt.wants(condition))
                continue;
            const BenchFile& f = files[2];
            double ours = med(condition, "tovra", f.id, "load_ns");
            double bare = med(condition, "bare", f.id, "load_ns");
            // The std::string makes this a comparison of text; two char pointers would be compared
            // by address.
            o << "| load 128 MiB " << (condition == std::string("cold") ? "cold" : "held open")
              << " within 1.5x of the bare pass under the same condition | "
              << fmt("%.0f", ours / 1e6) << " ms vs " << fmt("%.0f", bare / 1e6) << " ms ("
              << fmt("%.2f", ours / bare) << "x) | " << yesNo(ours <= 1.5 * bare) << " |\n";
        }
        if (opt.wants("lookup")) {
            // Uses the total of both halves, so a peer has to be quick in the single run and at
            // random to be the fastest.
            double ours = med("lookup", "tovra", files[1].id, "total_ms");
            double random = med("lookup", "tovra", files[1].id, "random_ns");
            auto [peer, peerMs] = bestPeer(libs, "lookup", files[1].id, "total_ms");
            o << "| 1,000,000 lookups in at most half the fastest peer's time | "
              << fmt("%.1f", ours) << " ms vs " << label(peer) << " " << fmt("%.1f", peerMs)
              << " ms (" << fmt("%.2f", ours / peerMs) << "x) | " << yesNo(ours <= peerMs / 2)
              << " |\n"
              << "| random lookups across sections at most 150 ns each | "
              << fmt("%.1f", random) << " ns | " << yesNo(random <= 150) << " |\n";
        }
        if (opt.wants("roundtrip")) {
            double ours = med("roundtrip", "tovra", files[1].id, "total_ms");
            auto [peer, peerMs] = bestPeer(libs, "roundtrip", files[1].id, "total_ms");
            o << "| round trip faster than every peer | " << fmt("%.1f", ours) << " ms vs "
              << label(peer) << " " << fmt("%.1f", peerMs) << " ms | " << yesNo(ours < peerMs)
              << " |\n";
        }
        if (opt.wants("scale")) {
            double t[3];
            for (int i = 0; i < 3; ++i)
                t[i] = med("scale", "tovra", files[size_t(3 + i)].id, "total_ms");
            // Both steps have to stay within the limit, so a slowdown that starts only at 100,000
            // sections is caught too. 12 leaves a fifth above growth in step.
            double r1 = t[1] / t[0], r2 = t[2] / t[1];
            o << "| 10x the sections costs at most 12x the time | " << fmt("%.2f", r1) << "x, "
              << fmt("%.2f", r2) << "x | " << yesNo(r1 <= 12 && r2 <= 12) << " |\n";
        }
        return o.str();
    }

    Options opt;
    std::string self;
    std::vector<BenchFile> files;
    // Keyed by workload, library and file id. Filled by measure and only read by the report.
    std::map<std::tuple<std::string, std::string, std::string>, Series> results;
    int failures = 0;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: ini_bench run [--data DIR] [--reps N] [--only W1,W2] [--no-warmup]\n"
                 "                     [--out FILE]\n"
                 "       ini_bench child WORKLOAD LIB FILE SECTIONS KEYS SEED [WORKFILE]\n");
    return 2;
}

} // namespace

// Exit status 2 stands for wrong usage and 1 for a failed run or measurement. The child form is
// checked first, as its arguments are plain positions and not options.
int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "child") == 0)
        return childMain(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "run") != 0)
        return usage();
    Options opt;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the value, so the loop does not take the value for an option afterwards.
        // It refers to i and a, and is made anew for each argument.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error("missing value after " + a);
            return argv[++i];
        };
        try {
            if (a == "--data")
                opt.dataDir = next();
            else if (a == "--reps")
                opt.reps = std::max(1, std::atoi(next().c_str()));
            else if (a == "--no-warmup")
                opt.warmup = false;
            else if (a == "--out")
                opt.outFile = next();
            else if (a == "--only") {
                std::stringstream ss(next());
                std::string w;
                // Splits at commas: "load,scale" gives two names. A repeated --only adds to the
                // set.
                while (std::getline(ss, w, ','))
                    opt.only.insert(w);
            } else
                return usage();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return usage();
        }
    }
    try {
        // Whatever stops the run as a whole, such as a data directory that cannot be created, ends
        // here; a failed child is handled in Runner::measure.
        return Runner(opt).main();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ini_bench: %s\n", e.what());
        return 1;
    }
}
