// Whole sessions of the steady state file comparator.  Each case copies
// final temperatures files of tests/fixtures into a fresh folder, answers
// the dialogue on the console and compares the report with an expected
// CMP*.RPT laid out from the report's record layouts, line by line.  The
// .FIN files were written by the final temperatures writer, CMPN151.FIN (one
// node more than a model holds) with its record format directly, and the
// malformed ones were typed in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "post/post.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;

using zef::testing::file_lines;
using zef::testing::fixture_path;
using zef::testing::occurrences;
const std::string kEsc = "\x1b[";

constexpr int kReportUnit = 7;
constexpr int kFinUnit = 2;

// Text shown at a screen position ("22;05"), and how often.
struct ScreenText {
    std::string at;
    std::string text;
    int times;
};

void expect_same_report(const fs::path& expected_file, const fs::path& actual_file) {
    const auto expected = file_lines(expected_file);
    ASSERT_FALSE(expected.empty()) << expected_file;
    const auto actual = file_lines(actual_file);
    const std::size_t n = std::min(expected.size(), actual.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (expected[i] != actual[i]) {
            ADD_FAILURE() << "report differs first at line " << i + 1 << "\n  expected: ["
                          << expected[i] << "]\n  actual:   [" << actual[i] << "]";
            return;
        }
    }
    if (expected.size() != actual.size())
        ADD_FAILURE() << "report has " << actual.size() << " lines, expected " << expected.size()
                      << "; first extra line " << n + 1 << ": ["
                      << (actual.size() > n ? actual[n] : expected[n]) << "]";
}

std::string ranges_one_node_each(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) s += std::to_string(k) + "," + std::to_string(k) + "\n";
    return s;
}

struct Session {
    std::string screen;
    bool stopped = false;  // the program stopped (end of console input)
    bool units_closed = false;
};

class ZefcompTest : public ::testing::Test {
protected:
    void SetUp() override { dir_.enter(); }

    // A fresh folder holding the files (and subfolders), then one whole run
    // of the entry.
    Session run(const std::vector<std::string>& files, const std::string& answers,
                const std::vector<std::string>& folders = {}) {
        dir_.clear();
        for (const auto& f : files) dir_.fixture(f);
        for (const auto& f : folders) fs::create_directory(dir_ / f);
        if (!earlier_report_.empty()) std::ofstream(dir_ / "OUT.RPT") << earlier_report_;
        zef::testing::ScriptedZef session(answers);
        auto& z = session.z;
        Session s;
        try {
            zef::post::ZEFCOMP(*z);
        } catch (const zef::fortio::ProgramStop& stop) {
            s.stopped = true;
            EXPECT_EQ(stop.status(), zef::fortio::kStopEndOfInput) << stop.what();
        }
        s.units_closed = !z->units.is_open(kReportUnit) && !z->units.is_open(kFinUnit);
        z->units.close_all();
        s.screen = session.screen.str();
        return s;
    }

    // A report of an earlier run, written before each run when not empty.
    std::string earlier_report_;

    void expect_screen(const Session& s, const std::vector<ScreenText>& texts) {
        for (const auto& t : texts)
            EXPECT_EQ(occurrences(s.screen, kEsc + t.at + "H" + t.text), t.times)
                << "[" << t.text << "] at " << t.at;
    }

    zef::testing::TempFolder dir_{"zefcomp"};
};

// Answers: report name, conversion, number of files, the files, the ranges,
// the blank that ends them, RETURN at the closing prompt.
TEST_F(ZefcompTest, ReportsFollowTheirLayouts) {
    const struct {
        const char* id;
        std::vector<std::string> files;
        std::string answers;
        const char* report;  // expected report; nullptr when it must be empty
        std::vector<ScreenText> screen;
        std::vector<std::string> folders = {};
    } cases[] = {
        {"three files, a node missing from the second, one only in it, overlapping ranges",
         {"CMPA.FIN", "CMPB.FIN", "CMPC.FIN"},
         "OUT.RPT\nn\n3\nCMPA.FIN\nCMPB.FIN\nCMPC.FIN\n1,5\n3,8\n\n\n",
         "CMP3.RPT",
         {{"22;05", "Processing.... Please wait....", 1},
          {"22;05", "Press RETURN to continue...", 1}}},
        {"converted to Celsius, the missing value too; refused answers asked again",
         {"CMPA.FIN", "CMPB.FIN", "CMPC.FIN"},
         "ADIR\nOUT.RPT\nx\ny\n3\nCMPA.FIN\nNOFILE.FIN\nCMPB.FIN\nCMPC.FIN\n 1 , 5\n3,8\n\n\n",
         "CMP3C.RPT",
         {{"13;05", "ERROR --> File could not be opened...   21", 1},
          {"14;05", "ERROR --> File not found... Please re-enter", 1},
          {"13;05", "FILE NUMBER  2 :", 2},
          {"12;05", "Do you want to convert from FAHR to CENT (Y/N): ", 2}},
         {"ADIR"}},
        {"five files, the most; six and a word asked again",
         {"CMPA.FIN", "CMPB.FIN", "CMPC.FIN"},
         "OUT.RPT\nN\n6\nfive\n5\nCMPA.FIN\nCMPB.FIN\nCMPC.FIN\nCMPA.FIN\nCMPB.FIN\n7,7\n10,"
         "10\n\n\n",
         "CMP5.RPT",
         {{"13;05", " ***ERROR --> The maximum number of files is 5 TRY AGAIN...", 1},
          {"12;05", "Enter the number of files you wish to compare: ", 3}}},
        {"no file: a heading without file columns, no rows, no legend",
         {},
         "OUT.RPT\nn\n0\n1,5\n\n\n",
         "CMP0.RPT",
         {}},
        {"a number given twice in the first file has two rows; 0,0 ends the ranges",
         {"CMPREP1.FIN", "CMPREP2.FIN"},
         "OUT.RPT\nn\n2\nCMPREP1.FIN\nCMPREP2.FIN\n1,9\n0,0\n6,6\n\n",
         "CMPREP.RPT",
         {}},
        {"51 rows fill the first page without ending it",
         {"CMPN60.FIN"},
         "OUT.RPT\nn\n1\nCMPN60.FIN\n1,51\n\n\n",
         "CMPN51.RPT",
         {}},
        {"60 rows: the page ends before the 52nd, no heading after it",
         {"CMPN60.FIN"},
         "OUT.RPT\nn\n1\nCMPN60.FIN\n1,60\n\n\n",
         "CMPN60.RPT",
         {}},
        {"150 nodes, the most: two page ends",
         {"CMPN150.FIN"},
         "OUT.RPT\nn\n1\nCMPN150.FIN\n1,150\n\n\n",
         "CMPN150.RPT",
         {}},
        {"a later file of 151 nodes is read; its node 151 is not in the first",
         {"CMPN150.FIN", "CMPN151.FIN"},
         "OUT.RPT\nn\n2\nCMPN150.FIN\nCMPN151.FIN\n150,151\n\n\n",
         "CMPBIG2.RPT",
         {}},
        {"range answers refused, a 21st range refused and the first 20 kept",
         {"CMPN60.FIN"},
         "OUT.RPT\nn\n1\nCMPN60.FIN\n5,0\n8,3\n7\na,b\n1,2,3\n" + ranges_one_node_each(1, 21) +
             "\n\n",
         "CMPRNG.RPT",
         {{"20;05", "ERROR --> Maximum of 20 node pairs !!! ", 1},
          {"20;05", "ERROR --> Please enter 1 node pair !!! ", 2},
          {"20;05", "ERROR --> Your min must be smaller than your max !!! ", 1},
          {"18;05", "Enter node pair -->", 3}}},
        {"the end of the console input ends the range list",
         {"CMPA.FIN"},
         "OUT.RPT\nn\n1\nCMPA.FIN\n1,5\n",
         "CMP1.RPT",
         {}},
        {"no range: the report stays empty",
         {"CMPA.FIN"},
         "OUT.RPT\nn\n1\nCMPA.FIN\n\n\n",
         nullptr,
         {{"22;05", "Processing.... Please wait....", 0},
          {"22;05", "Press RETURN to continue...", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Session s = run(c.files, c.answers, c.folders);
        EXPECT_FALSE(s.stopped);
        EXPECT_TRUE(s.units_closed);
        if (c.report != nullptr) {
            expect_same_report(fixture_path(c.report), dir_ / "OUT.RPT");
        } else {
            ASSERT_TRUE(fs::exists(dir_ / "OUT.RPT"));
            EXPECT_EQ(fs::file_size(dir_ / "OUT.RPT"), 0u);
        }
        expect_screen(s, c.screen);
        // The entry leaves the screen cleared for the menu.
        EXPECT_EQ(s.screen.rfind(kEsc + "2J"), s.screen.rfind(kEsc + "2J" + kEsc + "01;01H"));
        EXPECT_NE(s.screen.rfind(kEsc + "2J"), std::string::npos);
    }
}

// A file the tables cannot take ends the entry: the message on row 22, the
// closing prompt below it, no further question, and no report written (an
// earlier one stays as it was).
TEST_F(ZefcompTest, UnusableFilesEndTheEntry) {
    const struct {
        const char* id;
        std::vector<std::string> files;
        std::string answers;
        std::string message;
        bool second_asked;  // the second file's name was asked for
    } cases[] = {
        {"asterisks in a record of the first file",
         {"CMPBAD.FIN"},
         "OUT.RPT\nn\n1\nCMPBAD.FIN\n\n",
         "ERROR --> Record     2 of CMPBAD.FIN cannot be read",
         false},
        {"letters in a record of the second file",
         {"CMPA.FIN", "CMPLET.FIN"},
         "OUT.RPT\nn\n3\nCMPA.FIN\nCMPLET.FIN\n\n",
         "ERROR --> Record     1 of CMPLET.FIN cannot be read",
         true},
        {"a first file of 151 nodes",
         {"CMPN151.FIN", "CMPA.FIN"},
         "OUT.RPT\nn\n2\nCMPN151.FIN\nCMPA.FIN\n\n",
         "ERROR --> CMPN151.FIN holds more than 150 nodes",
         false},
    };
    earlier_report_ = "AN EARLIER REPORT\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Session s = run(c.files, c.answers);
        EXPECT_FALSE(s.stopped);
        EXPECT_TRUE(s.units_closed);
        std::ifstream kept(dir_ / "OUT.RPT");
        std::string line;
        EXPECT_TRUE(std::getline(kept, line) && line == "AN EARLIER REPORT");
        EXPECT_FALSE(std::getline(kept, line));
        expect_screen(s, {{"22;05", c.message, 1},
                          {"23;05", "Press RETURN to continue...", 1},
                          {"13;05", "FILE NUMBER  3 :", 0},
                          {"18;05", "Enter node pair -->", 0}});
        EXPECT_EQ(occurrences(s.screen, "FILE NUMBER  2 :"), c.second_asked ? 1 : 0);
    }
}

// Every question whose answer the dialogue needs stops the program at the
// end of the console input instead of asking forever.
TEST_F(ZefcompTest, EndOfInputStopsAtEveryQuestion) {
    const struct {
        const char* id;
        std::string answers;
    } cases[] = {
        {"report name", ""},
        {"report name after a failed open", "NODIR/OUT.RPT\n"},
        {"conversion after a wrong answer", "OUT.RPT\nq\n"},
        {"number of files after a word", "OUT.RPT\nn\nthree\n"},
        {"number of files after blank lines", "OUT.RPT\nn\n\n\n"},
        {"file name after a missing file", "OUT.RPT\nn\n1\nNOFILE.FIN\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Session s = run({"CMPA.FIN"}, c.answers);
        EXPECT_TRUE(s.stopped);
    }
}

}  // namespace
