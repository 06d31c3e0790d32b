// The floor of the launch benchmark: the least a program with a window on
// the X server must do to start a program on a click. A bare Xlib window,
// 120 x 120, titled "Floor"; each release of button 1 in it forks and execs
// PROGRAM ARGS... as they are. Ended children are reaped by the kernel
// (SIGCHLD ignored here, its default restored in the child).
//
//   floor_launch PROGRAM ARGS...

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_launch PROGRAM ARGS...\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "floor_launch: cannot open the display\n");
        return 1;
    }
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    std::signal(SIGCHLD, SIG_IGN);

    const int screen = DefaultScreen(dpy);
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 40, 300, 120, 120, 0,
                                   BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PSize;
    hints.x = 40;
    hints.y = 300;
    hints.width = hints.height = 120;
    XSetWMNormalHints(dpy, w, &hints);
    XStoreName(dpy, w, "Floor");
    XSelectInput(dpy, w, ButtonReleaseMask);
    XMapWindow(dpy, w);
    XFlush(dpy);

    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type != ButtonRelease || ev.xbutton.button != Button1)
            continue;
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGCHLD, SIG_DFL);
            execv(argv[1], argv + 1);
            _exit(127);
        }
    }
}
