// Menu entry 5, the plot file report: whole dialogues on a scripted console
// in a fresh folder, the report compared line by line with an expected file
// worked out from the record layout and the page model (LINE from 7, a
// heading at 57 or later and a row at 60 or later start a new page of
// 66 - LINE + 7 two-blank records), and the screen read back through a
// model of the terminal.
//
// Plot fixtures (tests/fixtures/RF*.PLT), written by the plot file writer
// unless malformed:
//   RFSEVEN   7 nodes in Fahrenheit, 3 times: a full and a partial table;
//             ranges 20-20, 1-2, 2-3 with conversion: node 2 twice, 212 as
//             100.00
//   RFOVER    nodes 1 to 20, ranges 1-10 and 5-20: 26 columns
//   RFPAGE8   25 nodes, 8 times: the fifth heading would start at 57
//   RFPAGE11  25 nodes, 11 times: the fourth table breaks after two rows,
//             its heading not repeated
//   RFBADNOD, RFCUT, RFBADHDR, RFBADTIM, RFEMPTY: records that cannot be
//             read (letters in a number, the end of the file inside a
//             block, a node count in words, a time of asterisks, nothing);
//             the report of an earlier run stays as it was
// Files of 100, 101 times and 150 nodes are written here with the plot file
// writer; one of 151 nodes, more than a model holds, line by line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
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

namespace {

namespace fs = std::filesystem;
using namespace zef;
using Lines = std::vector<std::string>;

using zef::testing::expect_lines;
using zef::testing::file_lines;
using zef::testing::fixture_path;
using zef::testing::write_plot_text;

std::string joined(const Lines& answers) {
    std::string s;
    for (const std::string& a : answers) s += a + "\n";
    return s;
}

// A run of the entry in a folder of its own; the answers are the console's
// input, and the run stops (as the program would) when they end at a
// question.
class Session {
public:
    Session() { dir_.enter(); }

    void copy(const std::string& fixture) { dir_.fixture(fixture); }

    // Runs ZEFRFMT; false when it stopped at the end of the answers.
    bool run(const Lines& answers) {
        in_.str(joined(answers));
        z_ = std::make_unique<Zef>(in_, out_, err_);
        try {
            post::ZEFRFMT(*z_);
        } catch (const fortio::ProgramStop& stop) {
            EXPECT_EQ(stop.status(), fortio::kStopEndOfInput);
            return false;
        }
        EXPECT_FALSE(z_->units.is_open(2));
        EXPECT_FALSE(z_->units.is_open(6));
        return true;
    }

    // The screen as the user last saw it: before the clear that ends a
    // whole run, or where the answers ran out.
    const test::ScreenModel& screen() {
        const std::string s = out_.str();
        std::size_t end = s.rfind("\x1b[2J");
        if (end == 0 || end == std::string::npos || s.find("\x1b[2J", 0) == end) end = s.size();
        screen_ = test::ScreenModel{};
        screen_.feed(std::string_view(s).substr(0, end));
        return screen_;
    }
    // How many times a text was written to the console.
    int written(std::string_view text) const {
        const std::string s = out_.str();
        int n = 0;
        for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
        return n;
    }
    Lines report() const { return dir_.lines("REPORT.TXT"); }
    // A report of an earlier run, which a refused plot file leaves as it is.
    void earlier_report() { std::ofstream(dir_.path() / "REPORT.TXT") << "AN EARLIER REPORT\n"; }
    const fs::path& dir() const { return dir_.path(); }

private:
    zef::testing::TempFolder dir_{"report"};
    std::istringstream in_;
    std::ostringstream out_, err_;
    std::unique_ptr<Zef> z_;
    test::ScreenModel screen_;
};

// The answers of a whole run: plot root, report name, conversion, the
// ranges, the blank answer that ends them, RETURN at the closing prompt.
Lines script(const std::string& root, const std::string& convert, const Lines& ranges) {
    Lines a = {root, "REPORT.TXT", convert};
    a.insert(a.end(), ranges.begin(), ranges.end());
    a.push_back("");
    a.push_back("");
    return a;
}

// A plot file written by the plot file writer: node numbers, temperatures
// temp(node index, time index) on the deck's scale, times 1, 2, 3...
template <class F>
void write_plot(const fs::path& path, int nodes, int times, F temp) {
    std::istringstream in;
    std::ostringstream out, err;
    Zef z(in, out, err);
    model::Model& m = z.m;
    model::clear_for_input(m);
    m.PLTINT = 1.0f;
    m.PLTSCL = 1.0f;
    m.PTITLE = "GENERATED";
    ASSERT_EQ(z.units.open(m.LUPLT, path.string(), fortio::Status::Replace), 0);
    m.NTOT = m.NDIFF = m.NACT = nodes;
    for (int j = 1; j <= times; ++j) {
        for (int i = 1; i <= nodes; ++i) {
            m.NODNUM(i) = i;
            m.T(i) = temp(i, j);
        }
        m.TIME = static_cast<float>(j);
        output::PLOTMP(z);
    }
    z.units.close(m.LUPLT);
}

struct ReportCase {
    const char* id;
    const char* plot;  // fixture root
    const char* convert;
    Lines ranges;
    const char* expected;  // expected report
};

TEST(Zefrfmt, ReportsMatchTheLayout) {
    const ReportCase cases[] = {
        {"seven nodes: full and partial table", "RFSEVEN", "N", {"1,22220"}, "RFSEVEN.RPT"},
        {"repeated node, celsius", "RFSEVEN", "y", {"20,20", "1, 2", " 2 ,3"}, "RFCELS.RPT"},
        {"overlapping ranges: 26 columns", "RFOVER", "n", {"1,10", "5,20"}, "RFOVER.RPT"},
        {"heading at line 57", "RFPAGE8", "N", {"1,25"}, "RFPAGE8.RPT"},
        {"page break inside a table", "RFPAGE11", "N", {"1,25"}, "RFPAGE11.RPT"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.copy(std::string(c.plot) + ".PLT");
        ASSERT_TRUE(s.run(script(c.plot, c.convert, c.ranges)));
        expect_lines(s.report(), file_lines(fixture_path(c.expected)));
        const test::ScreenModel& sc = s.screen();
        EXPECT_EQ(sc.text(22, 5, 27), "Press RETURN to continue...");
        EXPECT_EQ(sc.text(19, 5, 20), std::string(20, ' '));
    }
}

struct BadCase {
    const char* id;
    const char* plot;
    const char* message;  // at (22, 5)
};

// The report keeps the file and title records and no table; the message
// names the line of the plot file, and the closing prompt goes below it.
TEST(Zefrfmt, MalformedPlotFilesAreReportedByRecord) {
    const BadCase cases[] = {
        {"letters in a temperature", "RFBADNOD", "ERROR --> Plot file record     7 cannot be read"},
        {"end of file inside a block", "RFCUT", "ERROR --> Plot file record     9 cannot be read"},
        {"node count in words", "RFBADHDR", "ERROR --> Plot file record     3 cannot be read"},
        {"time of asterisks", "RFBADTIM", "ERROR --> Plot file record     6 cannot be read"},
        {"empty file", "RFEMPTY", "ERROR --> Plot file record     1 cannot be read"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.copy(std::string(c.plot) + ".PLT");
        s.earlier_report();
        ASSERT_TRUE(s.run(script(c.plot, "N", {"1,99999"})));
        EXPECT_EQ(s.report(), Lines{"AN EARLIER REPORT"});
        const test::ScreenModel& sc = s.screen();
        const std::string message = c.message;
        EXPECT_EQ(sc.text(22, 5, static_cast<int>(message.size())), message);
        const int after = 5 + static_cast<int>(message.size());
        EXPECT_EQ(sc.text(22, after, 72 - after),
                  std::string(static_cast<std::size_t>(72 - after), ' '));
        EXPECT_EQ(sc.text(23, 5, 27), "Press RETURN to continue...");
    }
}

struct SizeCase {
    const char* id;
    int nodes;
    int times;
    const char* refusal;  // at (19, 5); empty when the file is accepted
};

// The tables hold 150 nodes and 100 times.  An accepted file of one node
// selected tabulates every time: file, title and a 3-record heading (LINE
// 13), rows to LINE 60, then 13 two-blank records and the rest of the rows.
TEST(Zefrfmt, NodeAndTimeCapacities) {
    const SizeCase cases[] = {
        {"100 times", 5, 100, ""},
        {"101 times", 5, 101, "THE .PLT FILE HAS  101 TIMES...TOO MANY !"},
        {"150 nodes", 150, 2, ""},
        {"151 nodes", 151, 2, "THE .PLT FILE HAS  151 NODES...TOO MANY !"},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        if (c.nodes <= model::MXNODE)
            write_plot(s.dir() / "BIG.PLT", c.nodes, c.times, [](int i, int j) {
                return static_cast<float>(i) + 0.5f * static_cast<float>(j);
            });
        else
            write_plot_text(s.dir() / "BIG.PLT", c.nodes, c.times);
        const std::string last = std::to_string(c.nodes);
        const std::string refusal = c.refusal;
        if (!refusal.empty()) s.earlier_report();
        ASSERT_TRUE(s.run(script("big", "N", {last + "," + last})));
        const Lines r = s.report();
        const test::ScreenModel& sc = s.screen();
        if (!refusal.empty()) {
            EXPECT_EQ(sc.text(19, 5, static_cast<int>(refusal.size())), refusal);
            EXPECT_EQ(r, Lines{"AN EARLIER REPORT"});
            continue;
        }
        EXPECT_EQ(sc.text(19, 5, 41), std::string(41, ' '));
        EXPECT_EQ(r.at(4), "        TIME " + std::string(12 - last.size(), ' ') + last);
        if (c.times == 100) {
            ASSERT_EQ(r.size(), 2u + 3u + 100u + 13u);
            EXPECT_EQ(r.at(5 + 46), "        47.0000       28.50");
            for (int k = 0; k < 13; ++k)
                EXPECT_EQ(r.at(static_cast<std::size_t>(5 + 47 + k)), "  ");
            EXPECT_EQ(r.at(5 + 47 + 13), "        48.0000       29.00");
            EXPECT_EQ(r.back(), "       100.0000       55.00");
        } else {
            ASSERT_EQ(r.size(), 2u + 3u + 2u);
            EXPECT_EQ(r.at(6), "         2.0000      151.00");
        }
    }
}

struct Spot {
    int row;
    int col;
    std::string text;
};

struct DialogueCase {
    const char* id;
    Lines answers;  // the dialogue stops at the next question
    std::vector<Spot> screen;
    std::vector<std::pair<std::string, int>> written;  // console text, times
};

// The screen at the point where the answers run out.
TEST(Zefrfmt, DialogueScreens) {
    const std::string prompt = "Enter node pair -->";
    const std::string blanks(60, ' ');
    const DialogueCase cases[] = {
        {"entry screen and plot file prompt",
         {},
         {{3, 36, " Z E F - I "},
          {5, 21, " *** Transient Plot File Reformater *** "},
          {7, 19, "Reformats \".PLT\" files from Transient runs"},
          {9, 19, "Maximum Time Hacks = 100 Maximum Nodes= 150"},
          {12, 5, " Enter rootname of .PLT file           : "}},
         {}},
        {"missing plot file",
         {"NOSUCH"},
         {{12, 5, " Enter rootname of .PLT file           : "},
          {13, 5, "ERROR --> File not found... Please re-enter"}},
         {{" Enter rootname of .PLT file", 2}}},
        {"report file prompt, row 13 blanked",
         {"NOSUCH", "rfseven"},
         {{12, 5, " Enter filename for output             : "}, {13, 5, blanks}},
         {}},
        {"conversion asked again",
         {"RFSEVEN.XYZ", "REPORT.TXT", "x"},
         {{12, 5, " Do you want to convert from FAHR to CENT (Y/N): "}, {13, 5, blanks}},
         {{"convert from FAHR", 2}}},
        {"range screen",
         {"RFSEVEN", "REPORT.TXT", "N"},
         {{12, 5, "Select nodes to be tabulated by specifying pairs of" + std::string(17, ' ')},
          {13, 5, "nodes numbers. These will be a min and max inclusive."},
          {14, 5, "Press RETURN to start processing the data."},
          {17, 5, prompt + "  " + std::string(10, ' ')}},
         {}},
        {"one number",
         {"RFSEVEN", "REPORT.TXT", "N", "7"},
         {{20, 5, "ERROR --> Please enter 1 node pair !!! "}},
         {}},
        {"three numbers",
         {"RFSEVEN", "REPORT.TXT", "N", "1,2,3"},
         {{20, 5, "ERROR --> Please enter 1 node pair !!! "}},
         {}},
        {"min above max",
         {"RFSEVEN", "REPORT.TXT", "N", "5,3"},
         {{20, 5, "ERROR --> Your min must be smaller than your max !!! "}},
         {{prompt, 1}}},
        {"message blanked by the next answer",
         {"RFSEVEN", "REPORT.TXT", "N", "5,3", "1,2"},
         {{20, 5, blanks}},
         {}},
        {"highest 0 ignored",
         {"RFSEVEN", "REPORT.TXT", "N", "5,0"},
         {{20, 5, blanks}},
         {{prompt, 2}}},
        {"not a number", {"RFSEVEN", "REPORT.TXT", "N", "a,3"}, {{20, 5, blanks}}, {{prompt, 2}}},
    };
    for (const DialogueCase& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.copy("RFSEVEN.PLT");
        // The answers end at the question shown, or inside the range list,
        // which the end of input ends as RETURN does.
        s.run(c.answers);
        const test::ScreenModel& sc = s.screen();
        EXPECT_TRUE(sc.unknown().empty());
        for (const Spot& p : c.screen) {
            SCOPED_TRACE("row " + std::to_string(p.row));
            EXPECT_EQ(sc.text(p.row, p.col, static_cast<int>(p.text.size())), p.text);
        }
        for (const auto& [text, times] : c.written) EXPECT_EQ(s.written(text), times) << text;
    }
}

// The attributes of the entry screen and of the answer field, and the frame.
TEST(Zefrfmt, EntryScreenAttributes) {
    Session s;
    s.copy("RFSEVEN.PLT");
    EXPECT_TRUE(s.run({"RFSEVEN", "REPORT.TXT", "N"}));
    const test::ScreenModel& sc = s.screen();
    EXPECT_EQ(sc.at(3, 37).attr, test::kBold);
    EXPECT_EQ(sc.at(5, 22).attr & test::kReverse, test::kReverse);
    EXPECT_EQ(sc.at(7, 19).attr, test::kBold);
    EXPECT_EQ(sc.at(9, 19).attr, test::kBold);
    EXPECT_EQ(sc.at(12, 5).attr, test::kNormal);
    EXPECT_EQ(sc.at(17, 26).attr & test::kReverse, test::kReverse);
    EXPECT_EQ(sc.at(17, 35).attr & test::kReverse, test::kReverse);
    EXPECT_EQ(sc.at(17, 36).attr, test::kNormal);
    EXPECT_EQ(sc.text(1, 1, 1), "\u2554");
    EXPECT_EQ(sc.text(25, 79, 1), "\u255d");
}

// Whole runs that end the range list early or hit its capacity.
TEST(Zefrfmt, RangeListEnds) {
    struct Case {
        const char* id;
        Lines ranges;
        Lines headings;  // the node lines of the tables
    };
    Lines twenty;
    for (int n = 1; n <= 20; ++n) twenty.push_back(std::to_string(n) + "," + std::to_string(n));
    Lines twenty_one = twenty;
    twenty_one.push_back("1,20");
    const auto heading = [](int first) {
        std::string h = "        TIME ";
        for (int n = first; n < first + 5; ++n)
            h += (n < 10 ? std::string(11, ' ') : std::string(10, ' ')) + std::to_string(n);
        return h;
    };
    const Case cases[] = {
        // 5,6 is the answer to the closing prompt.
        {"0,0 ends the list", {"3,4", "0,0", "5,6"}, {"        TIME            3           4"}},
        {"a 21st range is refused", twenty_one, {heading(1), heading(6), heading(11), heading(16)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Session s;
        s.copy("RFOVER.PLT");
        ASSERT_TRUE(s.run(script("RFOVER", "N", c.ranges)));
        Lines got;
        for (const std::string& line : s.report())
            if (line.rfind("        TIME", 0) == 0) got.push_back(line);
        expect_lines(got, c.headings);
        if (c.ranges.size() > 20)
            EXPECT_EQ(s.screen().text(20, 5, 39), "ERROR --> Maximum of 20 node pairs !!! ");
    }
}

// A blank answer at the first range prompt: nothing processed, the report
// exists and is empty.
TEST(Zefrfmt, NoRangeLeavesAnEmptyReport) {
    Session s;
    s.copy("RFSEVEN.PLT");
    ASSERT_TRUE(s.run({"RFSEVEN", "REPORT.TXT", "N", "", ""}));
    ASSERT_TRUE(fs::exists(s.dir() / "REPORT.TXT"));
    EXPECT_EQ(fs::file_size(s.dir() / "REPORT.TXT"), 0u);
    const test::ScreenModel& sc = s.screen();
    EXPECT_EQ(s.written("Processing"), 0);
    EXPECT_EQ(sc.text(22, 5, 27), "Press RETURN to continue...");
}

// PAGE fills the page to 66 lines past the top margin of 7.
TEST(Zefrfmt, PageFillsToThePageEnd) {
    const struct {
        int line;
        std::size_t records;
    } cases[] = {{57, 16}, {60, 13}, {7, 66}, {73, 0}, {80, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("LINE " + std::to_string(c.line));
        Session s;
        std::istringstream in;
        std::ostringstream out, err;
        Zef z(in, out, err);
        ASSERT_EQ(z.units.open(2, (s.dir() / "P.TXT").string(), fortio::Status::Replace), 0);
        model::INTEGER line = c.line;
        post::PAGE(z, line, 66, 7, 2);
        z.units.close(2);
        EXPECT_EQ(line, 7);
        const Lines got = file_lines(s.dir() / "P.TXT");
        EXPECT_EQ(got.size(), c.records);
        EXPECT_TRUE(
            std::all_of(got.begin(), got.end(), [](const std::string& l) { return l == "  "; }));
    }
}

}  // namespace
