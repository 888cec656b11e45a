// Whole runs of the deck reader.  Each case copies a deck of tests/fixtures
// into a fresh folder, answers the reader's questions on the console, runs
// INPUTT as the main program does and compares root.OUT with the listing
// written next to the deck (root.OUT there, or the case's own listing when
// one deck is run both ways).  The expected listings were counted out by
// hand from the record layouts, so a change in any column shows up here.
#include "input/inputt.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zef::model::Model;
using zef::testing::contents;
using zef::testing::file_lines;
using zef::testing::fixture_path;
using zef::testing::occurrences;
using zef::testing::ScriptedZef;
using zef::testing::TempFolder;

// 07/04/89 09:05:30 UTC, the run date and time of every expected listing.
constexpr const char* kRunEpoch = "615546330";

const std::string kEsc = "\x1b[";

struct ScreenText {
    std::string text;
    int times;  // how often it must appear on the screen
};

struct Case {
    const char* id;
    const char* deck;     // the deck is <deck>.INP and the run's files <deck>.*
    const char* listing;  // expected listing <listing>.OUT
    int itype;            // 1 steady state, 2 transient
    const char* answers;  // the console input
    int ierr;
    bool plot;  // a plotting interval is given: <deck>.PLT is created
    std::vector<std::string> extra_files = {};
    std::vector<ScreenText> screen = {};
    std::function<void(const Model&)> check = nullptr;  // model contents after the read
    // A layout rule the listing depends on that a mismatch most likely
    // breaks, shown with the failure.
    const char* rule = nullptr;
};

// An echo line of one or two conductors ends with the blank of the 1X that
// opens the next group: nX writes its blanks even at the end of a record.
constexpr const char* kShortEchoLine =
    "a conductor echo line of fewer than three entries ends with one blank, "
    "the next group's 1X";

void expect_same_listing(const fs::path& expected_file, const fs::path& actual_file,
                         const char* rule) {
    const std::string why = rule != nullptr ? std::string("\n  rule: ") + rule : "";
    const auto expected = file_lines(expected_file);
    ASSERT_FALSE(expected.empty()) << expected_file;
    const auto actual = file_lines(actual_file);
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            ADD_FAILURE() << "listing differs first at line " << i + 1 << "\n  expected: ["
                          << expected[i] << "]\n  actual:   [" << actual[i] << "]" << why;
            return;
        }
    }
    if (expected.size() != actual.size())
        ADD_FAILURE() << "listing has " << actual.size() << " lines, expected " << expected.size()
                      << "; first extra line " << n + 1 << ": ["
                      << (actual.size() > n ? actual[n] : expected[n]) << "]" << why;
}

// Plates 1 and 2 on strut 3, cold wall 4; SIGMA 5.67E-8, ABSOLUTE TEMP -273.15.
void check_every_block(const Model& m) {
    const float sigma = 5.67E-8f;
    EXPECT_EQ(m.NTOT, 4);
    EXPECT_FLOAT_EQ(m.SIGMA, sigma);
    EXPECT_NEAR(m.T(1), 293.15f, 1e-3f);
    EXPECT_NEAR(m.T(4), 273.15f, 1e-3f);

    EXPECT_EQ(m.NHTR, 1);
    EXPECT_EQ(m.HTRNOD(1), 1);
    EXPECT_EQ(m.HTCTL(1), 3);
    EXPECT_NEAR(m.HTOFF(1), 288.15f, 1e-3f);
    EXPECT_FLOAT_EQ(m.HTHYS(1), 2.0f);

    // Fixed radiation conductors carry SIGMA, the second one written (4, 2).
    EXPECT_FLOAT_EQ(m.GRAD(1), 0.5f * sigma);
    EXPECT_FLOAT_EQ(m.GRAD(2), 0.2f * sigma);
    EXPECT_EQ(m.RADA(2), 2);
    EXPECT_EQ(m.RADB(2), 4);

    // VARG 1 (1, 3) takes linear place 3; VARR 2 (3, 1) radiation place 3,
    // its ends exchanged and its array number negated, SIGMA kept apart.
    EXPECT_EQ(m.NLIN, 3);
    EXPECT_EQ(m.NVARG, 1);
    EXPECT_EQ(m.VGSLOT(1), 3);
    EXPECT_EQ(m.VGARR(1), 1);
    EXPECT_EQ(m.LINA(3), 1);
    EXPECT_EQ(m.LINB(3), 3);
    EXPECT_FLOAT_EQ(m.GLIN(3), 0.5f);
    EXPECT_EQ(m.NRAD, 3);
    EXPECT_EQ(m.NVARR, 1);
    EXPECT_EQ(m.VRSLOT(1), 3);
    EXPECT_EQ(m.VRARR(1), -2);
    EXPECT_EQ(m.RADA(3), 1);
    EXPECT_EQ(m.RADB(3), 3);
    EXPECT_FLOAT_EQ(m.GRAD(3), 0.1f);
    EXPECT_FLOAT_EQ(m.VRMULT(1), 0.1f * sigma);
    EXPECT_FLOAT_EQ(m.GRSUM(3), 0.1f);
    EXPECT_EQ(m.NVARQ, 1);
    EXPECT_EQ(m.VQARR(1), 1);

    EXPECT_EQ(m.NFLOW, 1);
    EXPECT_EQ(m.FLA(1), 1);
    EXPECT_EQ(m.FLB(1), 2);
    EXPECT_EQ(m.FLC(1), 3);
    EXPECT_FLOAT_EQ(m.FLG(1), 0.1f);

    EXPECT_FLOAT_EQ(m.ARRX(1, 1), -100.0f);
    EXPECT_FLOAT_EQ(m.ARRY(2, 8), 0.9f);
    EXPECT_EQ(m.NTIMES, 3);
    EXPECT_FLOAT_EQ(m.TIMES(3), 20.0f);
    EXPECT_EQ(m.NFLUX, 1);
    EXPECT_EQ(m.FLXNOD(1), 1);
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {.id = "every block, steady state",
         .deck = "EVERY",
         .listing = "EVERY",
         .itype = 1,
         .answers = "EVERY\n",
         .ierr = 0,
         .plot = true,
         .screen = {{"Reading data file.....", 1}},
         .check =
             [](const Model& m) {
                 check_every_block(m);
                 EXPECT_EQ(m.ISOLM, 1);
                 EXPECT_EQ(m.MAXIT, 100);
                 EXPECT_FLOAT_EQ(m.SSCRIT, 0.001f);
                 EXPECT_FLOAT_EQ(m.PLTSCL, 1.0f);
                 EXPECT_FLOAT_EQ(m.FLXQ(1, 1), 5.0f);  // orbital average of 1, 3, 3 times 2
                 EXPECT_FLOAT_EQ(m.Q(1), 3.0f);        // pulsed lamp: 10 W on 3 s in 10
                 EXPECT_FLOAT_EQ(m.Q(2), 5.0f);        // 4 W constant and 1 W always on
                 EXPECT_EQ(m.NPOWER, 2);
             },
         .rule = kShortEchoLine},
        {.id = "every block, transient",
         .deck = "EVERY",
         .listing = "EVERY_TR",
         .itype = 2,
         .answers = "EVERY\n",
         .ierr = 0,
         .plot = true,
         .check =
             [](const Model& m) {
                 check_every_block(m);
                 EXPECT_EQ(m.NORBIT, 2);
                 EXPECT_FLOAT_EQ(m.RELAX, 0.25f);
                 EXPECT_FLOAT_EQ(m.FLXQ(1, 1), 2.0f);
                 EXPECT_FLOAT_EQ(m.FLXQ(1, 2), 6.0f);
                 EXPECT_FLOAT_EQ(m.FLXQ(1, 3), 6.0f);
                 EXPECT_FLOAT_EQ(m.QCON(2), 5.0f);  // the always-on power joins the constant heat
                 EXPECT_EQ(m.NPOWER, 1);
                 EXPECT_EQ(m.PWNOD(1), 1);
                 EXPECT_FLOAT_EQ(m.PWR(1), 10.0f);
                 EXPECT_FLOAT_EQ(m.PWON(1), 2.0f);
                 EXPECT_FLOAT_EQ(m.PWOFF(1), 5.0f);
                 EXPECT_FLOAT_EQ(m.PWPER(1), 10.0f);
             },
         .rule = kShortEchoLine},
        {.id = "node order and the file name dialogue",
         .deck = "CASE1",
         .listing = "CASE1",
         .itype = 1,
         .answers = "NOSUCH\nCASE1.DAT\n",
         .ierr = 0,
         .plot = false,
         .screen = {{kEsc + "05;05HEnter root-name of the INPUT file: ", 2},
                    {kEsc + "06;05HERROR --> File not found... Please re-enter", 1}},
         .check =
             [](const Model& m) {
                 EXPECT_EQ(m.NDIFF, 2);
                 EXPECT_EQ(m.NARITH, 1);
                 EXPECT_EQ(m.NBOUND, 1);
                 EXPECT_EQ(m.NACT, 3);
                 EXPECT_EQ(m.NTOT, 4);
                 const int number[] = {10, 40, 20, 30};
                 const float temp[] = {530.0f, 540.0f, 535.0f, 492.0f};
                 const float cap[] = {5.0f, 2.0f, 0.0f, 0.0f};
                 for (int i = 1; i <= 4; ++i) {
                     EXPECT_EQ(m.NODNUM(i), number[i - 1]) << "index " << i;
                     EXPECT_FLOAT_EQ(m.T(i), temp[i - 1]) << "index " << i;
                     EXPECT_FLOAT_EQ(m.CAP(i), cap[i - 1]) << "index " << i;
                 }
                 EXPECT_EQ(m.ISOLM, 2);
                 EXPECT_EQ(m.IOCONV, 1);
                 // (20, 10) and (40, 30): the smaller index first.
                 EXPECT_EQ(m.LINA(1), 1);
                 EXPECT_EQ(m.LINB(1), 3);
                 EXPECT_EQ(m.LINA(2), 2);
                 EXPECT_EQ(m.LINB(2), 4);
                 // VARR and VARG, both written (40, 10): only VARR negates its array.
                 EXPECT_EQ(m.NRAD, 1);
                 EXPECT_EQ(m.VRSLOT(1), 1);
                 EXPECT_EQ(m.RADA(1), 1);
                 EXPECT_EQ(m.RADB(1), 2);
                 EXPECT_EQ(m.VRARR(1), -1);
                 EXPECT_EQ(m.NLIN, 3);
                 EXPECT_EQ(m.VGSLOT(1), 3);
                 EXPECT_EQ(m.LINA(3), 1);
                 EXPECT_EQ(m.LINB(3), 2);
                 EXPECT_EQ(m.VGARR(1), 1);
                 EXPECT_FLOAT_EQ(m.GLSUM(2), 2.4f);
                 EXPECT_FLOAT_EQ(m.Q(2), 12.5f);
             },
         .rule = kShortEchoLine},
        {.id = "many errors, all listed",
         .deck = "ERRORS",
         .listing = "ERRORS",
         .itype = 2,
         .answers = "ERRORS\n\n",
         .ierr = 1,
         .plot = false,
         .screen = {{kEsc + "03;26H Fatal Errors in Input File", 1},
                    {kEsc + "04;26HCheck Output File for Details", 1},
                    {"Press ENTER to continue....", 1},
                    {"READ ERROR", 0}},
         .check =
             [](const Model& m) {
                 // The heater on an arithmetic node keeps its place.
                 EXPECT_EQ(m.NHTR, 2);
                 EXPECT_EQ(m.HTRNOD(2), 1);
                 // The flow between arithmetic nodes gives its place to the next.
                 EXPECT_EQ(m.NFLOW, 1);
                 EXPECT_EQ(m.FLA(1), 5);
                 EXPECT_EQ(m.FLB(1), 1);
             },
         .rule = kShortEchoLine},
        {.id = "deck ends inside the heater block",
         .deck = "READEND",
         .listing = "READEND",
         .itype = 1,
         .answers = "READEND\n\n",
         .ierr = 1,
         .plot = false,
         .screen = {{kEsc + "02;31H**** READ ERROR ****", 1},
                    {kEsc + "03;21HFortran Error While Reading Input File", 1},
                    {kEsc + "04;17HCheck For Misplaced Data or Invalid Characters", 1},
                    {"Press ENTER to continue....", 1},
                    {"Fatal Errors", 0}}},
        {.id = "conductor echo lines and comment pairs",
         .deck = "CONDECHO",
         .listing = "CONDECHO",
         .itype = 1,
         .answers = "CONDECHO\n",
         .ierr = 0,
         .plot = false,
         .screen = {{"Press ENTER", 0}},
         .check =
             [](const Model& m) {
                 EXPECT_EQ(m.NRAD, 5);
                 EXPECT_FLOAT_EQ(m.GRAD(1), 0.5f);  // SIGMA given as 0 counts as 1
                 EXPECT_EQ(m.RADA(5), 2);
                 EXPECT_EQ(m.RADB(5), 4);
                 EXPECT_EQ(m.NLIN, 3);
                 EXPECT_EQ(m.LINA(2), 3);
                 EXPECT_EQ(m.LINB(2), 4);
                 EXPECT_FLOAT_EQ(m.GLIN(2), 2.0f);
                 EXPECT_EQ(m.LINA(3), 2);
                 EXPECT_EQ(m.LINB(3), 3);
                 EXPECT_FLOAT_EQ(m.GLIN(3), 3.0f);
             },
         .rule = kShortEchoLine},
        {.id = "two louvers without variable conductors",
         .deck = "LOUVER",
         .listing = "LOUVER",
         .itype = 1,
         .answers = "LOUVER\n",
         .ierr = 0,
         .plot = false,
         .check =
             [](const Model& m) {
                 EXPECT_EQ(m.NVARG, 0);
                 EXPECT_EQ(m.NVARR, 0);
                 EXPECT_EQ(m.NVARQ, 2);
                 EXPECT_EQ(m.VQARR(2), 1);
                 EXPECT_EQ(m.NTIMES, 9);
                 EXPECT_FLOAT_EQ(m.TIMES(9), 80.0f);
                 EXPECT_EQ(m.NFLUX, 2);
                 EXPECT_EQ(m.FLXNOD(1), 1);
                 EXPECT_EQ(m.FLXNOD(2), 2);
                 EXPECT_FLOAT_EQ(m.FLXQ(1, 1), 6.75f);
                 EXPECT_FLOAT_EQ(m.FLXQ(2, 1), 2.0f);  // 5.0E-7 is a table record
                 EXPECT_FLOAT_EQ(m.Q(2), 1.0E-6f);     // 1.0E-6 is a constant one
                 EXPECT_FLOAT_EQ(m.Q(3), 7.0f);        // two records on one node add up
             }},
        {.id = "initial temperatures from a file",
         .deck = "INITT",
         .listing = "INITT",
         .itype = 1,
         .answers = "INITT\nNOFILE.TMP\nSTART.TMP\n",
         .ierr = 0,
         .plot = false,
         .extra_files = {"START.TMP"},
         .screen = {{kEsc + "05;05HEnter initial temperature FILENAME: ", 2},
                    {kEsc + "06;05HERROR --> File not found... Please re-enter", 1}},
         .check =
             [](const Model& m) {
                 // The file names 1 to 6, node 1 twice; node 7 keeps its deck value.
                 const float temp[] = {571.0f, 660.0f, 760.0f, 860.0f, 960.0f, 1060.0f, 500.0f};
                 for (int i = 1; i <= 7; ++i) EXPECT_FLOAT_EQ(m.T(i), temp[i - 1]) << "index " << i;
             }},
        {.id = "151 node records",
         .deck = "MANYNODE",
         .listing = "MANYNODE",
         .itype = 1,
         .answers = "MANYNODE\n\n",
         .ierr = 1,
         .plot = false,
         .screen = {{" Fatal Errors in Input File", 1}}},
        {.id = "isolated node",
         .deck = "ISOLATE",
         .listing = "ISOLATE",
         .itype = 1,
         .answers = "ISOLATE\n\n",
         .ierr = 1,
         .plot = false,
         .screen = {{" Fatal Errors in Input File", 1}},
         .rule = kShortEchoLine},
    };
    return all;
}

class InputtTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", kRunEpoch, 1); }
};

TEST_F(InputtTest, DecksGiveTheirListings) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.id);
        TempFolder dir("inputt");
        const std::string root = c.deck;
        dir.fixture(root + ".INP");
        for (const auto& f : c.extra_files) dir.fixture(f);
        dir.enter();

        ScriptedZef run(c.answers);
        auto& z = run.z;
        Model& m = z->m;
        m.ITYPE = c.itype;
        zef::model::number_units(m);
        try {
            zef::input::INPUTT(*z, 1.4f);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped: " << stop.what();
        }
        EXPECT_EQ(m.IERR, c.ierr);
        if (c.check && m.IERR == c.ierr) c.check(m);
        z->units.close_all();

        expect_same_listing(fixture_path(std::string(c.listing) + ".OUT"), dir / (root + ".OUT"),
                            c.rule);
        // A rejected deck leaves no result file behind (an earlier one would
        // stay as it was); a steady state never touches the plot file.
        EXPECT_EQ(fs::exists(dir / (root + ".FIN")), c.ierr == 0);
        EXPECT_EQ(fs::exists(dir / (root + ".PLT")), c.plot && c.itype == 2 && c.ierr == 0);
        for (const auto& s : c.screen)
            EXPECT_EQ(occurrences(run.screen.str(), s.text), s.times)
                << "screen text [" << s.text << "]";
    }
}

// Decks that are not decks at all: each ends in the read-error ending with
// the listing written so far kept, never a crash or a hang.
TEST_F(InputtTest, BrokenDecksEndInTheReadError) {
    std::string binary;
    for (int k = 0; k < 3000; ++k) binary += static_cast<char>((k * 37 + 11) % 256);
    const std::string every = contents(fixture_path("EVERY.INP"));
    const struct {
        const char* id;
        std::string deck;
    } broken[] = {
        {"empty", ""},
        {"title only", "A TITLE\n"},
        {"no comment terminator", "A TITLE\n COMMENT\n"},
        {"binary bytes", binary},
        {"a record of 6000 characters", "TITLE\n2222222222\n" + std::string(6000, '7') + "\n"},
        {"letters in the control block", "TITLE\n2222222222\n       ABC\n"},
        {"cut in the node block", every.substr(0, every.find("2222222222\n    1"))},
        {"cut before the last terminator", every.substr(0, every.rfind("2222222222"))},
        {"DOS end of file early",
         every.substr(0, every.size() / 2) + "\x1a" + every.substr(every.size() / 2)},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.id);
        TempFolder dir("broken");
        dir.put("BAD.INP", b.deck);
        dir.enter();
        ScriptedZef run("BAD\n\n");
        auto& z = run.z;
        z->m.ITYPE = 2;
        EXPECT_NO_THROW(zef::input::INPUTT(*z, 1.4f));
        EXPECT_EQ(z->m.IERR, 1);
        EXPECT_EQ(occurrences(run.screen.str(), "**** READ ERROR ****"), 1);
        EXPECT_FALSE(z->units.is_open(z->m.LUOUT));
        EXPECT_FALSE(z->units.is_open(z->m.LUIN));
        const auto listing = dir.lines("BAD.OUT");
        ASSERT_GE(listing.size(), 3u);
        EXPECT_EQ(listing[1], "     Zefirax - ZEF 1, Release  1.40");
        for (const auto& l : listing) EXPECT_EQ(l.find("FATAL ERROR"), std::string::npos) << l;
    }
}

}  // namespace
