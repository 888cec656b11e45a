// A model read by the deck reader from a generated network deck, for the
// solver benchmarks: its result files go to its own folder (in memory where
// the system has /dev/shm), and the model as read is kept so that every
// timed run starts from it.  The deck's folder lives as long as the model:
// the files the reader opened are committed there when their units are
// replaced.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "input/inputt.h"
#include "netdeck.h"
#include "solver/simd.h"

namespace zef::bench {

// The vector target the solvers run on (the widest the processor has, or
// the one ZEF_SIMD names), in the context lines of every solver benchmark.
inline const bool kTargetShown = [] {
    benchmark::AddCustomContext("simd", solver::simd::name(solver::simd::chosen()));
    return true;
}();

struct Loaded {
    std::istringstream in;
    std::ostringstream screen, err;
    std::unique_ptr<Zef> z;
    std::unique_ptr<model::Model> start;
    std::filesystem::path dir;

    // itype 1 reads the deck for a steady-state run, 2 for a transient one.
    Loaded(const NetworkShape& shape, int itype)
        : Loaded(network_deck(shape), itype, model::kClassicLimits) {}
    // A deck's text, read with the limits given in force.
    Loaded(const std::string& deck, int itype, const model::Limits& limits) {
        namespace fs = std::filesystem;
        // A folder in memory where the system has one: the timed runs
        // write their files there, so they time the program and not the
        // disk (the build before the vector kernels wrote to /dev/null).
        std::string tmpl =
            fs::is_directory("/dev/shm") ? "/dev/shm/zef-bench-XXXXXX" : "/tmp/zef-bench-XXXXXX";
        dir = mkdtemp(tmpl.data());
        std::ofstream(dir / "NET.INP") << deck;
        in.str((dir / "NET").string() + "\n\n");
        z = std::make_unique<Zef>(in, screen, err);
        model::Model& m = z->m;
        m.ITYPE = itype;
        model::number_units(m);
        model::set_limits(m, limits);
        input::INPUTT(*z, 1.4f);
        model::reserve_for_model(m);
        if (m.IERR != 0) std::abort();
        rewind_files();
        start = std::make_unique<model::Model>(m);
    }
    // The listing and the final temperatures anew, empty: the timed runs
    // append to them.  Files of our own, as every unit takes a lock on its
    // file (one on /dev/null would meet any other program's).
    void rewind_files() {
        model::Model& m = z->m;
        z->units.open(m.LUOUT, (dir / "NET.OUT").string(), fortio::Status::Replace,
                      fortio::Writing::InPlace);
        z->units.open(m.LUFIN, (dir / "NET.FIN").string(), fortio::Status::Replace,
                      fortio::Writing::InPlace);
    }
    ~Loaded() {
        z.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    void restore() {
        z->m = *start;
        screen.str("");
    }
};

}  // namespace zef::bench
