// A local-socket peer for the guard's tests, playing another program of the
// machine. A PATH that starts with "@" names an abstract socket.
//   sockpeer send PATH          connects, sends "show\n"; 1 if it cannot connect
//   sockpeer hold PATH SECONDS  for SECONDS opens connections that send
//                               nothing and keeps them, one after another;
//                               prints "connected" after the first
//   sockpeer squat PATH         binds PATH and takes connections that it
//                               never answers, until killed
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

socklen_t address(const std::string& Path, sockaddr_un& Addr)
{
    Addr = {};
    Addr.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Addr.sun_path) {
        std::fprintf(stderr, "sockpeer: path too long\n");
        std::exit(2);
    }
    std::memcpy(Addr.sun_path, Path.data(), Path.size());
    if (Path[0] == '@')
        Addr.sun_path[0] = '\0';
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + Path.size() + (Path[0] == '@' ? 0 : 1));
}

int connectTo(const std::string& Path)
{
    sockaddr_un addr;
    const socklen_t len = address(Path, addr);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1], path = argv[2];
    if (mode == "send") {
        const int s = connectTo(path);
        if (s < 0) {
            std::perror("sockpeer: connect");
            return 1;
        }
        return ::send(s, "show\n", 5, MSG_NOSIGNAL) == 5 ? 0 : 1;
    }
    if (mode == "hold" && argc == 4) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
        std::vector<int> held;
        while (std::chrono::steady_clock::now() < end) {
            const int s = connectTo(path);
            if (s >= 0) {
                if (held.empty()) {
                    std::printf("connected\n");
                    std::fflush(stdout);
                }
                held.push_back(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return held.empty() ? 1 : 0;
    }
    if (mode == "squat") {
        sockaddr_un addr;
        const socklen_t len = address(path, addr);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(s, 64) != 0) {
            std::perror("sockpeer: bind");
            return 1;
        }
        std::printf("bound\n");
        std::fflush(stdout);
        for (;;) {
            const int c = ::accept(s, nullptr, nullptr);
            char buf[64];
            if (c >= 0 && ::recv(c, buf, sizeof buf, 0) >= 0)
                ::close(c);
        }
    }
    return 2;
}
