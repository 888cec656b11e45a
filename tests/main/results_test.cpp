// Earlier results survive: each case puts a deck and the files of an
// earlier run in a fresh folder, runs the whole program on a scripted
// console and compares the files after the run with those before, which
// must be unchanged or replaced by a complete file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_program.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;
using zef::testing::occurrences;
using zef::testing::ScriptedProgram;
using zef::testing::TempFolder;

// A transient deck of one plate on a frame, its time constant 1000 s against
// a run of 10 s, so its final temperature stays close to where it started.
// init: the initial temperatures flag; plot: the plotting interval field.
// dtime: the time step field.
std::string plate_deck(int init, const char* plot = "       0.0",
                       const char* conductance = "       1.0", const char* dtime = "       1.0") {
    return std::string("PLATE ON A FRAME\n2222222222\n") +
           "       0.0      10.0      10.0       0.0    -273.0       0.0       0.0       0.0\n" +
           plot + "       0.0" + dtime + "    0" + (init != 0 ? "    1" : "    0") +
           "    0    0    0    0    0\n" +
           "2222222222\n"
           "    1      10.0    1000.0PLATE\n"
           "   -2      10.0       0.0FRAME\n"
           "2222222222\n2222222222\n2222222222\n"
           "    1    2" +
           conductance +
           "\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n";
}

// The capacitance of the plate typed with a letter O for a zero.
std::string typo(std::string deck) {
    const std::size_t at = deck.find("1000.0PLATE");
    return deck.replace(at, 4, "10O0");
}

class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        dir.enter();
    }

    void put(const std::string& name, const std::string& bytes) const { dir.put(name, bytes); }
    // Runs the program from the title screen on the typed lines; the stream
    // ends after them.
    int run(const std::string& typed) {
        ScriptedProgram program("\n" + typed);
        const int status = program.run();
        screen = program.screen.str();
        errors = program.err.str();
        return status;
    }
    // Every file of the folder with its bytes.
    static std::map<std::string, std::string> files() {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator("."))
            all[e.path().filename().string()] = contents(e.path());
        return all;
    }
    static std::size_t parts_left() {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string().find(".zef1-part") != std::string::npos) ++n;
        return n;
    }

    TempFolder dir{"results"};
    std::string screen, errors;
};

// Runs that fail or are rejected after an earlier good run: the earlier
// final temperatures and plot file stay byte for byte; the listing is the
// report of the failed run.
TEST_F(ResultsTest, FailedRunsKeepTheEarlierResults) {
    const struct {
        const char* id;
        std::string deck;  // the deck of the second run
        const char* typed;
        int status;
    } cases[] = {
        {"a typing error in the deck", typo(plate_deck(0, "      20.0")), "2\nPLATE\n\n", 0},
        {"a deck rejected by the reader", plate_deck(0, "      20.0", "       0.0"), "2\nPLATE\n\n",
         0},
        {"a steady state of a deck with a plotting interval", plate_deck(0, "      20.0"),
         "1\nPLATE\n\n", 0},
        {"a run that cannot go on (a negative time step)",
         plate_deck(0, "       5.0", "       1.0", "      -1.0"), "2\nPLATE\n\n", 0},
        {"the end of input at the deck name", plate_deck(0, "       5.0"), "2\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        dir.clear();
        put("PLATE.INP", plate_deck(0, "       5.0"));
        ASSERT_EQ(run("2\nPLATE\n\n"), 0) << errors;
        const std::string fin = contents("PLATE.FIN"), plt = contents("PLATE.PLT");
        ASSERT_FALSE(fin.empty());
        ASSERT_FALSE(plt.empty());

        put("PLATE.INP", c.deck);
        EXPECT_EQ(run(c.typed), c.status);
        if (std::string(c.id).find("typing") != std::string::npos)
            EXPECT_EQ(occurrences(screen, "**** READ ERROR ****"), 1);
        if (std::string(c.id).find("go on") != std::string::npos)
            EXPECT_EQ(occurrences(screen, "The solution has stopped"), 1);
        const auto after = files();
        EXPECT_EQ(after.at("PLATE.FIN"), fin);
        EXPECT_EQ(after.at("PLATE.PLT"), plt);
        EXPECT_EQ(parts_left(), 0u);
    }
}

// A transient restarted from its own final temperatures starts from them.
TEST_F(ResultsTest, RestartFromTheRunsOwnFinalTemperatures) {
    put("PLATE.INP", plate_deck(1));
    put("PLATE.FIN", "    1    50.000    2    10.000\n");
    ASSERT_EQ(run("2\nPLATE\nPLATE.FIN\n\n"), 0) << errors;
    const std::string listing = contents("PLATE.OUT");
    EXPECT_EQ(occurrences(listing, "LOADED FROM PLATE.FIN"), 1);
    // 10 s of a 1000 s time constant from 50 toward 10: a little below 50.
    const std::string fin = contents("PLATE.FIN");
    ASSERT_GE(fin.size(), 15u);
    const float plate = std::stof(fin.substr(5, 10));
    EXPECT_LT(plate, 50.0f);
    EXPECT_GT(plate, 49.0f);
}

// The run's own listing as its initial temperatures file is refused and
// asked again; the answer after it is used.
TEST_F(ResultsTest, ListingRefusedAsInitialTemperatures) {
    put("PLATE.INP", plate_deck(1));
    put("START.FIN", "    1    50.000\n");
    ASSERT_EQ(run("2\nPLATE\nplate.out\nSTART.FIN\n\n"), 0) << errors;
    EXPECT_EQ(
        occurrences(screen, "ERROR --> plate.out is the listing of this run... Please re-enter"),
        1);
    EXPECT_EQ(occurrences(contents("PLATE.OUT"), "LOADED FROM START.FIN"), 1);
}

// A result file that another program is writing (it holds the lock) is
// left alone: the user is told which file and asked for another deck.
TEST_F(ResultsTest, LockedResultFileAsksForAnotherDeck) {
    for (const char* held : {"PLATE.OUT", "PLATE.FIN", "PLATE.PLT"}) {
        SCOPED_TRACE(held);
        dir.clear();
        put("PLATE.INP", plate_deck(0, "       5.0"));
        put("OTHER.INP", plate_deck(0, "       5.0"));
        put(held, "BEING WRITTEN\n");
        const int fd = ::open(held, O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(run("2\nPLATE\nOTHER\n\n"), 0) << errors;
        ::close(fd);
        EXPECT_EQ(occurrences(screen, std::string("ERROR --> ") + held +
                                          " is in use by another program (entry 2)..."),
                  1);
        EXPECT_EQ(contents(held), "BEING WRITTEN\n");
        EXPECT_FALSE(contents("OTHER.FIN").empty());
        for (const char* ext : {".OUT", ".FIN", ".PLT"})
            if (std::string("PLATE") + ext != held)
                EXPECT_FALSE(fs::exists(std::string("PLATE") + ext)) << ext;
        EXPECT_EQ(parts_left(), 0u);
    }
}

// A record longer than 64 KiB is a read error of that record, read in
// bounded memory, also from a file that never ends a line.
TEST_F(ResultsTest, OverlongRecordIsAReadError) {
    for (const char* kind : {"long record", "no line end"}) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "long record")
            put("LONG.INP", "TITLE\n" + std::string(70000, 'x') + "\n2222222222\n");
        else
            fs::create_symlink("/dev/zero", "LONG.INP");
        EXPECT_EQ(run("1\nLONG\n\n"), 0) << errors;
        EXPECT_EQ(occurrences(screen, "**** READ ERROR ****"), 1);
        EXPECT_FALSE(fs::exists("LONG.FIN"));
        fs::remove("LONG.INP");
    }
}

// A file size limit stops the run like a full disk: the message names the
// failure and the file, status 2, and the earlier final temperatures stay.
TEST_F(ResultsTest, FileSizeLimitIsAWriteFailure) {
    dir.fixture("TRHTR.INP");
    put("TRHTR.FIN", "EARLIER\n");
    const std::string zef = std::string(ZEF_BINARY_DIR) + "/src/zef1";
    put("limited.sh",
        "ulimit -f 1\nprintf '\\n2\\nTRHTR\\n\\n\\n\\n' | \"$1\" >/dev/null 2>errors\necho $? "
        ">status\n");
    ASSERT_EQ(std::system(("bash limited.sh '" + zef + "'").c_str()), 0);
    EXPECT_EQ(contents("status"), "2\n");
    EXPECT_EQ(contents("errors"),
              "zef1: write failed (File too large) on unit 2, file TRHTR.OUT\n");
    EXPECT_EQ(contents("TRHTR.FIN"), "EARLIER\n");
    EXPECT_EQ(parts_left(), 0u);
}

}  // namespace

namespace {

// The column file of entry 6 held by another program: the message, the
// question again, and the held file untouched.
TEST_F(ResultsTest, LockedColumnFileIsAskedAgain) {
    dir.fixture("LR30.PLT");
    put("HELD.PRN", "BEING WRITTEN\n");
    const int fd = ::open("HELD.PRN", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(run("6\nLR30\nHELD\n"), zef::fortio::kStopEndOfInput);
    ::close(fd);
    EXPECT_EQ(occurrences(screen, "ERROR --> File in use by another program... Please re-enter"),
              1);
    EXPECT_EQ(contents("HELD.PRN"), "BEING WRITTEN\n");
    EXPECT_EQ(parts_left(), 0u);
}

}  // namespace
