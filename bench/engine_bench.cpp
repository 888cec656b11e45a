// The engine against whole zef1 processes, side by side in one run:
//   1. a steady state of the 140-node network (400 linear and 400 radiation
//      conductors, banded): solved in process without files (the deck read
//      once, and read each time) against the whole zef1 steady process,
//      classic and Newton, in turn, RUNS times each.  The solve in turn
//      comes after the process has run and the program has waited for it,
//      so it starts on a processor that has been idle and caches that hold
//      the other program's data; the solves back to back (BATCH after each
//      process, the median of each batch) are those of a study or fit that
//      solves a deck over and over;
//   2. CASES steady cases of a 50-node template (the first load varied):
//      made and solved in process by THREADS threads, no files, against zef1
//      sweep with a process a case (--processes, --nodes 1-5), in turn, five
//      rounds, as bench/python_threads.py times the Python package.  The
//      sweep writes and syncs every case's files, so its time depends on
//      the folder's file system: it runs in a folder under PARENT (default
//      /tmp, as the Python figure's) and, where there is one, under
//      /dev/shm (memory), each round's three runs in turn.
// Medians are printed, and for 2 the median of each round's ratio.  The
// files of the processes go to a new folder under PARENT.
//   engine_bench ZEF1 [RUNS [CASES [THREADS [PARENT]]]]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "netdeck.h"
#include "zef1/engine.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A whole process in folder, its output dropped; its time in seconds.
double process(const fs::path& folder, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const auto t = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    const double s = seconds_since(t);
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(raw) || (WEXITSTATUS(raw) != 0 && WEXITSTATUS(raw) != 6)) {
        std::cerr << args[1] << " ended with status " << raw << '\n';
        std::exit(1);
    }
    return s;
}

void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

void figure(const char* what, double engine, double whole) {
    std::printf("  %-44s %10.3f ms  %10.3f ms  %6.1fx\n", what, engine * 1e3, whole * 1e3,
                whole / engine);
}

// The sweep of cases.csv over NET.TPL in folder, a process a case; its
// time in seconds.
double sweep_in(const std::string& zef, const fs::path& folder) {
    fs::remove_all(folder / "study");
    const double s = process(folder, {zef, "-q", "sweep", "NET.TPL", "cases.csv", "--nodes", "1-5",
                                      "-o", "study", "--processes", "--steady"});
    fs::remove_all(folder / "study");
    return s;
}

// Figure 2: the cases made from the template and solved in threads,
// against the sweep on each file system.
void cases_against_sweep(const std::string& zef, const std::string& dir, int cases, int threads) {
    zef::bench::NetworkShape small;
    small.nodes = 50;
    small.linear = small.radiation = 300;
    std::string tpl = zef::bench::network_deck(small);
    const std::size_t at = tpl.find("       2.5LOAD");
    tpl.replace(at, 10, "       {Q}");
    std::string csv = "Q\n";
    std::vector<double> values;
    for (int k = 1; k <= cases; ++k) {
        char v[32];
        std::snprintf(v, sizeof v, "%d.%02d", k / 100, k % 100);
        csv += std::string(v) + "\n";
        values.push_back(std::atof(v));
    }
    std::vector<fs::path> folders{dir};
    std::string shm = "/dev/shm/zef-engine-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(shm.data()) != nullptr) folders.push_back(shm);
    for (const fs::path& f : folders) {
        write(f / "NET.TPL", tpl);
        write(f / "cases.csv", csv);
    }
    const zef1::Template t = zef1::Template::from_text(tpl, "NET");
    constexpr int kRounds = 5;
    std::vector<double> in_process;
    std::vector<std::vector<double>> sweep(folders.size()), ratio(folders.size());
    for (int r = 0; r < kRounds; ++r) {
        std::vector<double> hottest(values.size());
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        auto start = Clock::now();
        std::vector<std::thread> pool;
        for (int j = 0; j < threads; ++j)
            pool.emplace_back([&] {
                for (std::size_t k; (k = next++) < values.size();) {
                    const zef1::Result res = t.deck({{"Q", values[k]}}).steady();
                    if (res.status != zef1::Status::Converged) failed = true;
                    hottest[k] =
                        *std::max_element(res.temperatures.begin(), res.temperatures.end());
                }
            });
        for (std::thread& th : pool) th.join();
        in_process.push_back(seconds_since(start));
        if (failed) {
            std::cerr << "a case did not converge\n";
            std::exit(1);
        }
        for (std::size_t f = 0; f < folders.size(); ++f) {
            sweep[f].push_back(sweep_in(zef, folders[f]));
            ratio[f].push_back(sweep[f].back() / in_process.back());
        }
    }
    std::cout << "2. " << cases << " steady cases of a 50-node template (medians of " << kRounds
              << " rounds)\n"
              << "  in process, " << threads << " threads, no files: " << median(in_process) * 1e3
              << " ms\n";
    for (std::size_t f = 0; f < folders.size(); ++f)
        std::printf("  zef1 sweep --processes in %-28s %10.3f ms  %6.1fx (paired %.1fx)\n",
                    folders[f].parent_path().c_str(), median(sweep[f]) * 1e3,
                    median(sweep[f]) / median(in_process), median(ratio[f]));
    if (folders.size() > 1) fs::remove_all(folders[1]);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: engine_bench ZEF1 [RUNS [CASES [THREADS [PARENT]]]]\n";
        return 64;
    }
    const std::string zef = fs::absolute(argv[1]).string();
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    const int cases = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 8;
    std::string dir = (fs::path(argc > 5 ? argv[5] : "/tmp") / "zef-engine-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return 1;

    zef::bench::NetworkShape net;
    net.nodes = 140;
    net.linear = net.radiation = 400;
    const std::string text = zef::bench::network_deck(net);
    write(fs::path(dir) / "NET.INP", text);

    std::cout << "1. steady state, 140 nodes, 800 conductors (medians of " << runs << ")\n"
              << "  " << std::string(44, ' ') << "   in process  zef1 process   ratio\n";
    for (const bool newton : {false, true}) {
        const zef1::Deck deck = zef1::Deck::from_text(text, "NET");
        zef1::SteadyOptions o;
        o.newton = newton;
        std::vector<double> solve, read_solve, whole, batch_median;
        std::vector<std::string> args{zef, "-q", "steady", "NET.INP"};
        if (newton) args.insert(args.end(), {"--solver", "newton"});
        for (int r = 0; r < runs; ++r) {
            // Each solve in turn right after a process, as before the
            // batch was added; the batch after the solves in turn.
            whole.push_back(process(dir, args));
            auto t = Clock::now();
            const zef1::Result res = deck.steady(o);
            solve.push_back(seconds_since(t));
            t = Clock::now();
            const zef1::Result again = zef1::Deck::from_text(text, "NET").steady(o);
            read_solve.push_back(seconds_since(t));
            if (res.temperatures != again.temperatures) return 1;
            constexpr int kBatch = 9;
            std::vector<double> batch;
            for (int b = 0; b < kBatch; ++b) {
                t = Clock::now();
                const zef1::Result next = deck.steady(o);
                batch.push_back(seconds_since(t));
                if (next.temperatures != res.temperatures) return 1;
            }
            batch_median.push_back(median(batch));
        }
        const std::string kind = newton ? "Newton" : "classic";
        figure((kind + ", solve of a deck read, in turn").c_str(), median(solve), median(whole));
        figure((kind + ", solve of a deck read, back to back").c_str(), median(batch_median),
               median(whole));
        figure((kind + ", read and solve, in turn").c_str(), median(read_solve), median(whole));
    }

    cases_against_sweep(zef, dir, cases, threads);
    fs::remove_all(dir);
    return 0;
}
