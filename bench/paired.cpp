// Times two whole commands in turn, A B A B ..., each started with
// posix_spawn and reaped, its standard output and error sent to /dev/null,
// and prints each one's median, lowest and highest wall time and the median
// of the ratio A/B pair by pair, so that a drift of the machine's speed
// touches both sides alike.  Three runs of each are made first and not
// counted.
//   paired RUNS DIR -- COMMAND A ... -- COMMAND B ...
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// One run's wall time in seconds, or a negative value if it did not start
// or did not end with status 0.
double run_once(std::vector<char*>& argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1.0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    return std::chrono::duration<double>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: paired RUNS DIR -- COMMAND A ... -- COMMAND B ...\n");
        return 64;
    }
    const int runs = std::atoi(argv[1]);
    if (runs < 1 || chdir(argv[2]) != 0) {
        std::fprintf(stderr, "paired: bad count of runs or folder\n");
        return 64;
    }
    std::vector<char*> a, b;
    int i = 4;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
    for (++i; i < argc; ++i) b.push_back(argv[i]);
    if (a.empty() || b.empty()) {
        std::fprintf(stderr, "usage: paired RUNS DIR -- COMMAND A ... -- COMMAND B ...\n");
        return 64;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    std::vector<double> ta, tb, ratio;
    for (int k = -3; k < runs; ++k) {
        const double x = run_once(a), y = run_once(b);
        if (x < 0 || y < 0) {
            std::fprintf(stderr, "paired: %s failed\n", x < 0 ? a[0] : b[0]);
            return 1;
        }
        if (k < 0) continue;
        ta.push_back(x);
        tb.push_back(y);
        ratio.push_back(x / y);
    }
    auto row = [](const char* name, const std::vector<double>& v) {
        std::printf("%-6s median %8.3f ms   lowest %8.3f ms   highest %8.3f ms\n", name,
                    median(v) * 1e3, *std::min_element(v.begin(), v.end()) * 1e3,
                    *std::max_element(v.begin(), v.end()) * 1e3);
    };
    row("A", ta);
    row("B", tb);
    std::printf("A/B    median %8.3f      lowest %8.3f      highest %8.3f   (%d pairs)\n",
                median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), runs);
    return 0;
}
