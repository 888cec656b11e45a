// The command line, run as a whole program in a fresh folder: its files
// against the menu's for the same deck and answers, byte for byte; every
// exit status from a small deck that causes it; the diagnostics of the
// reader's error fixtures; --help and usage errors; the board from a file
// of answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;

const fs::path kSource = ZEF_SOURCE_DIR;
const fs::path kZef = fs::path(ZEF_BINARY_DIR) / "src" / "zef1";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        unsetenv("ZEF_CHARSET");
    }

    // A folder holding every fixture and example.
    fs::path folder(const std::string& name) {
        const fs::path d = dir_ / name;
        fs::create_directories(d);
        for (const fs::path& from : {kSource / "tests" / "fixtures", kSource / "examples"})
            for (const auto& e : fs::directory_iterator(from))
                fs::copy_file(e.path(), d / e.path().filename());
        return d;
    }

    // zef1 with args in folder d, stdin from input.
    Outcome zef(const fs::path& d, const std::string& args, const std::string& input = "") {
        return shell(d, "timeout 60 '" + kZef.string() + "' " + args, input);
    }
    Outcome shell(const fs::path& d, const std::string& command, const std::string& input = "") {
        const fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        dir_.put("stdin", input);
        const std::string cmd = "cd '" + d.string() + "' && " + command + " <'" + in.string() +
                                "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = contents(out);
        r.err = contents(err);
        return r;
    }

    zef::testing::TempFolder dir_{"cli"};
};

struct DeckCase {
    const char* deck;
    int entry;         // 1 steady, 2 transient
    const char* init;  // the initial temperatures file, or ""
    int status;        // of the command line
};

class SameAsMenu : public CliTest, public ::testing::WithParamInterface<DeckCase> {};

// The menu session of the guard, entry and root name and the initial
// temperatures file answered; the command line with the same deck.
TEST_P(SameAsMenu, FilesByteForByte) {
    const DeckCase& c = GetParam();
    const fs::path menu = folder("menu"), cli = folder("cli");
    const std::string root = c.deck;
    std::string answers = "\n" + std::to_string(c.entry) + "\n" + root + "\n";
    if (*c.init != '\0') answers += std::string(c.init) + "\n";
    zef(menu, "", answers);
    std::string args = std::string(c.entry == 1 ? "steady " : "transient ") + root;
    if (*c.init != '\0') args += std::string(" --init ") + c.init;
    const Outcome r = zef(cli, args);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const char* ext : {".OUT", ".FIN", ".PLT"}) {
        SCOPED_TRACE(root + ext);
        ASSERT_EQ(fs::exists(menu / (root + ext)), fs::exists(cli / (root + ext)));
        if (fs::exists(menu / (root + ext)))
            EXPECT_TRUE(contents(menu / (root + ext)) == contents(cli / (root + ext)));
    }
    // Nothing of the screen reaches the user.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Decks, SameAsMenu,
    ::testing::Values(DeckCase{"SSLIN", 1, "", 0}, DeckCase{"SSLOUV", 1, "", 0},
                      DeckCase{"SSFAHR", 1, "", 0}, DeckCase{"SSHTR", 1, "", 6},
                      DeckCase{"EVERY", 1, "", 0}, DeckCase{"EVERY", 2, "", 0},
                      DeckCase{"INITT", 1, "START.TMP", 0}, DeckCase{"CASE1", 1, "", 5},
                      DeckCase{"ERRORS", 1, "", 1}, DeckCase{"ERRORS", 2, "", 1},
                      DeckCase{"READEND", 1, "", 1}, DeckCase{"MANYNODE", 1, "", 1},
                      DeckCase{"ISOLATE", 1, "", 1}, DeckCase{"TRHTR", 2, "", 0},
                      DeckCase{"TRARITH", 2, "", 0}, DeckCase{"TRLOOP", 2, "", 5},
                      DeckCase{"BOX", 1, "", 0}, DeckCase{"BOX", 2, "", 0}),
    [](const auto& i) {
        return std::string(i.param.deck) + (i.param.entry == 1 ? "_steady" : "_transient");
    });

struct PostCase {
    const char* id;
    const char* menu;     // the answers after the menu's entry number
    const char* args;     // the command line
    const char* written;  // the file both write (the menu's under menu_name)
    const char* menu_name;
};

class PostSameAsMenu : public CliTest, public ::testing::WithParamInterface<PostCase> {};

// The report files name themselves; the menu's is written under its own
// name and compared with that name put in.
TEST_P(PostSameAsMenu, FilesByteForByte) {
    const PostCase& c = GetParam();
    const fs::path menu = folder("menu"), cli = folder("cli");
    zef(menu, "", c.menu);
    const Outcome r = zef(cli, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = contents(menu / c.menu_name);
    const std::string mine = contents(cli / c.written);
    const std::string from = fs::path(c.menu_name).string(), to = fs::path(c.written).string();
    for (std::size_t p = expected.find(from); p != std::string::npos;
         p = expected.find(from, p + to.size()))
        expected.replace(p, from.size(), to);
    EXPECT_FALSE(mine.empty());
    EXPECT_TRUE(expected == mine) << "menu:\n" << expected << "\ncommand line:\n" << mine;
}

INSTANTIATE_TEST_SUITE_P(
    PostProcessors, PostSameAsMenu,
    ::testing::Values(
        PostCase{"tabulate", "\n5\nTRHTR\nM.RPT\nN\n1,3\n8,9\n\n\n8\n",
                 "tabulate TRHTR -o C.RPT --nodes 1-3,8-9", "C.RPT", "M.RPT"},
        PostCase{"tabulate_celsius", "\n5\nTRHTR\nM.RPT\nY\n9,9\n1,4\n\n\n8\n",
                 "tabulate TRHTR.PLT -o C.RPT --nodes 9,1-4 --celsius", "C.RPT", "M.RPT"},
        PostCase{"tabulate_pages", "\n5\nRFPAGE11\nM.RPT\nN\n1,200\n\n\n8\n",
                 "tabulate RFPAGE11 -o C.RPT --nodes 1-200", "C.RPT", "M.RPT"},
        PostCase{"compare", "\n4\nM.RPT\nN\n3\nCMPA.FIN\nCMPB.FIN\nCMPC.FIN\n1,5\n20,30\n\n\n8\n",
                 "compare CMPA.FIN CMPB.FIN CMPC.FIN -o C.RPT --nodes 1-5,20-30", "C.RPT", "M.RPT"},
        PostCase{"compare_celsius", "\n4\nM.RPT\nY\n1\nCMPN150.FIN\n1,999\n\n\n8\n",
                 "compare CMPN150.FIN -o C.RPT --nodes 1-999 --celsius", "C.RPT", "M.RPT"},
        PostCase{"export", "\n6\nTRHTR\nM\nN\n1,3\n9,9\n\n\n8\n", "export TRHTR -o C --nodes 1-3,9",
                 "C.PRN", "M.PRN"},
        PostCase{"export_celsius", "\n6\nLR30\nM\nY\n1,99\n\n\n8\n",
                 "export LR30.PLT -o C.PRN --nodes 1-99 --celsius", "C.PRN", "M.PRN"}),
    [](const auto& i) { return std::string(i.param.id); });

struct StatusCase {
    const char* id;
    const char* args;
    int status;
    const char* err;  // a part of standard error
};

class ExitStatus : public CliTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExitStatus, FromASmallDeck) {
    const StatusCase& c = GetParam();
    const fs::path d = folder("run");
    // A listing that cannot be created: a folder in its place.
    fs::create_directory(d / "BLOCKED.OUT");
    fs::copy_file(d / "SSLIN.INP", d / "BLOCKED.INP");
    const Outcome r = zef(d, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitStatus,
    ::testing::Values(
        StatusCase{"success", "steady SSLIN", 0, ""},
        StatusCase{"rejected", "steady ERRORS", 1,
                   "zef1: ERRORS.INP rejected (12 errors listed); see ERRORS.OUT"},
        StatusCase{"read_error", "transient READEND", 1, "(read error)"},
        StatusCase{"too_many_conductors_stop", "steady MANYNODE", 1, "TOO MANY NODES (150 MAX)"},
        StatusCase{"cannot_write", "steady BLOCKED", 2, "cannot create BLOCKED.OUT"},
        StatusCase{"unsolvable", "steady CASE1", 5, "CASE1.INP: error: ZERO PIVOT ON NODE"},
        StatusCase{"no_mass_not_balanced", "transient TRLOOP --no-mass-sweeps 1", 5,
                   "not converged within 60 sweeps"},
        StatusCase{
            "not_converged", "steady SSHTR", 6,
            "SSHTR.INP: warning: the steady state did not converge within MAX ITERATIONS (3)"},
        StatusCase{"unknown_option", "steady SSLIN --fast", 64, "--fast"},
        StatusCase{"missing_argument", "steady", 64, "DECK is required"},
        StatusCase{"no_subcommand_option_only", "-q", 64, "subcommand"},
        StatusCase{"backwards_range", "tabulate TRHTR -o X.RPT --nodes 5-1", 64,
                   "\"5-1\" the first node is above the last"},
        StatusCase{"report_is_the_plot_file", "tabulate TRHTR -o trhtr.plt --nodes 1-3", 64,
                   "trhtr.plt is the plot file"},
        StatusCase{"bad_range", "plot TRHTR.PLT -o x.svg --nodes 1-x", 64, "is not a node number"},
        StatusCase{"init_missing", "steady INITT", 64,
                   "INITT.INP:4: error: the deck asks for an initial"},
        StatusCase{"init_not_asked", "steady SSLIN --init START.TMP", 64, "asks for no initial"},
        StatusCase{"not_a_deck", "steady SSLIN.OUT", 64, "a deck is a .INP file"},
        StatusCase{"deck_missing", "steady NOSUCH", 66,
                   "NOSUCH.INP: error: the deck cannot be opened"},
        StatusCase{"init_missing_file", "steady INITT --init NOSUCH.TMP", 66, "NOSUCH.TMP"},
        StatusCase{"plot_missing", "tabulate NOSUCH -o X.RPT --nodes 1", 66, "NOSUCH.PLT"},
        StatusCase{"fin_missing", "compare NOSUCH.FIN -o X.RPT --nodes 1", 66, "NOSUCH.FIN"},
        StatusCase{"bad_plot_record", "tabulate RFBADTIM -o X.RPT --nodes 1-10", 1,
                   "RFBADTIM.PLT:"},
        StatusCase{"folder_missing", "-C nowhere steady SSLIN", 66, "nowhere"}),
    [](const auto& i) { return std::string(i.param.id); });

// The end of console input at a question of the menu.
TEST_F(CliTest, MenuEndOfInputAtAQuestionIsStatus3) {
    const Outcome r = zef(folder("run"), "", "\n1\n");
    EXPECT_EQ(r.status, 3);
}

// Each error the reader lists, with the record it is on.
TEST_F(CliTest, DiagnosticsOfTheErrorFixture) {
    const Outcome r = zef(folder("run"), "steady ERRORS.INP");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "ERRORS.INP:13: error: HEATER MUST BE DIFFUSION NODE\n"
        "ERRORS.INP:16: error: 99 NOT FOUND IN NODE DATA\n"
        "ERRORS.INP:16: error: BOUNDARY NODES     5 AND     6 CANNOT BE CONNECTED TOGETHER\n"
        "ERRORS.INP:18: error: 77 NOT FOUND IN NODE DATA\n"
        "ERRORS.INP:19: error: REL CONDUCTOR     5 CONNECTS NODE     4 TO ITSELF\n"
        "ERRORS.INP:21: error: CANNOT CONNECT FLOW CONDUCTOR TO ARITHMETIC NODES\n"
        "ERRORS.INP:27: error: 88 NOT FOUND IN NODE DATA\n"
        "ERRORS.INP:30: error: ELECT. POWER \"ON\" TIME CANNOT BE LESS THAN ZERO\n"
        "ERRORS.INP:31: error: ELECT. POWER \"PERIOD\" TIME CANNOT BE ZERO\n"
        "ERRORS.INP:32: error: ELECT. POWER \"OFF\" TIME CANNOT BE SMALLER THAN THE \"ON\" TIME\n"
        "ERRORS.INP:33: error: ELECT. POWER \"OFF\" TIME CANNOT BE GREATER THAN THE \"PERIOD\"\n"
        "ERRORS.INP:34: error: 66 NOT FOUND IN NODE DATA\n"
        "zef1: ERRORS.INP rejected (12 errors listed); see ERRORS.OUT\n");
    EXPECT_EQ(r.out, "");
}

// A read error names the record and the columns of the field; the deck's
// early end names the record that is missing; a deck in a folder whose
// name has periods is found and named by its path.
TEST_F(CliTest, ReadErrorsNameRecordAndColumns) {
    const fs::path d = folder("run.v1.2");
    std::vector<std::string> lines = zef::testing::lines_of(contents(d / "SSLIN.INP"));
    // The third node record: its capacitance field, columns 16-25.
    int node = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("2222", 4) == 4) {
            node = static_cast<int>(i) + 5;
            break;
        }
    ASSERT_GT(node, 0);
    lines[static_cast<std::size_t>(node)].replace(15, 10, "     1.0x5");
    std::ofstream bad(d / "BAD.INP", std::ios::binary);
    for (const auto& l : lines) bad << l << "\r\n";
    bad.close();
    const Outcome r = zef(dir_.path(), "steady run.v1.2/BAD");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find("run.v1.2/BAD.INP:" + std::to_string(node + 1) +
                   ": error: read error in columns 16-25: \"     1.0x5\" is not a real number"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("see run.v1.2/BAD.OUT"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(d / "BAD.OUT"));

    const Outcome end = zef(d, "steady READEND");
    EXPECT_NE(end.err.find("READEND.INP:11: error: the deck ends here"), std::string::npos)
        << end.err;
    EXPECT_EQ(zef::testing::lines_of(contents(d / "READEND.INP")).size(), 10u);
}

TEST_F(CliTest, SummaryAndQuiet) {
    const fs::path d = folder("run");
    const Outcome r = zef(d, "transient TRHTR");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("TRHTR.INP: 2 orbits, 11 steps; hottest node 3 at 40, coldest node 2 at 10"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("wrote TRHTR.OUT TRHTR.FIN TRHTR.PLT"), std::string::npos) << r.out;
    // Standard error is not a terminal: no progress bar.
    EXPECT_EQ(r.err, "");
    const Outcome q = zef(d, "-q transient TRHTR");
    EXPECT_EQ(q.out, "");
    EXPECT_EQ(q.err, "");
}

// The transient summary gives the extremes over the whole run, not only
// the final values; a steady state names only the files it writes.
TEST_F(CliTest, SummariesSayWhatHappened) {
    const fs::path d = folder("run");
    const struct {
        const char* args;
        int status;
        std::vector<std::string> lines;  // lines of standard output, in order
    } cases[] = {
        {"transient TRHTR --nodes 1,8-9",
         0,
         {"zef1 transient: over the run: hottest node 3 at 40 (time 0), coldest node 1 at 10 "
          "(time 0)",
          "zef1 transient: node 1: maximum 40 (time 37.5), minimum 10 (time 0)",
          "zef1 transient: node 9: maximum 10 (time 0), minimum 10 (time 0)",
          "zef1 transient: node 8: maximum 40 (time 0), minimum 40 (time 0)",
          "zef1 transient: wrote TRHTR.OUT TRHTR.FIN TRHTR.PLT"}},
        {"transient TRHTR --nodes 1,5", 64, {}},
        // The deck has a plot interval; a steady state writes no plot file.
        {"steady BOX", 0, {"zef1 steady: wrote BOX.OUT BOX.FIN"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::size_t at = 0;
        for (const std::string& l : c.lines) {
            at = r.out.find(l + "\n", at);
            EXPECT_NE(at, std::string::npos) << l << "\n" << r.out;
        }
    }
    EXPECT_FALSE(fs::exists(d / "BOX.PLT"));
}

// On a terminal (script(1) gives the run one) a transient shows the bar on
// standard error and clears it at the end; quiet, it shows nothing.
TEST_F(CliTest, ProgressBarOnlyOnATerminal) {
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1) is missing";
    const fs::path d = folder("run");
    const Outcome r = shell(d, "script -qec \"'" + kZef.string() + "' transient TRHTR\" /dev/null");
    EXPECT_NE(r.out.find("] "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("orbit 1/2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("steps/s"), std::string::npos) << r.out;
    // Cleared before the summary.
    EXPECT_NE(r.out.find("\r\x1b[Kzef1 transient: TRHTR.INP"), std::string::npos) << r.out;
    const Outcome q =
        shell(d, "script -qec \"'" + kZef.string() + "' -q transient TRHTR\" /dev/null");
    EXPECT_EQ(q.out.find("steps/s"), std::string::npos) << q.out;
}

TEST_F(CliTest, HelpAndVersion) {
    const fs::path d = folder("run");
    const Outcome h = zef(d, "--help");
    EXPECT_EQ(h.status, 0);
    for (const char* word :
         {"steady", "transient", "tabulate", "compare", "export", "plot", "board", "-C", "--quiet",
          "Exit status", "66  an input file missing", "Examples"})
        EXPECT_NE(h.out.find(word), std::string::npos) << word;
    struct Sub {
        const char* name;
        std::vector<const char*> words;
    };
    for (const Sub& s :
         {Sub{"steady", {"--init", "DECK", "Example"}},
          Sub{"transient", {"--no-mass-sweeps", "--init", "Example"}},
          Sub{"tabulate", {"--nodes", "--celsius", "-o", "Example"}},
          Sub{"compare", {"--nodes", "FIN", "Example"}},
          Sub{"export", {"--csv", "--nodes", "Example"}},
          Sub{"plot", {"--title", "--nodes", "Example"}}, Sub{"board", {"ANSWERS", "Example"}}}) {
        SCOPED_TRACE(s.name);
        const Outcome r = zef(d, std::string(s.name) + " --help");
        EXPECT_EQ(r.status, 0);
        for (const char* w : s.words) EXPECT_NE(r.out.find(w), std::string::npos) << w;
    }
    const Outcome v = zef(d, "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "zef1 1.40\n");
}

// The minimal board of the questionnaire's own tests, from a file of
// answers, against the same answers typed at menu entry 3.
TEST_F(CliTest, BoardFromAnswers) {
    const std::string answers = "MINI\nMINI\n6\n4\n.1\n\n\n\nNONE\n2\n2\nN\nN\n25\n0\n0\n";
    const fs::path menu = folder("menu"), cli = folder("cli");
    fs::remove(menu / "PCBMINI.INP");
    zef(menu, "", "\n3\n\n" + answers + "8\n");
    std::ofstream(cli / "board.ans") << answers;
    const Outcome r = zef(cli, "board board.ans");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "zef1 board: wrote MINI.INP\n");
    ASSERT_TRUE(fs::exists(menu / "MINI.INP"));
    EXPECT_TRUE(contents(menu / "MINI.INP") == contents(cli / "MINI.INP"));

    // A dimension that is not positive is refused and answered again by
    // the next line; the answers then run one short.
    std::ofstream(cli / "refused.ans")
        << "MINI2\nMINI\n-6\n6\n4\n.1\n\n\n\nNONE\n2\n2\nN\nN\n25\n0\n";
    const Outcome bad = zef(cli, "board refused.ans");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("refused.ans:3: error: the answer \"-6\" is refused"), std::string::npos)
        << bad.err;
    EXPECT_NE(bad.err.find("refused.ans:17: error: the answers end before the questionnaire does"),
              std::string::npos)
        << bad.err;
}

}  // namespace

// The chart and the CSV reach a pipe or a device as they are (nothing is
// renamed over it), and a file that cannot be written is a write failure,
// never reported as written.
TEST_F(CliTest, ExportsToAPipeAndFailuresToWrite) {
    const fs::path d = folder("pipe");
    ASSERT_EQ(zef(d, "-q export TRHTR.PLT --csv -o FILE.CSV --nodes 1-3").status, 0);
    ASSERT_EQ(mkfifo((d / "PIPE").c_str(), 0600), 0);
    // The reading end is open before zef1 starts; the CSV fits the pipe.
    const int reader = ::open((d / "PIPE").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome r = zef(d, "-q export TRHTR.PLT --csv -o PIPE --nodes 1-3");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(reader);
    EXPECT_EQ(got, contents(d / "FILE.CSV"));
    EXPECT_TRUE(fs::is_fifo(d / "PIPE"));
    for (const char* args : {"-q export TRHTR.PLT --csv -o NOWHERE/X.CSV --nodes 1-3",
                             "-q plot TRHTR.PLT -o NOWHERE/X.SVG --nodes 1-3"}) {
        SCOPED_TRACE(args);
        const Outcome f = zef(d, args);
        EXPECT_EQ(f.status, 2);
        EXPECT_NE(f.err.find("NOWHERE/X."), std::string::npos) << f.err;
        EXPECT_EQ(f.out.find("wrote"), std::string::npos);
    }
}

// Inputs that never end a line (a link to /dev/zero) are refused in bounded
// memory by every reader of the command line.
TEST_F(CliTest, EndlessInputsAreRefused) {
    const fs::path d = folder("zero");
    for (const char* name : {"ZERO.INP", "ZERO.PLT", "ZERO.TXT", "ZERO.CSV"})
        fs::create_symlink("/dev/zero", d / name);
    const struct {
        const char* args;
        int status;
    } cases[] = {
        {"plot ZERO.PLT -o X.SVG --nodes 1", 66},
        {"export ZERO.PLT --csv -o X.CSV --nodes 1", 66},
        {"board ZERO.TXT", 66},
        {"sweep ZERO.INP BOX.TPL -o S1 --steady", 66},
        {"sweep BOX.TPL ZERO.CSV -o S2 --steady", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find("ZERO."), std::string::npos) << r.err;
    }
}

// SSLIN.INP with edits: line n (1-based) replaced by a text, or the text
// inserted before it, or the line deleted.
struct Edit {
    int line;
    char how;  // '=' replace, '+' insert before, '-' delete
    const char* text;
};

void edited_deck(const fs::path& d, const std::string& root, std::vector<Edit> edits) {
    std::vector<std::string> lines = zef::testing::lines_of(contents(d / "SSLIN.INP"));
    std::sort(edits.begin(), edits.end(),
              [](const Edit& a, const Edit& b) { return a.line > b.line; });
    for (const Edit& e : edits) {
        const auto at = lines.begin() + (e.line - 1);
        if (e.how == '=') *at = e.text;
        if (e.how == '+') lines.insert(at, e.text);
        if (e.how == '-') lines.erase(at);
    }
    std::ofstream f(d / (root + ".INP"));
    for (const std::string& l : lines) f << l << '\n';
}

// Every error the listing holds and every typing slip the reader takes
// without a word, at the record that holds it.
TEST_F(CliTest, DeckMistakesAtTheirLines) {
    const fs::path d = folder("slips");
    const struct {
        const char* id;
        std::vector<Edit> edits;
        int status;
        std::string err;  // standard error, the summary line left out
    } cases[] = {
        {"unknown node of a linear conductor",
         {{22, '=', "   30   17       0.5"}},
         1,
         "D.INP:22: error: 17 NOT FOUND IN NODE DATA\n"},
        {"a boundary node named with its sign",
         {{17, '=', "   10  -90       1.0   20   30       2.0"}},
         1,
         "D.INP:17: error: -90 NOT FOUND IN NODE DATA\n"},
        {"an unknown node twice in one record, looked up after the block",
         {{17, '=', "   10   17       1.0   17   30       2.0"}},
         1,
         "D.INP:17: error: 17 NOT FOUND IN NODE DATA\n"
         "D.INP:17: error: 17 NOT FOUND IN NODE DATA\n"
         "D.INP:9: error: NODE   20 IS ISOLATED\n"},
        {"node record shifted: node 0, isolated at its record",
         {{10, '=', "     30       3.0       0.0FRAME"}},
         1,
         "D.INP:10: warning: \"30       3\" in columns 6-15 has no decimal point: F10.3 reads it "
         "as 0.303 (write 303 with a decimal point)\n"
         "D.INP:10: warning: characters run from columns 6-15 into columns 16-25: \"30       "
         "3|.0       0\"\n"
         "D.INP:17: error: 30 NOT FOUND IN NODE DATA\n"
         "D.INP:20: error: 30 NOT FOUND IN NODE DATA\n"
         "D.INP:22: error: 30 NOT FOUND IN NODE DATA\n"
         "D.INP:10: error: NODE    0 IS ISOLATED\n"},
        // The second 30 has mass: the conductors reach it, the first is isolated.
        {"node typed twice",
         {{11, '=', "   30       7.0       1.0COVER"}},
         1,
         "D.INP:11: warning: node 30 is defined twice (first at line 10)\n"
         "D.INP:20: error: 40 NOT FOUND IN NODE DATA\n"
         "D.INP:22: error: 40 NOT FOUND IN NODE DATA\n"
         "D.INP:25: error: 40 NOT FOUND IN NODE DATA\n"
         "D.INP:10: error: NODE   30 IS ISOLATED\n"},
        {"end of the linear conductors missing",
         {{21, '-', ""}},
         1,
         "D.INP:22: error: 0 NOT FOUND IN NODE DATA\n"
         "D.INP:24: error: read error in columns 1-5: \" VARG\" is not an integer\n"
         "D.INP:24: note: reading the flow conductors, begun at line 24; is a 2222222222 "
         "missing above?\n"},
        {"negative conductance",
         {{17, '=', "   10   20      -1.0   20   30       2.0"}},
         0,
         "D.INP:17: warning: negative conductance -1 between nodes 10 and 20\n"},
        {"negative capacitance",
         {{11, '=', "   40       7.0      -2.5COVER"}},
         1,
         "D.INP:11: warning: node 40 has a negative capacitance (-2.5): it is read as a no-mass "
         "node\n"
         "D.INP:22: error: CANNOT CONNECT FLOW CONDUCTOR TO ARITHMETIC NODES\n"},
        // -1 is the board builder's no-mass node.
        {"capacitance -1",
         {{11, '=', "   40       7.0      -1.0COVER"}},
         1,
         "D.INP:22: error: CANNOT CONNECT FLOW CONDUCTOR TO ARITHMETIC NODES\n"},
        {"a full-width value beside another",
         {{5, '=',
           "       0.0       0.0       0.00.00390625    -273.0       0.0       0.0       0.0"}},
         0,
         ""},
        {"implied decimals",
         {{9, '=', "   20      20.0         4BOARD"},
          {17, '=', "   10   20   3000E-4   20   30       2.0"}},
         0,
         "D.INP:9: warning: \"4\" in columns 16-25 has no decimal point: F10.3 reads it as 0.004 "
         "(write 4 with a decimal point)\n"
         "D.INP:17: warning: \"3000E-4\" in columns 11-20 has no decimal point: E10.3 reads it "
         "as 0.0003 (write 0.3 with a decimal point)\n"},
        {"a boundary node no conductor reaches",
         {{14, '+', "  -70       0.0       0.0SPARE"}},
         0,
         "D.INP:14: warning: boundary node 70: no conductor reaches it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        edited_deck(d, "D", c.edits);
        const Outcome r = zef(d, "steady D");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.substr(0, r.err.find("zef1: D.INP rejected")), c.err);
        // --strict: a warning is an error, nothing is solved.
        fs::remove(d / "D.FIN");
        const Outcome s = zef(d, "steady D --strict");
        const bool warned = c.err.find("warning") != std::string::npos;
        EXPECT_EQ(s.status, warned ? 1 : c.status);
        EXPECT_EQ(s.err.find(": warning:"), std::string::npos);
        EXPECT_EQ(fs::exists(d / "D.FIN"), !warned && c.status == 0);
    }
}

// zef1 check reads the deck as an analysis would, writes nothing beside it.
TEST_F(CliTest, CheckReadsWithoutSolving) {
    const fs::path d = folder("check");
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = files();
    const struct {
        const char* args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"check BOX", 0, "zef1 check: BOX.INP: 5 nodes, no errors, 0 warnings\n", ""},
        {"check ERRORS --steady", 1, "", "ERRORS.INP:34: error: 66 NOT FOUND IN NODE DATA\n"},
        {"check ERRORS", 1, "",
         "ERRORS.INP:3: error: NO PROBLEM END TIME\nERRORS.INP:3: error: NO OUTPUT INTERVAL\n"},
        {"check SSLIN --steady --strict", 0, "zef1 check: SSLIN.INP: 6 nodes", ""},
        {"check INITT --steady", 0, "zef1 check: INITT.INP", ""},
        {"check NOSUCH", 66, "", "NOSUCH.INP: error: the deck cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(files(), before);
}

// A post-processor that stops leaves the earlier file as it was; tabulate
// names the count of times and the limit, and --from, --to, --every choose
// the times; a node of --nodes the file does not hold is named.
TEST_F(CliTest, PostProcessorsRefuseWithoutTouchingEarlierFiles) {
    const fs::path d = folder("post");
    zef::testing::write_plot_text(d / "T271.PLT", 3, 271, 10.0);
    zef::testing::write_plot_text(d / "N151.PLT", 151, 2, 10.0);
    const struct {
        const char* args;
        int status;
        const char* err;  // a part of standard error; "" when none
        int rows;         // report rows of times; -1: the earlier file kept
    } cases[] = {
        {"tabulate T271 -o OUT.RPT --nodes 1-3", 1,
         "T271.PLT: error: the plot file has 271 times; a report holds at most 100: choose them "
         "with --from T, --to T or --every N",
         -1},
        {"tabulate N151 -o OUT.RPT --nodes 1-3", 1, "151 NODES...TOO MANY", -1},
        {"tabulate RFBADTIM -o OUT.RPT --nodes 1-10", 1, "RFBADTIM.PLT:", -1},
        {"tabulate T271 -o OUT.RPT --nodes 1-3 --every 2", 64,
         "136 of the plot file's 271 times chosen; a report holds 1 to 100", -1},
        {"tabulate T271 -o OUT.RPT --nodes 1-3 --from 5000", 64, "0 of the plot file's 271", -1},
        {"tabulate T271 -o OUT.RPT --nodes 7 --every 3", 1,
         "T271.PLT: error: node 7 of --nodes is not in the plot file", -1},
        {"tabulate T271 -o OUT.RPT --nodes 2,5-9 --every 3", 1,
         "none of the nodes 5-9 of --nodes is in the plot file", -1},
        {"export T271 -o OUT --nodes 4", 1, "node 4 of --nodes is not in the plot file", -1},
        {"plot T271.PLT -o OUT.SVG --nodes 1,4", 1, "node 4 of --nodes", -1},
        {"export SSLIN.FIN --csv -o OUT.CSV --nodes 11", 1,
         "node 11 of --nodes is not in the final temperatures file", -1},
        {"tabulate T271 -o OUT.RPT --nodes 1-3 --every 3", 0, "", 91},
        {"tabulate T271 -o OUT.RPT --nodes 1 --from 100 --to 300", 0, "", 21},
        {"tabulate T271 -o OUT.RPT --nodes 1 --from 100 --to 300 --every 10", 0, "", 3},
    };
    ASSERT_EQ(zef(d, "steady SSLIN").status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        for (const char* f : {"OUT.RPT", "OUT.PRN", "OUT.SVG", "OUT.CSV"})
            std::ofstream(d / f) << "EARLIER\n";
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        if (*c.err == '\0') EXPECT_EQ(r.err, "");
        for (const char* f : {"OUT.RPT", "OUT.PRN", "OUT.SVG", "OUT.CSV"}) {
            if (c.rows >= 0 && std::string(f) == "OUT.RPT") continue;
            EXPECT_EQ(contents(d / f), "EARLIER\n") << f;
        }
        if (c.rows < 0) continue;
        int rows = 0;
        for (const std::string& l : zef::testing::lines_of(contents(d / "OUT.RPT")))
            rows += l.size() > 15 && l[10] == '.' ? 1 : 0;
        EXPECT_EQ(rows, c.rows);
    }
    // A folder for temporary files whose name has a period, a plot file in a
    // folder whose name has one: the chosen times are copied beside it and
    // removed.
    fs::create_directory(d / "run.v1");
    fs::copy_file(d / "T271.PLT", d / "run.v1" / "T271.PLT");
    const Outcome r = shell(d, "TMPDIR=/tmp/no.such '" + kZef.string() +
                                   "' tabulate run.v1/T271 -o run.v1/X.RPT --nodes 1 --every 3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(d / "run.v1" / "X.RPT"));
    for (const fs::path& f : {d, d / "run.v1"})
        for (const auto& e : fs::directory_iterator(f))
            EXPECT_EQ(e.path().filename().string().rfind("zef1-", 0), std::string::npos)
                << e.path();
}

// The chart's legend names the nodes from the deck beside the plot file or
// from --deck; the help marks --nodes required where it is.
TEST_F(CliTest, PlotNamesAndRequiredNodes) {
    const fs::path d = folder("plot");
    fs::create_directory(d / "alone");
    fs::copy_file(d / "TRHTR.PLT", d / "alone" / "TRHTR.PLT");
    const struct {
        const char* args;
        int status;
        const char* found;  // in the chart, or on standard error when it fails
    } cases[] = {
        {"plot TRHTR.PLT -o X.SVG --nodes 3", 0, ">3 LAMP<"},
        {"plot alone/TRHTR.PLT -o X.SVG --nodes 3", 0, ">node 3<"},
        {"plot alone/TRHTR.PLT -o X.SVG --nodes 3 --deck TRHTR.INP --time-unit min", 0,
         "Time (min)"},
        {"plot alone/TRHTR.PLT -o X.SVG --nodes 3 --deck NOSUCH.INP", 66, "NOSUCH.INP: error:"},
        {"plot TRHTR.PLT -o X.SVG", 64, "--nodes is required"},
        {"tabulate TRHTR -o X.RPT", 64, "--nodes is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove(d / "X.SVG");
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string where = c.status == 0 ? contents(d / "X.SVG") : r.err;
        EXPECT_NE(where.find(c.found), std::string::npos) << where;
    }
    for (const char* cmd : {"tabulate", "compare", "plot"})
        EXPECT_NE(zef(d, std::string(cmd) + " --help").out.find("--nodes RANGES REQUIRED"),
                  std::string::npos)
            << cmd;
    EXPECT_NE(zef(d, "export --help").out.find("REQUIRED but for a final temperatures file"),
              std::string::npos);
}

// An output is never one of the inputs, under any spelling of its name:
// the command is wrong usage and the input keeps every byte.
TEST_F(CliTest, AnOutputIsNeverAnInput) {
    const fs::path d = folder("same");
    ASSERT_EQ(zef(d, "-q transient BOX").status, 0);
    fs::create_symlink("BOX.PLT", d / "link.plt");
    const std::string plot = contents(d / "BOX.PLT"), fin = contents(d / "BOX.FIN");
    const std::string abs = (d / "BOX.PLT").string();
    for (const std::string& args : std::vector<std::string>{
             "export BOX.PLT --csv --nodes 1-3 -o BOX.PLT",
             "export BOX.PLT --csv --nodes 1-3 -o ./BOX.PLT",
             "export BOX.PLT --csv --nodes 1-3 -o " + abs,
             "export BOX.PLT --csv --nodes 1-3 -o box.plt",
             "export BOX.PLT --csv --nodes 1-3 -o link.plt", "plot BOX.PLT --nodes 1-3 -o BOX.PLT",
             "plot BOX.PLT --nodes 1-3 -o ../same/box.PLT", "export BOX.FIN --csv -o BOX.FIN",
             "export BOX.FIN --csv -o ./box.fin"}) {
        SCOPED_TRACE(args);
        const Outcome r = zef(d, args);
        EXPECT_EQ(r.status, 64) << r.err;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
        EXPECT_TRUE(contents(d / "BOX.PLT") == plot);
        EXPECT_TRUE(contents(d / "BOX.FIN") == fin);
    }
}

// A file written gets exactly the name given: a file whose name differs
// only in case is another file, and is left alone.
TEST_F(CliTest, OutputNamesAreExact) {
    const fs::path d = folder("exact");
    ASSERT_EQ(zef(d, "-q transient BOX").status, 0);
    for (const char* other : {"Orbit.csv", "Chart.SVG", "RUN.RPT", "SHEET.PRN"})
        std::ofstream(d / other) << "the user's own\n";
    const struct {
        const char* args;
        const char* written;
        const char* other;
    } cases[] = {
        {"export BOX.PLT --csv --nodes 1-3 -o orbit.csv", "orbit.csv", "Orbit.csv"},
        {"plot BOX.PLT --nodes 1-3 -o chart.svg", "chart.svg", "Chart.SVG"},
        {"compare BOX.FIN --nodes 1-3 -o run.rpt", "run.rpt", "RUN.RPT"},
        {"tabulate BOX.PLT --nodes 1-3 -o Run.Rpt", "Run.Rpt", "RUN.RPT"},
        {"export BOX.PLT --nodes 1-3 -o sheet", "sheet.PRN", "SHEET.PRN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("wrote ") + c.written), std::string::npos) << r.out;
        EXPECT_TRUE(fs::exists(d / c.written));
        EXPECT_EQ(contents(d / c.other), "the user's own\n");
    }
    // Two decks whose names differ in case: each run writes its own files.
    const fs::path two = dir_ / "two";
    fs::create_directories(two);
    fs::copy_file(kSource / "examples" / "BOX.INP", two / "BOX.INP");
    fs::copy_file(kSource / "examples" / "BOX.INP", two / "box.inp");
    std::ofstream(two / "BOX.FIN") << "the other deck's\n";
    std::ofstream(two / "BOX.OUT") << "the other deck's\n";
    EXPECT_EQ(zef(two, "-q steady box").status, 0);
    EXPECT_EQ(contents(two / "BOX.FIN"), "the other deck's\n");
    EXPECT_EQ(contents(two / "BOX.OUT"), "the other deck's\n");
    EXPECT_TRUE(fs::exists(two / "box.FIN"));
    EXPECT_TRUE(fs::exists(two / "box.OUT"));
}

// A count the user types does not decide the memory the run takes: the
// largest --no-mass-sweeps runs in the memory of the smallest.
TEST_F(CliTest, NoMassSweepsInBoundedMemory) {
    const fs::path d = folder("sweeps");
    const Outcome r = zef(d, "-q transient BOX --no-mass-sweeps 2147483647");
    EXPECT_EQ(r.status, 0) << r.err;
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory, so a limit on it says nothing there.
#if defined(__SANITIZE_ADDRESS__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    const Outcome limited = shell(d, "ulimit -v 1000000 && timeout 60 '" + kZef.string() +
                                         "' -q transient BOX --no-mass-sweeps 99999999");
    EXPECT_EQ(limited.status, 0) << limited.err;
}

// Numbers of the options: NaN and infinity are no numbers a solver can
// take, and a range is said as a person reads it.
TEST_F(CliTest, NumbersOfTheOptions) {
    const fs::path d = folder("numbers");
    const struct {
        const char* args;
        const char* err;
    } cases[] = {
        {"transient BOX --method implicit --atol nan", "--atol: 'nan' is not a finite number"},
        {"transient BOX --method implicit --rtol NaN", "--rtol: 'NaN' is not a finite number"},
        {"transient BOX --method implicit --max-step nan", "'nan' is not a finite number"},
        {"transient BOX --method implicit --atol inf", "'inf' is not a finite number"},
        {"transient BOX --method implicit --rtol -infinity", "is not a finite number"},
        {"transient BOX --method implicit --max-step 1e999", "'1e999' is not a finite number"},
        {"transient BOX --method implicit --atol 0", "'0' is not greater than 0"},
        {"transient BOX --method implicit --atol -1E-5", "is not greater than 0"},
        {"transient BOX --method implicit --atol 1e-5x", "'1e-5x' is not a number"},
        {"transient BOX --no-mass-sweeps -1", "'-1' is not a whole number from 0 to 2147483647"},
        {"transient BOX --no-mass-sweeps 2147483648", "from 0 to 2147483647"},
        {"sweep BOX.TPL c.csv -o s -j 0 --steady", "'0' is not a whole number from 1 to"},
        {"sweep BOX.TPL c.csv -o s --throttle -5 --emit --steady", "from 1 to 2147483647"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_LT(r.err.size(), 200u) << r.err;
    }
}

// A listing that cannot be written keeps the earlier results: the run's
// final temperatures and plot files take their names only together with it.
TEST_F(CliTest, AFailedListingKeepsTheEarlierResults) {
    const fs::path d = folder("limit");
    std::ofstream(d / "BOX.FIN") << "earlier\n";
    std::ofstream(d / "BOX.PLT") << "earlier\n";
    const Outcome r =
        shell(d, "ulimit -f 4 && timeout 60 '" + kZef.string() + "' -q transient BOX");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("write failed (File too large) on unit 2, file BOX.OUT"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(contents(d / "BOX.FIN"), "earlier\n");
    EXPECT_EQ(contents(d / "BOX.PLT"), "earlier\n");
    for (const auto& e : fs::directory_iterator(d))
        EXPECT_EQ(e.path().string().find("zef1-part"), std::string::npos) << e.path();
    // Without the limit the same run replaces them.
    EXPECT_EQ(zef(d, "-q transient BOX").status, 0);
    EXPECT_NE(contents(d / "BOX.FIN"), "earlier\n");
}

// Normal conditions of a run are said as such, before anything is written:
// another run holding the listing, --init naming the listing, a file of the
// wrong kind, a FIFO.
TEST_F(CliTest, InitialTemperaturesAndAListingInUse) {
    const fs::path d = folder("init");
    std::ofstream(d / "INITT.OUT") << "the earlier listing\n";
    fs::create_symlink("INITT.OUT", d / "listing.lnk");
    ASSERT_EQ(mkfifo((d / "FIFO").c_str(), 0600), 0);
    ASSERT_EQ(zef(d, "-q transient BOX").status, 0);
    const struct {
        std::string init;
        int status;
        const char* err;
    } cases[] = {
        {"INITT.OUT", 64, "is the run's own listing"},
        {"initt.out", 64, "is the run's own listing"},
        {"./INITT.OUT", 64, "is the run's own listing"},
        {(d / "INITT.OUT").string(), 64, "is the run's own listing"},
        {"listing.lnk", 64, "is the run's own listing"},
        {"FIFO", 66, "FIFO: error: the initial temperatures file is not a regular file"},
        {"BOX.PLT", 1, "BOX.PLT: error: not a final temperatures file: record 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        const Outcome r = zef(d, "steady INITT --init " + c.init);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
        if (c.status == 64) EXPECT_EQ(contents(d / "INITT.OUT"), "the earlier listing\n");
    }
    // flock(1) holds the listing as a run of the same deck does.
    const Outcome busy =
        shell(d, "flock BOX.OUT sh -c \"timeout 60 '" + kZef.string() + "' transient BOX\"");
    EXPECT_EQ(busy.status, 2);
    EXPECT_NE(busy.err.find("BOX.OUT is in use by another program"), std::string::npos) << busy.err;
}

// The output of a menu entry's dialogue is checked as itself: the error
// names it and says why, with status 2; an empty name is wrong usage; a
// device is written as it is.
TEST_F(CliTest, OutputErrorsNameTheOutput) {
    const fs::path d = folder("outputs");
    ASSERT_EQ(zef(d, "-q transient BOX").status, 0);
    fs::create_directories(d / "FOLDER");
    std::ofstream(d / "HELD.RPT") << "held\n";
    std::ofstream(d / "HELD.PRN") << "held\n";
    const struct {
        const char* args;
        int status;
        const char* err;
    } cases[] = {
        {"tabulate BOX.PLT --nodes 1-3 -o FOLDER", 2,
         "FOLDER: error: cannot be written (it is a folder)"},
        {"compare BOX.FIN --nodes 1-3 -o FOLDER", 2,
         "FOLDER: error: cannot be written (it is a folder)"},
        {"tabulate BOX.PLT --nodes 1-3 -o NOWHERE/R.RPT", 2,
         "NOWHERE/R.RPT: error: cannot be written (its folder NOWHERE does not exist)"},
        {"compare BOX.FIN --nodes 1-3 -o NOWHERE/R.RPT", 2,
         "NOWHERE/R.RPT: error: cannot be written"},
        {"export BOX.PLT --nodes 1-3 -o NOWHERE/R", 2, "NOWHERE/R.PRN: error: cannot be written"},
        {"tabulate BOX.PLT --nodes 1-3 -o ''", 64, "-o names no file"},
        {"compare BOX.FIN --nodes 1-3 -o ''", 64, "-o names no file"},
        {"export BOX.PLT --nodes 1-3 -o ''", 64, "-o names no file"},
        {"export BOX.PLT --csv --nodes 1-3 -o ''", 64, "-o names no file"},
        {"plot BOX.PLT --nodes 1-3 -o ''", 64, "-o names no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(d, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind(c.err, 0) == 0 || r.err.find(c.err) != std::string::npos, true)
            << r.err;
        EXPECT_EQ(r.err.find("File could not be opened"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(d / ".PRN"));
    for (const char* args :
         {"tabulate BOX.PLT --nodes 1-3 -o HELD.RPT", "compare BOX.FIN --nodes 1-3 -o HELD.RPT",
          "export BOX.PLT --nodes 1-3 -o HELD"}) {
        SCOPED_TRACE(args);
        const std::string held = std::string(args).find("export") == 0 ? "HELD.PRN" : "HELD.RPT";
        const Outcome r = shell(d, "flock " + held + " timeout 60 '" + kZef.string() + "' " + args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(held + ": error: cannot be written (in use by another program)"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(contents(d / held), "held\n");
    }
    // Standard output as a device: the file's records (a report names the
    // file it is written to), and no file /dev/stdout.PRN.
    const struct {
        const char* args;
        const char* file;
    } devices[] = {
        {"tabulate BOX.PLT --nodes 1-3 -o", "T.RPT"},
        {"compare BOX.FIN --nodes 1-3 -o", "C.RPT"},
        {"export BOX.PLT --nodes 1-3 -o", "E.PRN"},
    };
    for (const auto& c : devices) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(zef(d, std::string("-q ") + c.args + " " + c.file).status, 0);
        const Outcome r = zef(d, std::string("-q ") + c.args + " /dev/stdout");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(zef::testing::lines_of(r.out).size(),
                  zef::testing::lines_of(contents(d / c.file)).size())
            << r.out;
    }
    EXPECT_FALSE(fs::exists("/dev/stdout.PRN"));
}

// The board's answers that run out name the next question by its text,
// not the form drawn around it.
TEST_F(CliTest, BoardNextQuestionIsItsText) {
    const fs::path d = folder("board");
    const struct {
        const char* answers;
        const char* question;
    } cases[] = {
        {"", "next question: What will be the name of this file?\n"},
        {"MINI\nMINI\n6\n4\n.1\n\n\n\nNONE\n2\n2\nN\nN\n25\n0\n1\n",
         "connected to what BOARD NODE ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        std::ofstream(d / "short.ans") << c.answers;
        const Outcome r = zef(d, "board short.ans");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.question), std::string::npos) << r.err;
        for (char ch : r.err) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << r.err;
    }
}

// A classic transient whose output stops are far apart obeys a signal at
// once, not at its next record: one output interval over the whole orbit
// and a step of 0.0005 s is millions of steps without a write.
TEST_F(CliTest, ClassicTransientObeysASignalBetweenOutputStops) {
    const fs::path d = folder("signal");
    std::vector<std::string> deck = zef::testing::lines_of(contents(d / "BOX.INP"));
    ASSERT_EQ(deck[20].substr(0, 30), "       0.0    5400.0     600.0");
    ASSERT_EQ(deck[21].substr(0, 50), "     300.0       0.0       0.0    1    0    0    2");
    deck[20].replace(0, 30, "       0.0    5400.0    5400.0");
    deck[21].replace(0, 50, "       0.0       0.0    0.0005    1    0    0    1");
    std::ofstream slow(d / "SLOW.INP");
    for (const std::string& l : deck) slow << l << '\n';
    slow.close();
    // The time from the signal to the end, in milliseconds, on standard output.
    const Outcome r = shell(d, "{ '" + kZef.string() +
                                   "' -q transient SLOW & p=$!; sleep 0.3; a=$(date +%s%N); "
                                   "kill -TERM $p; wait $p; s=$?; echo $(( ($(date +%s%N) - a) / "
                                   "1000000 )); (exit $s); }");
    EXPECT_EQ(r.status, 143) << r.err;
    EXPECT_LT(std::stol(r.out), 500) << r.out;
    EXPECT_FALSE(fs::exists(d / "SLOW.FIN"));
}
