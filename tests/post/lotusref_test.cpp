// The spreadsheet plot file generator, driven as a user would drive it:
// scripted answers on the console, a plot file fixture copied into a fresh
// folder, and the column file compared line by line with one worked out
// from the record layouts (tests/fixtures/LR*.PRN).
//
// The fixtures: LR30.PLT, thirty nodes numbered 10 to 300 at three times,
// node 10i at 32 + 9i + 18(k - 1) degrees at time 10k, so every value has
// an exact Celsius counterpart; LRREP.PLT, seven columns numbered 5, 1, 2,
// 5, 3, 1, 9 at three times (a number's second column never holds the
// first one's temperature); and hand-edited copies of LRREP.PLT that break
// the layout at a known record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen_model.h"
#include "output/output.h"
#include "post/post.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

using namespace zef;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

using zef::testing::file_lines;
using zef::testing::fixture_path;

void expect_lines(const Lines& got, const Lines& want) {
    EXPECT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>");
    }
}

// One run of the entry: the plot file is dir/PLOT.PLT, the column file
// dir/COLS.PRN.  The answers after the two names are the test's own.
class Session {
public:
    zef::testing::TempFolder dir{"lr"};  // no period: the root name is the whole path
    std::istringstream in;
    std::ostringstream screen, err;
    std::unique_ptr<Zef> z;

    void plot_fixture(const std::string& name) { dir.fixture(name, "PLOT.PLT"); }
    std::string root(const char* name) const { return (dir / name).string(); }

    // Runs the entry on the answers; a question asked after the last answer
    // stops the program.
    // Returns the stop's status, 0 when the entry returned.
    int run(const Lines& answers) {
        std::string script;
        for (const std::string& a : answers) script += a + "\n";
        in.str(script);
        z = std::make_unique<Zef>(in, screen, err);
        try {
            post::LOTUSREF(*z);
        } catch (const fortio::ProgramStop& stop) {
            return stop.status();
        }
        EXPECT_FALSE(z->units.is_open(6));
        EXPECT_FALSE(z->units.is_open(2));
        return 0;
    }
    void run_with_names(const Lines& rest) {
        Lines answers{root("PLOT"), root("COLS")};
        answers.insert(answers.end(), rest.begin(), rest.end());
        EXPECT_EQ(run(answers), 0) << "a question was asked after the last answer";
    }

    Lines columns() const { return dir.lines("COLS.PRN"); }
    bool wrote_column_file() const { return fs::exists(dir / "COLS.PRN"); }

    // The screen as it stood just before the closing clear.
    test::ScreenModel last_screen() const {
        const std::string bytes = screen.str();
        test::ScreenModel s;
        s.feed(std::string_view(bytes).substr(0, bytes.rfind("\r\n\x1b[2J")));
        return s;
    }
    bool showed(std::string_view text) const {
        return screen.str().find(text) != std::string::npos;
    }
};

std::string trimmed(std::string s) {
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

}  // namespace

// Whole runs that write a column file, with what the screen showed last.
TEST(Lotusref, ColumnFiles) {
    struct Case {
        const char* id;
        const char* plot;
        Lines answers;  // conversion, then node pairs
        const char* expected;
        const char* row20;  // text at (20, 5) before the clear, "" for none
        bool processing;    // the progress message at (22, 5)
    };
    const char* more = "More than 23 nodes have been selected, only first 23 will be used...";
    const Case cases[] = {
        {"23 of 30 nodes fill a 240-character row",
         "LR30.PLT",
         {"n", "10,230", ""},
         "LR30.PRN",
         "",
         true},
        {"exactly 23 from two pairs",
         "LR30.PLT",
         {"N", "10,220", "230,230", ""},
         "LR30.PRN",
         "",
         true},
        {"the 24th node cuts the choice", "LR30.PLT", {"n", "10,300"}, "LR30.PRN", more, false},
        {"the 24th node met in a later pair",
         "LR30.PLT",
         {"n", "10,220", "230,260"},
         "LR30.PRN",
         more,
         false},
        {"Fahrenheit to Celsius", "LR30.PLT", {"Y", "10,50", ""}, "LR30C.PRN", "", true},
        {"repeated numbers use their first column",
         "LRREP.PLT",
         {"n", "1,5", ""},
         "LRREP.PRN",
         "",
         true},
        {"a column chosen twice is converted once",
         "LRREP.PLT",
         {"y", "1,5", ""},
         "LRREPC.PRN",
         "",
         true},
        {"pairs in the order typed", "LRREP.PLT", {"Y", "5,5", "1,3", ""}, "LRORD.PRN", "", true},
        {"the same pair twice", "LRREP.PLT", {"Y", "5,5", "5,5", ""}, "LRTWICE.PRN", "", true},
        {"0,0 ends the choice", "LRREP.PLT", {"n", "1,5", "0,0"}, "LRREP.PRN", "", true},
        {"two title lines are passed over", "LRT2.PLT", {"n", "1,5", ""}, "LRREP.PRN", "", true},
        {"answers that choose nothing",
         "LRREP.PLT",
         {"x", "", "n", "1", "1,2,3", "a,5", "5,0", "5,1", " 1 , 5 ", ""},
         "LRREP.PRN",
         "",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.plot_fixture(c.plot);
        s.run_with_names(c.answers);
        expect_lines(s.columns(), file_lines(fixture_path(c.expected)));
        const test::ScreenModel screen = s.last_screen();
        EXPECT_EQ(trimmed(screen.text(20, 5, 74)), c.row20);
        char processing[80];
        std::snprintf(processing, sizeof processing, "Processing %-30s please wait...",
                      (s.dir / "PLOT.PLT").c_str());
        EXPECT_EQ(trimmed(screen.text(22, 5, 74)), c.processing ? processing : "");
        EXPECT_TRUE(screen.unknown().empty());
    }
}

// The messages of the node choice, each at (20, 5), and the prompt shown
// again after each of them.
TEST(Lotusref, NodeChoiceMessages) {
    struct Case {
        const char* id;
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {"one field", "5", "ERROR --> Enter 1 node pair please !!! "},
        {"three fields", "1,2,3", "ERROR --> Enter 1 node pair please !!! "},
        {"min above max", "5,1", "ERROR --> Your min must be smaller than the max !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.plot_fixture("LRREP.PLT");
        s.run_with_names({"n", c.answer, "1,5", ""});
        EXPECT_TRUE(s.showed(std::string("\x1b[20;05H") + c.message));
        expect_lines(s.columns(), file_lines(fixture_path("LRREP.PRN")));
    }
}

// Ways through the dialogue that leave the column file empty; the plot file
// must not be read past its head for a choice that never comes.
TEST(Lotusref, NothingWritten) {
    struct Case {
        const char* id;
        const char* plot;
        Lines answers;
        const char* row20;
    };
    const Case cases[] = {
        {"RETURN at the first pair", "LRREP.PLT", {"n", ""}, ""},
        {"0,0 at the first pair", "LRREP.PLT", {"n", "0,0"}, ""},
        {"a pair holding no node", "LRREP.PLT", {"n", "6,8", ""}, ""},
        {"a file without plot times", "LRHEAD.PLT", {"n"}, ""},
        {"151 nodes", "LR151.PLT", {"y"}, "ERROR --> Too many nodes in .PLT file (150 MAX)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.plot_fixture(c.plot);
        s.run_with_names(c.answers);
        EXPECT_TRUE(s.wrote_column_file());
        EXPECT_TRUE(s.columns().empty());
        EXPECT_EQ(trimmed(s.last_screen().text(20, 5, 74)), c.row20);
        EXPECT_FALSE(s.showed("Processing"));
        EXPECT_FALSE(s.showed("cannot be read"));
    }
}

// A plot file that breaks its layout: the record is named at (22, 5), no
// column file is written (an earlier one stays as it was), and the entry
// ends after a RETURN.
TEST(Lotusref, MalformedPlotFiles) {
    struct Case {
        const char* id;
        const char* plot;
        Lines answers;
        int record;
    };
    const Case cases[] = {
        {"title count not a number", "LRBADC.PLT", {"n"}, 1},
        {"node count not a number", "LRBADH.PLT", {"n"}, 3},
        {"bad node record in the first block", "LRBAD1.PLT", {"n"}, 6},
        {"bad time record", "LRBADT.PLT", {"n", "1,9", ""}, 10},
        {"bad node record", "LRBADN.PLT", {"n", "1,9", ""}, 11},
        {"file cut between node records", "LRCUTN.PLT", {"n", "1,9", ""}, 12},
        {"file cut after a time record", "LRCUTT.PLT", {"n", "1,9", ""}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.plot_fixture(c.plot);
        std::ofstream(s.dir / "COLS.PRN") << "AN EARLIER COLUMN FILE\n";
        s.run_with_names(c.answers);
        expect_lines(s.columns(), Lines{"AN EARLIER COLUMN FILE"});
        const test::ScreenModel screen = s.last_screen();
        char message[80];
        std::snprintf(message, sizeof message, "ERROR --> Plot file record%6d cannot be read",
                      c.record);
        EXPECT_EQ(trimmed(screen.text(22, 5, 74)), message);
        EXPECT_EQ(trimmed(screen.text(23, 5, 74)), "Press RETURN to continue...");
    }
}

// 200 plot times written by the analyser's own plot writer: 201 records,
// far beyond what a table of plot times would hold.
TEST(Lotusref, ManyPlotTimesAreStreamed) {
    constexpr int kTimes = 200;
    Session s;
    {
        std::istringstream no_input;
        std::ostringstream out, err;
        Zef writer(no_input, out, err);
        model::Model& m = writer.m;
        model::clear_for_input(m);
        m.TABS = 0.0f;
        m.PLTINT = 5.0f;
        m.PLTSCL = 1.0f;
        m.PTITLE = "MANY PLOT TIMES";
        m.NTOT = m.NDIFF = m.NACT = 3;
        ASSERT_EQ(
            writer.units.open(m.LUPLT, (s.dir / "PLOT.PLT").string(), fortio::Status::Replace), 0);
        for (int k = 1; k <= kTimes; ++k) {
            for (int i = 1; i <= 3; ++i) {
                m.NODNUM(i) = 4 - i;
                m.T(i) = 100.0f * static_cast<float>(i) + 0.25f * static_cast<float>(k);
            }
            m.TIME = 5.0f * static_cast<float>(k);
            output::PLOTMP(writer);
        }
        writer.units.close(m.LUPLT);
    }
    s.run_with_names({"n", "2,3", ""});

    // Nodes 3 and 2 are the first two columns, in file order.
    Lines want{"         0         3         2"};
    for (int k = 1; k <= kTimes; ++k) {
        char row[40];
        std::snprintf(row, sizeof row, "%10.4f%10.4f%10.4f", 5.0 * k, 100.0 + 0.25 * k,
                      200.0 + 0.25 * k);
        want.push_back(row);
    }
    expect_lines(s.columns(), want);
}

// Names that do not open are asked again, the message under the prompt.
TEST(Lotusref, FilesThatDoNotOpenAreAskedAgain) {
    Session s;
    s.plot_fixture("LRREP.PLT");
    EXPECT_EQ(s.run({s.root("MISSING"), s.root("PLOT"), (s.dir / "NO" / "COLS").string(),
                     s.root("COLS"), "n", "1,5", ""}),
              0);
    EXPECT_TRUE(s.showed("\x1b[13;05HERROR --> File not found... Please re-enter"));
    // Once for the plot file, once for the column file.
    const std::string screen = s.screen.str();
    int messages = 0;
    for (std::size_t at = screen.find("\x1b[13;05HERROR --> File"); at != std::string::npos;
         at = screen.find("\x1b[13;05HERROR --> File", at + 1))
        ++messages;
    EXPECT_EQ(messages, 2);
    expect_lines(s.columns(), file_lines(fixture_path("LRREP.PRN")));
}

// The console input ending at a question stops the program, at every
// question of the dialogue but the node pairs, whose list it ends as RETURN
// does, and the closing prompt after a bad record, where it is RETURN too
// (see MalformedPlotFiles).
TEST(Lotusref, EndOfInputAtAQuestionStops) {
    struct Case {
        const char* id;
        int answers;  // how many of the full script are given
    };
    const Case cases[] = {{"plot file name", 0}, {"column file name", 1}, {"conversion", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.plot_fixture("LRREP.PLT");
        Lines full{s.root("PLOT"), s.root("COLS"), "n", "1,5", ""};
        EXPECT_EQ(s.run(Lines(full.begin(), full.begin() + c.answers)), fortio::kStopEndOfInput);
    }
}

// Where the dialogue puts its texts, and in which attribute (7 after 1
// adds reverse video to bold, as a terminal does).
TEST(Lotusref, DialogueScreen) {
    Session s;
    s.plot_fixture("LRREP.PLT");
    s.run_with_names({"n", "1,5", ""});
    const test::ScreenModel screen = s.last_screen();
    struct Text {
        int row, col;
        const char* text;
        int attr;
    };
    const Text texts[] = {
        {3, 36, " Z E F - I ", test::kBold},
        {5, 20, " *** Spreadsheet Plot File Generator *** ", test::kBold | test::kReverse},
        {7, 16, "Generates an \"Import\" Plot File from a .PLT file", test::kBold},
        {12, 5, "Select nodes to be tabulated by specifying pairs of", test::kNormal},
        {13, 5, "nodes numbers. These will be a min and max inclusive.", test::kNormal},
        {14, 5, "A Maximum of 23 nodes can be specified per output file", test::kNormal},
        {15, 5, "do to limitation of current spreadsheets.", test::kNormal},
        {16, 5, "Press RETURN to start processing the data.", test::kNormal},
        {18, 5, "Enter node pair -->", test::kNormal},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        const int n = static_cast<int>(std::string_view(t.text).size());
        EXPECT_EQ(screen.text(t.row, t.col, n), t.text);
        EXPECT_EQ(screen.at(t.row, t.col + 1).attr, t.attr);
    }
    // The answer field: ten reverse blanks, the cursor back at its start.
    EXPECT_TRUE(s.showed("\x1b[7m\x1b[18;26H          \x1b[18;26H"));
    for (const char* prompt : {"\x1b[12;05HEnter rootname of .PLT file           : ",
                               "\x1b[12;05HEnter rootname for output             : ",
                               "\x1b[12;05HDo you want to convert from FAHR to CENT (Y/N)? "}) {
        SCOPED_TRACE(prompt + 1);
        EXPECT_TRUE(s.showed(prompt));
    }
}
