// Whole-process timing on a real X server, for the start-up and launch
// benchmarks. Two commands:
//
//   tovra_xbench map NAME [--settle MS] [--keep] -- PROGRAM ARGS...
//       Starts PROGRAM and waits for the X server to map its top-level window
//       called NAME (the window itself or, under a reparenting window manager,
//       the frame that holds it). Prints the time from just before the fork
//       to the MapNotify, the mapped client size, then after MS milliseconds
//       (default 1000) the program's resident memory. Ends the program unless
//       --keep is given (then prints its pid and leaves it running).
//   tovra_xbench click X Y
//       Moves the pointer to the screen point X,Y, then presses and releases
//       button 1 through XTEST; prints the monotonic clock just before the
//       press, in nanoseconds.
//
// Every time is CLOCK_MONOTONIC, which all processes of the machine share
// (tovra_stamp writes the same clock).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: tovra_xbench map NAME [--settle MS] [--keep] -- PROGRAM ARGS...\n"
                 "       tovra_xbench click X Y\n");
    return 2;
}

std::string textProperty(Display* dpy, Window w, Atom prop)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data)
            == Success
        && data) {
        if (format == 8)
            out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return out;
}

// The window named name: w itself or one of its descendants (a window
// manager's frame holds the client a level or two down).
Window findNamed(Display* dpy, Window w, const std::string& name, Atom netWmName, int depth = 0)
{
    if (textProperty(dpy, w, netWmName) == name || textProperty(dpy, w, XA_WM_NAME) == name)
        return w;
    if (depth >= 3)
        return None;
    Window root = None, parent = None;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i)
        found = findNamed(dpy, children[i], name, netWmName, depth + 1);
    if (children)
        XFree(children);
    return found;
}

// Processor time of all the program's threads so far, in nanoseconds.
long long cpuNs(pid_t pid)
{
    long long sum = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        FILE* f = std::fopen((dir + "/" + e->d_name + "/schedstat").c_str(), "r");
        long long ns = 0;
        if (f && std::fscanf(f, "%lld", &ns) == 1)
            sum += ns;
        if (f)
            std::fclose(f);
    }
    closedir(d);
    return sum;
}

long rssKb(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// Ignores errors about windows that vanished while they were being looked at.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

int cmdMap(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string name = argv[0];
    int settleMs = 1000;
    bool keep = false;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc)
            settleMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else
            return usage();
    }
    if (i >= argc)
        return usage();

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "tovra_xbench: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    const Window root = DefaultRootWindow(dpy);
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    // Listening on the root before the program exists: no map can be missed.
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const long long start = nowNs();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::perror(argv[i]);
        _exit(127);
    }

    const long long limit = start + 60LL * 1000000000LL;
    Window client = None;
    long long mapped = 0;
    long long mappedCpu = 0;
    while (client == None) {
        while (XPending(dpy) == 0) {
            if (nowNs() > limit) {
                std::fprintf(stderr, "tovra_xbench: no window \"%s\" mapped within 60 s\n", name.c_str());
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return 1;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                std::fprintf(stderr, "tovra_xbench: the program ended before mapping its window\n");
                return 1;
            }
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 50);
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != MapNotify)
            continue;
        const long long t = nowNs();
        Window w = findNamed(dpy, ev.xmap.window, name, netWmName);
        if (w != None) {
            client = w;
            mapped = t;
            mappedCpu = cpuNs(pid);
        }
    }
    XWindowAttributes attrs{};
    XGetWindowAttributes(dpy, client, &attrs);
    std::printf("map_ms=%.2f\ncpu_ms=%.2f\nclient=%dx%d\n", (mapped - start) / 1e6, mappedCpu / 1e6,
                attrs.width, attrs.height);
    std::fflush(stdout);

    usleep(static_cast<useconds_t>(settleMs) * 1000);
    std::printf("rss_kb=%ld\n", rssKb(pid));
    if (keep) {
        std::printf("pid=%d\n", static_cast<int>(pid));
    } else {
        kill(pid, SIGTERM);
        int status = 0;
        for (int k = 0; k < 100 && waitpid(pid, &status, WNOHANG) == 0; ++k)
            usleep(20000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    XCloseDisplay(dpy);
    return 0;
}

int cmdClick(int argc, char** argv)
{
    if (argc != 2)
        return usage();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "tovra_xbench: cannot open the display\n");
        return 1;
    }
    int evBase = 0, errBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy, &evBase, &errBase, &major, &minor)) {
        std::fprintf(stderr, "tovra_xbench: the X server has no XTEST\n");
        return 1;
    }
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), std::atoi(argv[0]), std::atoi(argv[1]), CurrentTime);
    XSync(dpy, False);
    // Let the program see the pointer arrive before the press, as a hand would.
    usleep(100000);
    const long long t = nowNs();
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    std::printf("click_ns=%lld\n", t);
    XCloseDisplay(dpy);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    if (cmd == "map")
        return cmdMap(argc - 2, argv + 2);
    if (cmd == "click")
        return cmdClick(argc - 2, argv + 2);
    return usage();
}
