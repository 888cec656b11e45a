// zef1 fit and zef1 sensitivity as whole programs: the example correlation
// and its files, the fitted deck's run as zef1 steady writes it, every
// exit status, the faults of the measured table at their lines, and zef1
// handing both to the correlation program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fit/correlation_deck.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;

const fs::path kSource = ZEF_SOURCE_DIR;
const fs::path kZef = fs::path(ZEF_BINARY_DIR) / "src" / "zef1";
// Run directly only to compare its help with what zef1 prints after handing over; the other calls
// go through kZef, so the handing over is exercised with them.
const fs::path kFitProgram = fs::path(ZEF_BINARY_DIR) / "src" / "zef1-fit";

// The result of one run. A status of -1 means the command did not exit by itself, so it can't be
// mistaken for one of the programs' own statuses.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// GoogleTest builds a new fixture for each test, so dir_ is constructed again and SetUp fills it
// again: a test may overwrite the decks or leave output behind without the next one relying on it.
class FitCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The programs started by zef() inherit this. By convention it stands in for the clock in
        // written output, which matters where two runs are compared as whole files. The last
        // argument replaces a value already set outside.
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        for (const char* f : {"INSTR.TPL", "instr_measured.csv"})
            fs::copy_file(kSource / "examples" / f, dir_ / f);
        dir_.put("SERIES.TPL", zef_test::series_template());
        dir_.put("MASS.TPL", zef_test::transient_template());
    }
    // Runs the program in the test's folder, so the file names in args are relative to it. The
    // arguments reach the shell unquoted and are split at blanks; a shell character in them would
    // be interpreted.
    Outcome zef(const std::string& args, const fs::path& program = kZef) {
        // A hung program is ended after 120 seconds instead of stopping the whole suite, and one
        // that reads its input meets the end of it at once. Both output files are overwritten by
        // the next call, hence the copies in Outcome.
        const std::string cmd = "cd '" + dir_.path().string() + "' && timeout 120 '" +
                                program.string() + "' " + args + " >out.txt 2>err.txt </dev/null";
        // The value of system() is a wait status, not an exit status: WEXITSTATUS means something
        // only when WIFEXITED holds.
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, contents(dir_ / "out.txt"),
                contents(dir_ / "err.txt")};
    }
    zef::testing::TempFolder dir_{"fitcli"};
};

// EPS appears twice because it has no placeholder: --scale names the conductors it multiplies,
// --param gives its start and bounds. No analysis and no output folder are set here, so each test
// appends its own.
const std::string kInstrument =
    "fit INSTR.TPL instr_measured.csv --param GA=1,0.01,100 --param GB=1,0.01,100 "
    "--param Q=10,0,100 --scale EPS=" +
    std::string(zef_test::kPlateBRadiators) + " --param EPS=1,0.05,1.5";

TEST_F(FitCli, TheExampleFitsAndItsFittedDeckRunsAsZefSteadyRunsIt) {
    const Outcome r = zef(kInstrument + " -o out --steady");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    for (const char* f : {"fit.txt", "fit.json", "fitted.INP", "fitted.OUT", "fitted.FIN"})
        EXPECT_TRUE(fs::exists(dir_ / "out" / f)) << f;
    const std::string txt = contents(dir_ / "out" / "fit.txt");
    EXPECT_NE(txt.find("Result: converged"), std::string::npos) << txt;
    EXPECT_NE(txt.find("EPS"), std::string::npos);
    const std::string json = contents(dir_ / "out" / "fit.json");
    EXPECT_NE(json.find("\"status\": \"converged\""), std::string::npos);
    EXPECT_NE(json.find("\"correlation\": ["), std::string::npos);

    // The second run has a folder of its own; in out it would write over the very fitted.FIN it is
    // to be compared with.
    fs::create_directory(dir_ / "again");
    fs::copy_file(dir_ / "out" / "fitted.INP", dir_ / "again" / "fitted.INP");
    // The fit was given no solver, yet its own run of the fitted deck must match this Newton run
    // byte for byte. Another solver here could differ in the last digits and fail the comparison.
    ASSERT_EQ(zef("-C again steady fitted.INP --solver newton").status, 0);
    EXPECT_EQ(contents(dir_ / "again" / "fitted.FIN"), contents(dir_ / "out" / "fitted.FIN"));
}

// The statuses sort the outcomes: 1 for a fault inside the measured table, 64 for a wrong command
// line, 66 for a table that is not there, 6 for a fit cut short, and 0 for a fit that only warns.
TEST_F(FitCli, ExitStatusesAndFaultsBeforeAnySolve) {
    dir_.put("unknown.csv", "node,temperature\n1,20\n99,21\n");
    dir_.put("bad.csv", "node,temperature,sigma\n1,20,0.1\n2,2O,0.1\n");
    dir_.put("twice.csv", "node,temperature\n1,20\n1,21\n");
    // Only nodes 1 and 3 are measured. Without the middle node nothing separates G1 from G2, which
    // the last case needs for its warning.
    dir_.put("ends.csv", "node,temperature\n1,10\n3,2.857\n");
    dir_.put("late.csv", "time,node,temperature\n100,1,20\n5000,1,21\n");
    struct Case {
        const char* id;
        std::string args;
        int status;
        // Looked for anywhere in the error output, so a case fixes the telling part of a message
        // and not all of it.
        const char* err;
    } cases[] = {
        {"unknown node", "fit SERIES.TPL unknown.csv --param G1=1 --param G2=1 --steady", 1,
         "unknown.csv:3: error: node 99 is not in the deck"},
        {"bad number", "fit SERIES.TPL bad.csv --param G1=1 --param G2=1 --steady", 1,
         "bad.csv:3: error: temperature \"2O\" is not a number"},
        {"duplicated", "fit SERIES.TPL twice.csv --param G1=1 --param G2=1 --steady", 1,
         "twice.csv:3: error: node 1 is measured already on line 2"},
        {"time outside", "fit MASS.TPL late.csv --param C=900 --param G=0.5 --transient", 1,
         "late.csv:3: error: time 5000 is outside the run (0 to 4000)"},
        {"no such table", "fit SERIES.TPL none.csv --param G1=1 --param G2=1 --steady", 66,
         "none.csv: error"},
        {"placeholder left", "fit SERIES.TPL ends.csv --param G1=1 --steady", 64,
         "placeholder {G2} has no --param"},
        {"bad bound", "fit SERIES.TPL ends.csv --param G1=1,2,3 --param G2=1 --steady", 64,
         "outside its bounds"},
        {"bad loss", "fit SERIES.TPL ends.csv --param G1=1 --param G2=1 --loss cauchy --steady", 64,
         "--loss cauchy"},
        {"no analysis", "fit SERIES.TPL ends.csv --param G1=1 --param G2=1", 64,
         "give --steady or --transient"},
        {"method of steady",
         "fit SERIES.TPL ends.csv --param G1=1 --param G2=1 --steady --method implicit", 64,
         "options of --transient"},
        {"scale of nothing",
         "fit SERIES.TPL ends.csv --param G1=1 --param G2=1 --scale Q=heat:7 --param Q=1 --steady",
         64, "the deck has no heat load 7"},
        {"iterations", kInstrument + " -o cut --max-iterations 1 --steady", 6,
         "not converged within --max-iterations 1"},
        {"told apart", "fit SERIES.TPL ends.csv --param G1=1 --param G2=2 -o ends --steady", 0,
         "zef1 fit: warning: the sensors cannot tell G1 and G2 apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Outcome r = zef(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The two cases that get as far as fitting name their folders with -o (cut and ends), so a
    // folder called fit would come from one of the rejected cases.
    EXPECT_FALSE(fs::exists(dir_ / "fit")) << "a rejected fit writes nothing";
}

TEST_F(FitCli, SensitivityTableAndCsv) {
    const Outcome r =
        zef("sensitivity SERIES.TPL --param G1=0.5 --param G2=2 --nodes 1-2 --csv s.csv --steady");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("degrees for +10 % of the value"), std::string::npos) << r.out;
    const std::string csv = contents(dir_ / "s.csv");
    // Cut just after the line feed, so the comparison covers the carriage return of the header's
    // line end as well.
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
              "node,temperature,dT/dG1,dT/dG2,G1 +10%,G2 +10%\r\n");
    // T1 = 4/G1 + 4/G2: dT1/dG1 = -16, and 10 % of G1 moves it by -0.8;
    // exactly, from the Newton system.
    EXPECT_NE(r.out.find("derivatives from the Newton system"), std::string::npos) << r.out;
    // The rest of the row: T1 = 8 + 2 = 10, dT1/dG2 = -4/2^2 = -1, and 10 % of G2 is 0.2, which
    // gives -0.2. The line ends on both sides make it match a whole row, not part of one.
    EXPECT_NE(csv.find("\r\n1,10,-16,-1,-0.8,-0.2\r\n"), std::string::npos) << csv;
    // Bounds belong to a fit. Here they are refused as a wrong command line although 0.5 lies
    // between 0 and 1.
    EXPECT_EQ(zef("sensitivity SERIES.TPL --param G1=0.5,0,1 --param G2=2 --steady").status, 64);

    // No time is asked for, so the table is given at the end of the run and the output has to say
    // so.
    const Outcome t =
        zef("sensitivity MASS.TPL --param C=900 --param G=0.5 --csv t.csv --transient");
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_NE(t.out.find("at time 4000, the end of the run"), std::string::npos) << t.out;
    // Thirty characters reach just into the heading of the second derivative; the comparison stops
    // there.
    EXPECT_EQ(contents(dir_ / "t.csv").substr(0, 30), "time,node,temperature,dT/dC,dT");
}

// zef1 becomes the correlation program with the same arguments: the same
// help, statuses and folder; without that program it says so, status 69.
TEST_F(FitCli, HandedToTheCorrelationProgram) {
    const Outcome help = zef("fit --help");
    ASSERT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, zef("fit --help", kFitProgram).out);
    const Outcome all = zef("--help");
    for (const char* sub : {"\n  fit ", "\n  sensitivity "})
        EXPECT_NE(all.out.find(sub), std::string::npos) << sub;
    // There is no ends.csv in this folder, yet the status is 64 and not the 66 of a missing table:
    // the missing analysis is found first, and its status comes back through zef1 unchanged.
    EXPECT_EQ(zef("fit SERIES.TPL ends.csv --param G1=1 --param G2=1").status, 64);

    fs::create_directory(dir_ / "sub");
    fs::copy_file(dir_ / "SERIES.TPL", dir_ / "sub" / "SERIES.TPL");
    // The table exists in sub alone, so a fit that succeeds must have read it there. The output
    // folder is checked in sub too: -C has to hold for reading and writing.
    dir_.put("sub/ends.csv", "node,temperature\n1,10\n3,2.857\n");
    const Outcome in_sub =
        zef("-C sub fit SERIES.TPL ends.csv --param G1=1 --param G2=2 -o ends --steady");
    EXPECT_EQ(in_sub.status, 0) << in_sub.err;
    EXPECT_TRUE(fs::exists(dir_ / "sub" / "ends" / "fit.txt"));

    // A copy of zef1 with no zef1-fit beside it. The message must name the path in this folder,
    // which shows that the program is looked for next to the running zef1.
    fs::create_directory(dir_ / "alone");
    fs::copy_file(kZef, dir_ / "alone" / "zef1");
    const Outcome lost =
        zef("sensitivity SERIES.TPL --param G1=1 --param G2=1 --steady", dir_ / "alone" / "zef1");
    EXPECT_EQ(lost.status, 69);
    EXPECT_NE(lost.err.find("zef1 sensitivity: error: model correlation runs in the program "
                            "zef1-fit, which is not installed"),
              std::string::npos)
        << lost.err;
    EXPECT_NE(lost.err.find((dir_ / "alone" / "zef1-fit").string()), std::string::npos);
    // Help is still given with status 0 when the correlation program is not there, unlike the
    // sensitivity run above.
    EXPECT_EQ(zef("fit --help", dir_ / "alone" / "zef1").status, 0);
}

}  // namespace
