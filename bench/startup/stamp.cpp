// The started program of the launch benchmark: writes the monotonic clock at
// the start of main, in nanoseconds, into FILE. It links nothing beyond the
// C library, so little runs before main. FILE appears complete or not at all.
//
//   tovra_stamp FILE

#include <cstdio>
#include <ctime>
#include <string>

int main(int argc, char** argv)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (argc != 2)
        return 2;
    const std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    if (std::fclose(f) != 0)
        return 1;
    return std::rename(tmp.c_str(), argv[1]) == 0 ? 0 : 1;
}
