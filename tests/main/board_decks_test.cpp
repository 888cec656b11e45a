// Board decks through the whole analysis: a grid of board descriptions is
// written by the board's deck writer, read back by the deck reader and
// solved by the steady-state solver; one of them must give back through
// the case and air nodes the power put in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/example_board.h"
#include "input/inputt.h"
#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zef::board::Board;
using zef::testing::example_board;
using zef::testing::ScriptedZef;
using zef::testing::TempFolder;

constexpr int kDeckUnit = 3;

// n components on the cells in row-major order, wrapping round the grid;
// radiation, convection and area as the questionnaire would allow them.
void add_components(Board& b, int n, bool two_sides) {
    b.NCOMP = n;
    const int cells = b.NX * b.NY;
    for (int k = 1; k <= n; ++k) {
        const int c = (k - 1) % cells;
        b.BRDNOD(k) = 10 * (c / b.NX + 1) + c % b.NX + 1;
        // A second component on a cell takes a number of its own.
        b.PTNOD(k) = k <= cells ? b.BRDNOD(k) + 200 : 400 + k;
        b.PTSIDE(k) = two_sides && k % 2 == 0 ? 2 : 1;
        const bool side2 = b.PTSIDE(k) == 2;
        b.PTCONV(k) = b.CONVYN == "Y" && (side2 ? b.HCONV2 : b.HCONV1) > 0 ? 1 : 0;
        b.PTRAD(k) = b.RADYN == "Y" && k % 3 != 0 ? 1 : 0;
        b.PTAREA(k) =
            b.PTCONV(k) + b.PTRAD(k) > 0 ? 0.5f + 0.25f * static_cast<float>(k % 4) : 0.0f;
        b.PTCOND(k) = 0.05f * static_cast<float>(1 + k % 5);
        b.PTPOW(k) = 0.1f * static_cast<float>(k);
    }
}

void radiation(Board& b, int irad2) {
    b.RADYN = "Y";
    b.IRAD1 = 1;
    b.IRAD2 = irad2;
    b.EEFF1 = 0.8f;
    b.EEFF2 = irad2 == 3 ? 0.0f : 0.6f;
}

void convection(Board& b, int iconv1, int iconv2) {
    b.CONVYN = "Y";
    b.ICONV1 = iconv1;
    b.ICONV2 = iconv2;
    b.HCONV1 = 0.0008f;
    b.HCONV2 = iconv2 == 3 ? 0.0f : 0.0025f;
    if (iconv1 == 2 || iconv2 == 2) b.INLTYN = "Y";
    b.TINLET = 25.0f;
}

void copper(Board& b) {
    b.METAL = "copper";
    b.MFRAC = 0.4f;
    b.MTHK = 0.0035f;
    b.RHOMTL = 8.944f;
    b.CPMTL = 0.4184f;
    b.KMTL = 3.909f;
}

struct DeckCase {
    const char* id;
    std::function<void(Board&)> build;
    // Without radiation and convection the board has no path to the case:
    // the deck reads, the solver refuses it.
    bool solves = true;
};

const std::vector<DeckCase>& deck_cases() {
    static const std::vector<DeckCase> all = {
        {"example board", [](Board&) {}, false},
        {"no power at all, free air on side 1",
         [](Board& b) {
             b.PBOARD = 0.0f;
             convection(b, 1, 3);
         }},
        {"copper, 9 x 9, both sides to the case, 50 components, offset 100",
         [](Board& b) {
             copper(b);
             b.NX = b.NY = 9;
             b.NOFF = 100;
             radiation(b, 1);
             add_components(b, 50, true);
         }},
        {"side 2 to the secondary node, free air on both sides",
         [](Board& b) {
             radiation(b, 2);
             convection(b, 1, 1);
             b.TSEC = 60.0f;
             add_components(b, 4, true);
         }},
        {"forced air on both sides, side 2 does not radiate, offset 100",
         [](Board& b) {
             radiation(b, 3);
             convection(b, 2, 2);
             b.NOFF = 100;
             add_components(b, 3, true);
         }},
        {"free air on side 1 only, no radiation, a component of power 0",
         [](Board& b) {
             convection(b, 1, 3);
             add_components(b, 2, false);
             b.PTPOW(2) = 0.0f;
         }},
        {"side 2 to the case and its own computed air, side 1 forced",
         [](Board& b) {
             copper(b);
             radiation(b, 1);
             convection(b, 2, 1);
             b.TSEC = 45.0f;
             add_components(b, 6, true);
         }},
        {"side 2 to the case without node 2, one side-2 component",
         [](Board& b) {
             radiation(b, 1);
             add_components(b, 1, true);
             b.PTSIDE(1) = 2;
         }},
        {"a uniform power and a component power too small for F10.4",
         [](Board& b) {
             b.NX = b.NY = 9;
             convection(b, 1, 3);
             b.PBOARD = 0.001f;
             add_components(b, 1, false);
             b.PTPOW(1) = 0.00002f;
         }},
    };
    return all;
}

class BoardDeckRun : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "615546330", 1); }
};

// Writes the deck of b as root.INP in dir, reads it with the deck reader and
// solves it; ok when the deck read without an error and the solver solved it
// (or refused it, when it is not to solve).  Returns the context for a look
// at the model.
std::unique_ptr<ScriptedZef> run(const Board& b, const TempFolder& dir, bool& ok,
                                 bool solves = true) {
    auto session = std::make_unique<ScriptedZef>((dir / "BRD").string() + "\n\n");
    auto& z = session->z;
    EXPECT_EQ(z->units.open(kDeckUnit, (dir / "BRD.INP").string(), zef::fortio::Status::Replace),
              0);
    zef::board::write_deck(*z, b, kDeckUnit);
    z->units.close(kDeckUnit);

    auto& m = z->m;
    m.ITYPE = 1;
    zef::model::number_units(m);
    try {
        zef::input::INPUTT(*z, 1.4f);
        EXPECT_EQ(m.IERR, 0);
        ok = m.IERR == 0 && zef::solver::SSCALC(*z) == solves;
        EXPECT_TRUE(ok);
    } catch (const zef::fortio::ProgramStop& stop) {
        ADD_FAILURE() << "the program stopped: " << stop.what();
    }
    return session;
}

TEST_F(BoardDeckRun, EveryDeckReadsAndSolves) {
    for (const DeckCase& c : deck_cases()) {
        SCOPED_TRACE(c.id);
        Board b = example_board();
        c.build(b);
        const TempFolder dir("board");
        bool ok = false;
        const auto session = run(b, dir, ok, c.solves);
        session->z->units.close_all();
        // The listing's messages say what the reader or the solver found.
        if (!ok)
            for (const auto& l : dir.lines("BRD.OUT"))
                if (l.find("*** ERROR") != std::string::npos ||
                    l.find("STOPPED") != std::string::npos)
                    ADD_FAILURE() << l;
    }
}

// Copper, radiation on both sides to the case and the secondary node, free
// air on both sides, components on both sides: at the steady state the
// heat that leaves through the boundary nodes (case, secondary, inlet) is
// the power put in.
TEST_F(BoardDeckRun, PowerInLeavesThroughTheBoundaryNodes) {
    Board b = example_board();
    copper(b);
    radiation(b, 2);
    convection(b, 1, 1);
    b.TSEC = 30.0f;
    b.NX = 4;
    b.NY = 3;
    b.PBOARD = 3.0f;
    add_components(b, 5, true);
    float power = b.PBOARD;
    for (int k = 1; k <= b.NCOMP; ++k) power += b.PTPOW(k);

    const TempFolder dir("board");
    bool ok = false;
    const auto session = run(b, dir, ok);
    auto& z = session->z;
    ASSERT_TRUE(ok);
    auto& m = z->m;
    float out = 0.0f;
    float gsum = 0.0f;  // conductance onto the boundary nodes
    for (int i = m.NACT + 1; i <= m.NTOT; ++i) {
        float q = 0.0f;
        zef::solver::HETBAL(*z, i, q, m.TABS);
        out += q;
    }
    for (int k = 1; k <= m.NLIN; ++k)
        if (m.LINA(k) > m.NACT || m.LINB(k) > m.NACT) gsum += m.GLIN(k);
    // Temperatures settle to within the criterion (0.01 C); the heat left
    // over is at most that change across the conductors to the boundaries,
    // radiation counted as linear at the board's temperatures.
    const float tol = 0.01f * (gsum + 1.0f);
    EXPECT_NEAR(out, power, tol);
    z->units.close_all();
}

}  // namespace
