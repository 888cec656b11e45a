// A model read by the deck reader from a generated network deck, for the
// solver benchmarks: its result files go to /dev/null, and the model as
// read is kept so that every timed run starts from it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "input/inputt.h"
#include "netdeck.h"

namespace zef::bench {

struct Loaded {
    std::istringstream in;
    std::ostringstream screen, err;
    std::unique_ptr<Zef> z;
    std::unique_ptr<model::Model> start;

    // itype 1 reads the deck for a steady-state run, 2 for a transient one.
    Loaded(const NetworkShape& shape, int itype) {
        namespace fs = std::filesystem;
        char tmpl[] = "/tmp/zef-bench-XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        std::ofstream(dir / "NET.INP") << network_deck(shape);
        in.str((dir / "NET").string() + "\n\n");
        z = std::make_unique<Zef>(in, screen, err);
        model::Model& m = z->m;
        m.ITYPE = itype;
        m.LUCON = 0;
        m.LUIN = 6;
        m.LUOUT = 2;
        m.LUFIN = 8;
        m.LUPLT = 3;
        m.LUINIT = 7;
        input::INPUTT(*z, 1.4f);
        if (m.IERR != 0) std::abort();
        fs::remove_all(dir);
        z->units.open(m.LUOUT, "/dev/null", fortio::Status::Replace);
        z->units.open(m.LUFIN, "/dev/null", fortio::Status::Replace);
        start = std::make_unique<model::Model>(m);
    }
    void restore() {
        z->m = *start;
        screen.str("");
    }
};

}  // namespace zef::bench
