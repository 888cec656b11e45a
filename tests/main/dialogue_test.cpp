// Whole-program sessions of the dialogues of entries 3 to 6 and of the deck
// name: the whole program runs on a scripted console in a fresh folder
// holding copies of fixtures, and the files and the screen are checked
// afterwards.
//
// The console input echoes every line it hands over into the screen bytes
// (the line, then CR LF), at the moment the program reads it, as a terminal
// does; the screen model then shows what a user would see, typed answers
// included.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "console/screen_model.h"
#include "input/inputt.h"
#include "main/zefmain.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::test::ScreenModel;
using zef::testing::contents;
using zef::testing::fixture_path;
using zef::testing::occurrences;
using zef::testing::TempFolder;

const std::string kEsc = "\x1b[";
const std::string kVertical = "\u2551";  // the frame's sides

// Typed lines, each echoed into the screen when the program takes it.
class EchoingInput : public std::streambuf {
public:
    EchoingInput(std::string typed, std::ostream& screen)
        : typed_(std::move(typed)), screen_(screen) {}

protected:
    int_type underflow() override {
        if (at_ >= typed_.size()) return traits_type::eof();
        const std::size_t nl = typed_.find('\n', at_);
        const std::size_t end = nl == std::string::npos ? typed_.size() : nl + 1;
        line_ = typed_.substr(at_, end - at_);
        at_ = end;
        std::string echo = line_;
        if (!echo.empty() && echo.back() == '\n') echo.replace(echo.size() - 1, 1, "\r\n");
        screen_ << echo;
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(line_[0]);
    }

private:
    std::string typed_;
    std::ostream& screen_;
    std::string line_;
    std::size_t at_ = 0;
};

struct Session {
    int status = -1;
    std::string screen;  // program output and echoes, in order
};

// The screen as it stood just before its n-th clearing (counted from 1).
ScreenModel before_clear(const std::string& bytes, int n) {
    std::size_t at = std::string::npos;
    for (int k = 0; k < n; ++k) {
        at = bytes.find(kEsc + "2J", at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) break;
    }
    ScreenModel s;
    s.feed(bytes.substr(0, at));
    return s;
}

// The sides of the frame, rows 2 to 24 of columns 1 and 79, are whole (the
// board's form joins a separator to them on row 19).
void expect_frame_whole(const ScreenModel& s) {
    for (int r = 2; r <= 24; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        const bool tee = r == 19 && s.text(r, 1, 1) == "\u2560";
        EXPECT_EQ(s.text(r, 1, 1), tee ? "\u2560" : kVertical);
        EXPECT_EQ(s.text(r, 79, 1), tee ? "\u2563" : kVertical);
        EXPECT_EQ(s.text(r, 80, 1), " ");
    }
    EXPECT_EQ(s.text(1, 1, 1), "\u2554");
    EXPECT_EQ(s.text(25, 79, 1), "\u255d");
}

class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        dir_.enter();
    }

    // An empty folder again, holding copies of the fixtures.
    void fresh(const std::vector<std::string>& fixtures) {
        dir_.clear();
        for (const auto& f : fixtures) dir_.fixture(f);
    }

    // The whole program on the typed lines: the title screen's RETURN is
    // given, then the typed lines; the menu's 8 must be among them.
    static Session run(const std::string& typed) {
        std::ostringstream screen, err;
        EchoingInput echo("\n" + typed, screen);
        std::istream in(&echo);
        auto z = std::make_unique<zef::Zef>(in, screen, err);
        Session r;
        r.status = zef::main::MAIN(*z);
        r.screen = screen.str();
        return r;
    }

    TempFolder dir_{"dialogue"};
};

// An output file that is one of the entry's own input files is refused at
// the question asked second, with a message naming it, and asked again; the
// input file is left as it was, whether the session then goes on or ends.
TEST_F(DialogueTest, OutputFileThatIsAnInputFileIsRefused) {
    const struct {
        const char* id;
        std::vector<std::string> fixtures;
        std::function<void()> setup;
        std::string typed;
        std::string input;    // the file that must stay as it was
        std::string message;  // at its row and column
        int status;
        std::string written;  // a file the session must write, when it goes on
    } cases[] = {
        {"entry 4: the first input file is the report",
         {"CMPA.FIN"},
         [] {},
         "4\nCMPA.FIN\nn\n1\nCMPA.FIN\n",
         "CMPA.FIN",
         "14;05HERROR --> CMPA.FIN is the report file... Please re-enter",
         zef::fortio::kStopEndOfInput,
         ""},
        {"entry 4: the report named in other letters, then another file",
         {"CMPA.FIN", "CMPB.FIN"},
         [] {},
         "4\ncmpa.fin\nn\n2\nCMPB.FIN\nCMPA.FIN\n",
         "CMPA.FIN",
         "14;05HERROR --> CMPA.FIN is the report file... Please re-enter",
         zef::fortio::kStopEndOfInput,
         ""},
        {"entry 4: an input file that is a link to the report",
         {"CMPA.FIN"},
         [] { fs::create_symlink("CMPA.FIN", "LINK.FIN"); },
         "4\nCMPA.FIN\nn\n1\nLINK.FIN\n",
         "CMPA.FIN",
         "14;05HERROR --> LINK.FIN is the report file... Please re-enter",
         zef::fortio::kStopEndOfInput,
         ""},
        {"entry 5: the report is the plot file, by another spelling",
         {"RFSEVEN.PLT"},
         [] {},
         "5\nRFSEVEN\n./rfseven.plt\nREPORT.TXT\nn\n1,9\n\n\n8\n",
         "RFSEVEN.PLT",
         "13;05HERROR --> ./rfseven.plt is the plot file... Please re-enter",
         0,
         "REPORT.TXT"},
        {"entry 6: the column file is a hard link to the plot file",
         {"LRREP.PLT"},
         [] { fs::create_hard_link("LRREP.PLT", "LINK.PRN"); },
         "6\nLRREP\nLINK\nCOLS\nn\n1,5\n\n8\n",
         "LRREP.PLT",
         "13;05HERROR --> LINK.PRN is the plot file... Please re-enter",
         0,
         "COLS.PRN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fresh(c.fixtures);
        c.setup();
        const std::string before = contents(c.input);
        const Session r = run(c.typed);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(occurrences(r.screen, kEsc + c.message), 1);
        EXPECT_EQ(contents(c.input), before);
        if (!c.written.empty()) EXPECT_GT(fs::file_size(c.written), 0u);
    }
}

// The end of the console input inside a node pair list ends the list as
// RETURN does: the report (or column file) is written with the pairs given,
// and the program ends as at the end of input at the menu.
TEST_F(DialogueTest, EndOfInputEndsTheNodePairList) {
    const struct {
        const char* id;
        std::string fixture;
        std::string dialogue;  // up to and including the pairs
        std::string after;     // what ends it with RETURN: the list, the entry, the menu
        std::string output;
    } cases[] = {
        {"entry 4", "CMPA.FIN", "4\nOUT.RPT\nn\n1\nCMPA.FIN\n1,5\n", "\n\n8\n", "OUT.RPT"},
        {"entry 5", "RFSEVEN.PLT", "5\nRFSEVEN\nOUT.RPT\nn\n1,9\n", "\n\n8\n", "OUT.RPT"},
        {"entry 6", "LRREP.PLT", "6\nLRREP\nOUT\nn\n1,5\n", "\n8\n", "OUT.PRN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fresh({c.fixture});
        EXPECT_EQ(run(c.dialogue + c.after).status, 0);
        const std::string with_return = contents(c.output);
        ASSERT_FALSE(with_return.empty());
        fresh({c.fixture});
        EXPECT_EQ(run(c.dialogue).status, 0);
        EXPECT_EQ(contents(c.output), with_return);
    }
}

// RETURN alone at entry 4's number of files asks again on the same row;
// the answers typed then stay in the question's row and off the frame.
TEST_F(DialogueTest, ReturnAtTheNumberOfFilesAsksAgainInPlace) {
    fresh({"CMPA.FIN"});
    const Session r = run("4\nOUT.RPT\nn\n\n\n1\nCMPA.FIN\n1,5\n\n\n8\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(occurrences(r.screen, kEsc + "12;05HEnter the number of files you wish to compare: "),
              3);
    // The clears: entry 4's entry screen is the second (after the menu's).
    const ScreenModel s = before_clear(r.screen, 4);
    expect_frame_whole(s);
    EXPECT_TRUE(s.unknown().empty());
    EXPECT_EQ(contents("OUT.RPT"), contents(fixture_path("CMP1.RPT")));
}

// Answers longer than their field: cut back at the frame's edge, with the
// frame and every row the echo reached drawn again, also when the echo
// scrolled the whole screen.
TEST_F(DialogueTest, LongAnswersLeaveTheFrameWhole) {
    const std::string long_name = "A_REPORT_NAME_FAR_TOO_LONG_FOR_ITS_FIELD/IN_NO_FOLDER.TXT";
    const struct {
        const char* id;
        std::vector<std::string> fixtures;
        std::string typed;
        int clear;  // the screen checked is the one before this clear (the
                    // title screen's is the first, the menu's the second)
        std::vector<std::pair<int, std::string>> rows;  // row, text from column 2
    } cases[] = {
        {"entry 5's report name wraps to the next row",
         {"RFSEVEN.PLT"},
         "5\nRFSEVEN\n" + long_name + "\nREPORT.TXT\nn\n\n\n8\n",
         4,
         {}},
        {"entry 4's node pair runs into the frame",
         {"CMPA.FIN"},
         "4\nOUT.RPT\nn\n1\nCMPA.FIN\n1,5" + std::string(60, ' ') + "X\n\n\n8\n",
         4,
         {{19, std::string(77, ' ')}}},
        {"the board's answer at row 23 wraps into the note row",
         {},
         "3\n\nLONG\nBOARD\n10.000000000000000001\n8\n.16\n\n\n\nNONE\n2\n2\nN\nN\n40\n0\n0\n8\n",
         5,
         {{24, std::string(77, ' ')}}},
        {"the component screen's answer at row 24 scrolls the screen",
         {},
         "3\n\nLONG\nBOARD\n10\n8\n.16\n\n\n\nNONE\n2\n2\nN\nN\n40\n0\n1\n11\n"
         "0.0100000000000000000000001\n1\n8\n",
         6,
         {{3, " Pt Node   Brd Node   Side   Conduction   Conv.   Rad.   Area   Power   "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        fresh(c.fixtures);
        const Session r = run(c.typed);
        EXPECT_EQ(r.status, 0);
        const ScreenModel s = before_clear(r.screen, c.clear);
        EXPECT_TRUE(s.unknown().empty());
        expect_frame_whole(s);
        for (const auto& [row, text] : c.rows) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(s.text(row, 2, static_cast<int>(text.size())), text);
        }
    }
}

// The deck's root is cut at the first period or blank of the file's own
// name, after the last "/".
TEST(DeckNames, RootAfterTheLastSlash) {
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"MODEL", "MODEL.OUT"},
        {"MODEL.INP", "MODEL.OUT"},
        {"B:CASE1.DAT", "B:CASE1.OUT"},
        {" MODEL", ".OUT"},
        {"../runs/v1.2/BOX", "../runs/v1.2/BOX.OUT"},
        {"../runs/v1.2/BOX.INP", "../runs/v1.2/BOX.OUT"},
        {"a.b/c d.e", "a.b/c.OUT"},
        {"runs/", "runs/.OUT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string name = c.typed;
        name.resize(80, ' ');
        zef::input::GETNAM("OUT", name);
        EXPECT_EQ(name, std::string(c.name) + std::string(80 - std::string(c.name).size(), ' '));
    }
}

// A deck in a folder whose name holds a period runs, and its results go
// beside it; the board builder writes its deck there too.
TEST_F(DialogueTest, DeckNamesWithPeriodsInFolders) {
    fresh({});
    fs::create_directories("runs/v1.2");
    fs::copy_file(fs::path(ZEF_SOURCE_DIR) / "examples" / "BOX.INP", "runs/v1.2/BOX.INP");
    const Session r = run("1\nruns/v1.2/BOX\n\n8\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists("runs/v1.2/BOX.OUT"));
    EXPECT_GT(fs::file_size("runs/v1.2/BOX.FIN"), 0u);
    EXPECT_FALSE(fs::exists("runs/v1.OUT"));
    EXPECT_EQ(occurrences(r.screen, "File not found"), 0);

    const Session b =
        run("3\n\nruns/v1.2/EDGE\nEDGE\n10\n8\n.16\n\n\n\nNONE\n2\n2\nN\nN\n40\n0\n0\n8\n");
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(contents("runs/v1.2/EDGE.INP").rfind("EDGE ", 0), 0u);
}

}  // namespace
