// The started program of the launch benchmark: writes the monotonic clock at
// the start of main, in nanoseconds, into FILE. It uses the C library alone,
// so that little runs before main. FILE appears complete or not at all.
//
//   tovra_stamp FILE

#include <cstdio>
#include <ctime>

int main(int argc, char** argv)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (argc != 2)
        return 2;
    char tmp[4096];
    if (std::snprintf(tmp, sizeof tmp, "%s.tmp", argv[1]) >= static_cast<int>(sizeof tmp))
        return 2;
    FILE* f = std::fopen(tmp, "w");
    if (!f)
        return 1;
    std::fprintf(f, "%lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    if (std::fclose(f) != 0)
        return 1;
    return std::rename(tmp, argv[1]) == 0 ? 0 : 1;
}
