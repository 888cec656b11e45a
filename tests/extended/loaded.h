// A deck read by the deck reader into a fresh program context, in a
// temporary folder of its own, for the extended solvers' checks: the
// model then holds what the reader built (absolute temperatures,
// radiation conductances times SIGMA).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/inputt.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace extended_test {

namespace fs = std::filesystem;

class Loaded {
public:
    explicit Loaded(const std::string& deck, int itype = 1, bool large = false) {
        dir_.put("CHECK.INP", deck);
        dir_.enter();
        z->m.ITYPE = itype;
        if (large) zef::model::set_limits(z->m, zef::model::kLargeLimits);
        try {
            zef::input::INPUTT(*z, 1.4f);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped reading: " << stop.what();
        }
        if (z->m.IERR != 0) ADD_FAILURE() << "deck rejected:\n" << file("CHECK.OUT");
    }
    ~Loaded() { z->units.close_all(); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    std::string file(const std::string& name) const { return dir_.read(name); }
    // The node index of node number n, 0 when there is none.
    int index(int n) const {
        for (int i = 1; i <= z->m.NTOT; ++i)
            if (z->m.NODNUM(i) == n) return i;
        return 0;
    }

private:
    zef::testing::TempFolder dir_{"extended"};
    zef::testing::ScriptedZef scripted_{"CHECK\n" + std::string(40, '\n')};

public:
    std::unique_ptr<zef::Zef>& z = scripted_.z;
};

// zef1 run with args in folder d: its status, standard output and error.
struct Outcome {
    int status = -1;
    std::string out, err;
};
inline Outcome run_zef(const fs::path& d, const std::string& args) {
    const std::string cmd = "cd '" + d.string() + "' && timeout 60 '" ZEF_BINARY_DIR "/src/zef1' " +
                            args + " >out.txt 2>err.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = zef::testing::contents(d / "out.txt");
    r.err = zef::testing::contents(d / "err.txt");
    return r;
}

// A deck of tests/fixtures or of examples.
inline std::string fixture(const std::string& name) {
    for (const char* d : {"tests/fixtures/", "examples/"}) {
        const fs::path p = fs::path(ZEF_SOURCE_DIR) / d / name;
        if (fs::exists(p)) return zef::testing::contents(p);
    }
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

// The louver of the issue: a panel with 186.2 W radiating to deep space
// through a louver whose effective emittance climbs from 0.1 to 0.8
// between -20 and 50 C.  The classic iteration does not settle on it.
inline const char* const kLouverDeck =
    "LOUVER PANEL TO DEEP SPACE\n"
    " A louver whose effective emittance climbs from 0.1 to 0.8 between -20 and 50 C.\n"
    "2222222222\n"
    "       0.0       0.0       0.0   5.67E-8   -273.15       0.0     0.001       0.0\n"
    "       0.0       0.0       0.0    1    0    0    0    0    0  100\n"
    "2222222222\n"
    "    1      20.0       0.0PANEL\n"
    "   -2    -270.0       0.0SPACE\n"
    "2222222222\n"
    "2222222222\n"
    "2222222222\n"
    "2222222222\n"
    "2222222222\n"
    " VARR    1    1    2       1.0                    LOUVER\n"
    "2222222222\n"
    "    1\n"
    "LOUVER EFFECTIVE EMITTANCE\n"
    "     -20.0     -10.0       0.0      10.0      20.0      30.0      40.0      50.0\n"
    "       0.1       0.2       0.3       0.4       0.5       0.6       0.7       0.8\n"
    "2222222222\n"
    "2222222222\n"
    "    1       1.0     186.2CONSTANT\n"
    "2222222222\n"
    "2222222222\n";

}  // namespace extended_test
