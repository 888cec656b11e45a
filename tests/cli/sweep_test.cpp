// zef1 sweep as a whole program in a fresh folder: a template with
// placeholders in integer, fixed and exponent fields; values that do not
// fit; a study run here against separate runs of its decks; the same study
// emitted and run by GNU parallel, then collected; the Slurm script; cases
// that fail.
#include "export/sweep.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/csv.h"
#include "support/one_node_deck.h"
#include "support/strict_csv.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;
using zef::testing::lines_of;

const fs::path kSource = ZEF_SOURCE_DIR;
// The emitted job lines and the Slurm script are compared with this exact path text, so it must be
// spelled the way the program reports its own location.
const fs::path kZef = fs::path(ZEF_BINARY_DIR) / "src" / "zef1";

struct Outcome {
    // Stays -1 for a command that did not exit by itself, for instance one ended by a signal; an
    // exit status of a process is 0 to 255, so the two cannot be confused.
    int status = -1;
    std::string out;
    std::string err;
};

// The linear network fixture with a placeholder in the MAX ITERATIONS
// field (I5), the chip's capacitance (F10.3), the chip-board conductance
// (E10.3) and the chip's dissipation (E10.4).
std::string plate_template() {
    // Lines count from 0 here and from 1 in the program's messages: lines[5] is reported as
    // PLATE.TPL:6 and lines[16] as PLATE.TPL:17.
    std::vector<std::string> lines =
        lines_of(contents(kSource / "tests" / "fixtures" / "SSLIN.INP"));
    // The first 60 characters are kept and " {IT}" is five characters long, so the placeholder
    // ends exactly at the right edge of columns 61-65.
    lines[5] = lines[5].substr(0, 60) + " {IT}";
    // {C} stands in columns 23-25, the right end of the field in columns 16-25, and the text field
    // starts right after it. Moving it one column to the right would put it across two fields,
    // which is what the across_two_fields case below relies on.
    lines[7] = "   10      20.0       {C}CHIP";
    lines[16] = "   10   20       {G}   20   30       2.0";
    lines[34] = "   10       2.0       {Q}CHIP DISSIPATION";
    std::string s;
    for (const std::string& l : lines) s += l + '\n';
    return s;
}

// Each test gets its own fixture object, hence its own folder with a fresh PLATE.TPL. A test adds
// its cases.csv, runs the program through zef() and reads the study folder back from disk.
class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The programs started by run() inherit this. SOURCE_DATE_EPOCH is the usual convention
        // for pinning the time a program reports, and the tests below compare the files of
        // separate runs byte for byte.
        setenv("SOURCE_DATE_EPOCH", "615546330", 1);
        write("PLATE.TPL", plate_template());
    }

    void write(const std::string& name, const std::string& text) { dir_.put(name, text); }

    // Runs the command through the shell, in the test's folder unless another is given. The output
    // files always go to the test's folder, so a deck run alone in its own folder gets no extra
    // files there. Each call overwrites the output of the one before, which is why both files are
    // read into the result before returning.
    Outcome run(const std::string& command, const fs::path& in = {}) {
        const fs::path d = in.empty() ? dir_.path() : in;
        // The command must start with a program, since timeout executes it directly. A run that
        // takes longer than 120 seconds is stopped and gives status 124, so a hang shows up as a
        // wrong status. The empty standard input keeps a program from waiting for a terminal.
        const std::string cmd = "cd '" + d.string() + "' && timeout 120 " + command +
                                " </dev/null >'" + (dir_ / "stdout").string() + "' 2>'" +
                                (dir_ / "stderr").string() + "'";
        // std::system returns a wait status, not the exit code, so it has to be decoded before it
        // can be compared with values such as 64.
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = contents(dir_ / "stdout");
        r.err = contents(dir_ / "stderr");
        return r;
    }
    // The program's path is quoted but args is not: the shell splits it into words, and quotes
    // inside it, as in --future 'a b', work as they would when typed.
    Outcome zef(const std::string& args, const fs::path& in = {}) {
        return run("'" + kZef.string() + "' " + args, in);
    }

    // Twenty cases: the conductance and the dissipation varied.
    void twenty_cases() {
        // The lines end in CR LF here and in LF in the other tests, so both line endings of a
        // table are exercised.
        std::string csv = "IT,C,G,Q\r\n";
        // std::to_string gives six decimals and the first four characters are kept: k = 1 gives
        // "0.25" and k = 20 gives "5.00". This holds while the value has one digit before the
        // point.
        for (int k = 1; k <= 20; ++k)
            csv += "50,2.5," + std::to_string(0.25 * k).substr(0, 4) + "," + std::to_string(k) +
                   "\r\n";
        write("cases.csv", csv);
    }

    // A fatal ASSERT needs a function returning void, so a summary that cannot be parsed is
    // recorded and whatever was read is returned. Callers therefore assert the number of rows
    // before they index them.
    std::vector<std::vector<std::string>> summary(const fs::path& study) {
        std::vector<std::vector<std::string>> records;
        EXPECT_TRUE(zef::testing::parse_csv(contents(study / "summary.csv"), records));
        return records;
    }

    zef::testing::TempFolder dir_{"sweep"};
};

// The temperature of a node in a final temperatures file, five (I5,F10.3)
// pairs a line.
float fin_temperature(const std::string& fin, int node) {
    // A pair takes 15 characters, the node in the first 5 and the temperature in the next 10, so
    // the second pair of a line starts at p = 15. The bound skips a tail shorter than a full pair,
    // which would otherwise be cut in the middle of a number.
    for (const std::string& l : lines_of(fin))
        for (std::size_t p = 0; p + 15 <= l.size(); p += 15)
            if (std::stoi(l.substr(p, 5)) == node) return std::stof(l.substr(p + 5, 10));
    ADD_FAILURE() << "node " << node << " is not in the file";
    return 0.0f;
}

// The two rows give values of different lengths and forms to the same four fields. Whole lines are
// compared, so a value that pushed the text after it out of its columns would be noticed.
TEST_F(SweepTest, ValuesRightJustifiedInTheirFields) {
    write("cases.csv", "IT,C,G,Q\n50,2.5,1.25E0,3\n70,112.75,4,1E1\n");
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study --steady");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> one = lines_of(contents(dir_ / "study" / "1" / "PLATE.INP"));
    const std::vector<std::string> two = lines_of(contents(dir_ / "study" / "2" / "PLATE.INP"));
    EXPECT_EQ(one[5], "       0.0       0.0       0.0    1    0    0    0    0    0   50");
    EXPECT_EQ(one[7], "   10      20.0       2.5CHIP");
    EXPECT_EQ(one[16], "   10   20    1.25E0   20   30       2.0");
    // A real without a decimal point gets one: F and E fields have implied decimals.
    EXPECT_EQ(one[34], "   10       2.0        3.CHIP DISSIPATION");
    EXPECT_EQ(two[5].substr(60), "   70");
    EXPECT_EQ(two[7], "   10      20.0    112.75CHIP");
    // A Fortran read with E10.3 takes a bare 4 as 0.004, because the last three digits count as
    // decimals; "4." is read as 4. In 1E1 the point has to go before the exponent, which gives
    // 1.E1 in the next check.
    EXPECT_EQ(two[16], "   10   20        4.   20   30       2.0");
    EXPECT_EQ(two[34], "   10       2.0      1.E1CHIP DISSIPATION");
    // Every other line as in the template.
    const std::vector<std::string> tmpl = lines_of(plate_template());
    // Filling in values must not add or drop a line, and the loop below indexes both lists by k.
    ASSERT_EQ(one.size(), tmpl.size());
    // The four indexes left out are the lines that plate_template() gives a placeholder; a
    // placeholder added there needs its index added here.
    for (std::size_t k = 0; k < tmpl.size(); ++k)
        if (k != 5 && k != 7 && k != 16 && k != 34) EXPECT_EQ(one[k], tmpl[k]) << "line " << k + 1;
}

struct BadValue {
    // Becomes the last part of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* id;
    const char* row;  // IT,C,G,Q of the second case
    const char* err;
};

// Without this, GoogleTest prints a parameter of an unknown type as raw bytes, here pointer values
// that tell the reader nothing and can change between runs.
void PrintTo(const BadValue& c, std::ostream* os) {
    *os << c.id;
}

class SweepBadValue : public SweepTest, public ::testing::WithParamInterface<BadValue> {};

// The case's CSV line, its column and the field's width are named, and
// nothing is written.
TEST_P(SweepBadValue, IsAnErrorAndNothingIsWritten) {
    write("cases.csv", std::string("IT,C,G,Q\n50,2.5,1,3\n") + GetParam().row + "\n");
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study --steady");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "study"));
}

// The widths are exceeded by counted characters: 123456 has 6 for a field of 5, 1234567.125 has 11
// and 1.2345678E+10 has 13 for fields of 10. The ten digits of 1234567890 would fit by themselves,
// but the decimal point added to a real makes them 11, so the check must come after that addition.
INSTANTIATE_TEST_SUITE_P(
    Fields, SweepBadValue,
    ::testing::Values(BadValue{"integer_too_wide", "123456,2.5,1,3",
                               "cases.csv:3: error: case 2, column IT: 123456 does not fit the 5 "
                               "columns of its field (I5) at "
                               "PLATE.TPL:6, columns 61-65"},
                      BadValue{"fixed_too_wide", "50,1234567.125,1,3",
                               "cases.csv:3: error: case 2, column C: 1234567.125 does not fit the "
                               "10 columns of its field (F10.3)"},
                      BadValue{"exponent_too_wide", "50,2.5,1.2345678E+10,3",
                               "column G: 1.2345678E+10 does not fit the 10 columns of its field "
                               "(E10.3) at PLATE.TPL:17, columns "
                               "11-20"},
                      BadValue{"point_makes_it_too_wide", "50,2.5,1,1234567890",
                               "column Q: 1234567890. does not fit the 10 columns"},
                      BadValue{"integer_with_a_point", "2.5,2.5,1,3",
                               "column IT: \"2.5\" is not a whole number (the field is I5)"},
                      BadValue{"not_a_number", "50,abc,1,3", "column C: \"abc\" is not a number"},
                      BadValue{"blank_inside", "50,1 5,1,3", "column C: \"1 5\" is not a number"},
                      BadValue{"empty", "50,,1,3", "column C: no value"},
                      BadValue{"short_row", "50,2.5,1",
                               "cases.csv:3: error: case 2 has 3 fields, the header 4"}),
    [](const auto& i) { return std::string(i.param.id); });

// One broken study: a template line, a table, or both, with the exit status and a fragment of the
// message expected. The fragment is searched for in the error output, so it need not be the whole
// message.
struct BadStudy {
    const char* id;
    const char* tmpl_line;  // replaces line 8 of the template (the chip) when not empty
    const char* csv;
    int status;
    const char* err;
};

void PrintTo(const BadStudy& c, std::ostream* os) {
    *os << c.id;
}

class SweepBadStudy : public SweepTest, public ::testing::WithParamInterface<BadStudy> {};

TEST_P(SweepBadStudy, IsReported) {
    const BadStudy& c = GetParam();
    // An empty tmpl_line keeps the template written by SetUp(), so the fault then lies in the
    // table alone. Otherwise the template is rebuilt and written over the first one before the
    // run.
    if (*c.tmpl_line != '\0') {
        std::vector<std::string> lines = lines_of(plate_template());
        lines[7] = c.tmpl_line;
        std::string s;
        for (const std::string& l : lines) s += l + '\n';
        write("PLATE.TPL", s);
    }
    write("cases.csv", c.csv);
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study --steady");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "study"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SweepBadStudy,
    ::testing::Values(
        BadStudy{"text_field", "   10      20.0       2.5{N}", "IT,G,Q,N\n1,1,1,X\n", 1,
                 "PLATE.TPL:8: error: {N} in columns 26-28 is in a text field (A4)"},
        BadStudy{"across_two_fields", "   10      20.0        {C}HIP", "IT,C,G,Q\n1,1,1,1\n", 1,
                 "PLATE.TPL:8: error: {C} in columns 24-26 is not inside one field"},
        BadStudy{"field_holds_more", "   10      20.0     1{C}CHIP", "IT,C,G,Q\n1,1,1,1\n", 1,
                 "its field (columns 16-25, F10.3) holds more than the placeholder"},
        BadStudy{"unknown_column", "", "IT,C,G,Q,X\n1,1,1,1,1\n", 1,
                 "cases.csv:1: error: column \"X\" names no placeholder of the template"},
        BadStudy{"missing_column", "", "IT,C,G\n1,1,1\n", 1, "no column for the placeholder {Q}"},
        BadStudy{"no_case", "", "IT,C,G,Q\n", 1, "no case"},
        BadStudy{"case_twice", "", "case,IT,C,G,Q\na,1,1,1,1\na,1,1,1,1\n", 1,
                 "cases.csv:3: error: case name a is used twice"},
        BadStudy{"case_not_a_folder", "", "case,IT,C,G,Q\n../x,1,1,1,1\n", 1,
                 "cannot be a folder name"},
        BadStudy{"case_named_summary", "", "case,IT,C,G,Q\nsummary.csv,1,1,1,1\n", 1,
                 "case name summary.csv is the name of one of the study's own files"},
        BadStudy{"case_named_cases", "", "case,IT,C,G,Q\nok,1,1,1,1\nCASES.CSV,1,1,1,1\n", 1,
                 "cases.csv:3: error: case name CASES.CSV is the name"},
        BadStudy{"case_named_study", "", "case,IT,C,G,Q\nstudy.txt,1,1,1,1\n", 1, "study.txt is"},
        BadStudy{"case_named_jobs", "", "case,IT,C,G,Q\njobs.txt,1,1,1,1\n", 1, "jobs.txt is"},
        BadStudy{"case_named_parallel", "", "case,IT,C,G,Q\nparallel.sh,1,1,1,1\n", 1,
                 "parallel.sh is"},
        BadStudy{"case_named_sbatch", "", "case,IT,C,G,Q\nslurm.sbatch,1,1,1,1\n", 1,
                 "slurm.sbatch is"},
        BadStudy{"case_named_list", "", "case,IT,C,G,Q\ncases.txt,1,1,1,1\n", 1, "cases.txt is"},
        BadStudy{"case_named_joblog", "", "case,IT,C,G,Q\nparallel.joblog,1,1,1,1\n", 1,
                 "parallel.joblog is"},
        BadStudy{"case_named_slurm", "", "case,IT,C,G,Q\nSlurm,1,1,1,1\n", 1, "Slurm is"},
        BadStudy{"quote_not_closed", "", "IT,C,G,Q\n\"1,1,1,1\n", 1,
                 "a quoted field is not closed"}),
    [](const auto& i) { return std::string(i.param.id); });

// Two exit statuses are told apart, as in sysexits.h: 64 for a command line that is wrong and 66
// for an input that cannot be opened. The range 5-1 is malformed, whereas 1-5 is well formed but
// matches no node of the deck; both count as wrong usage.
TEST_F(SweepTest, UsageErrors) {
    write("cases.csv", "IT,C,G,Q\n1,1,1,1\n");
    struct {
        const char* args;
        int status;
        const char* err;
    } const cases[] = {
        {"sweep PLATE.TPL cases.csv -o study", 64, "--steady or --transient"},
        {"sweep PLATE.TPL -o study --steady", 64, "TEMPLATE CASES -o DIR"},
        {"sweep PLATE.TPL nosuch.csv -o study --steady", 66,
         "nosuch.csv: error: the table of cases cannot be opened"},
        {"sweep PLATE.TPL cases.csv -o study --nodes 5-1 --steady", 64, "--nodes 5-1"},
        {"sweep PLATE.TPL cases.csv -o study --nodes 1-5 --steady", 64,
         "none of these nodes is in the template deck"},
        {"sweep --collect nowhere", 66, "not the folder of a study"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
}

// Every case's files are those of zef1 steady run on its deck alone, and
// the summary holds that run's numbers.
TEST_F(SweepTest, TwentyCasesAsTwentySeparateRuns) {
    twenty_cases();
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study -j 4 --nodes 10,40,20 --steady");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("20 of 20 cases finished: 20 succeeded, 0 failed"), std::string::npos)
        << r.out;
    const auto rows = summary(dir_ / "study");
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"case", "IT", "C", "G", "Q", "status", "iterations",
                                        "hottest_node", "hottest_temperature", "10", "40", "20",
                                        "message", "wall_time_s", "heat_balance_residual"}));
    for (int k = 1; k <= 20; ++k) {
        const std::string name = (k < 10 ? "0" : "") + std::to_string(k);
        SCOPED_TRACE(name);
        const fs::path alone = dir_ / ("alone" + name);
        fs::create_directory(alone);
        fs::copy_file(dir_ / "study" / name / "PLATE.INP", alone / "PLATE.INP");
        const Outcome one = zef("steady PLATE", alone);
        ASSERT_EQ(one.status, 0) << one.err;
        for (const char* f : {"PLATE.OUT", "PLATE.FIN"})
            EXPECT_TRUE(contents(alone / f) == contents(dir_ / "study" / name / f)) << f;
        EXPECT_EQ(contents(dir_ / "study" / name / "stdout.txt"), one.out);
        const std::vector<std::string>& row = rows[static_cast<std::size_t>(k)];
        ASSERT_EQ(row.size(), 15u);
        EXPECT_EQ(row[0], name);
        EXPECT_EQ(row[4], std::to_string(k));
        EXPECT_EQ(row[5], "0");
        // "N iterations" of the run's own summary line.
        EXPECT_NE(one.out.find(": " + row[6] + " iterations"), std::string::npos) << one.out;
        const std::string fin = contents(alone / "PLATE.FIN");
        float hottest = -1e30f;
        int node = 0;
        for (int n : {10, 20, 30, 40, 90, 80}) {
            const float t = fin_temperature(fin, n);
            if (t > hottest) hottest = t, node = n;
        }
        EXPECT_EQ(row[7], std::to_string(node));
        EXPECT_EQ(std::stof(row[8]), hottest);
        EXPECT_EQ(std::stof(row[9]), fin_temperature(fin, 10));
        EXPECT_EQ(std::stof(row[10]), fin_temperature(fin, 40));
        EXPECT_EQ(std::stof(row[11]), fin_temperature(fin, 20));
        EXPECT_EQ(row[12], "");
        EXPECT_GE(std::stod(row[13]), 0.0);
        // The listing's largest energy imbalance.
        EXPECT_NE(contents(alone / "PLATE.OUT").find("INBALANCE IS  " + row[14] + " ON NODE"),
                  std::string::npos)
            << row[14];
    }
}

// --emit, the jobs through GNU parallel, --collect: the summary of the
// local run.
TEST_F(SweepTest, EmittedToGnuParallelThenCollected) {
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    twenty_cases();
    ASSERT_EQ(zef("sweep PLATE.TPL cases.csv -o here --nodes 10-40 --steady").status, 0);
    const Outcome e = zef("sweep PLATE.TPL cases.csv -o there --nodes 10-40 --emit --steady");
    ASSERT_EQ(e.status, 0) << e.err;
    const std::vector<std::string> jobs = lines_of(contents(dir_ / "there" / "jobs.txt"));
    ASSERT_EQ(jobs.size(), 20u);
    EXPECT_EQ(jobs[2], kZef.string() + " sweep --case " +
                           (dir_ / "there" / "03" / "PLATE.INP").string() + " --steady");
    EXPECT_FALSE(fs::exists(dir_ / "there" / "03" / "PLATE.OUT"));
    EXPECT_EQ(zef("sweep --collect there").status, 66);

    const Outcome p = run("bash there/parallel.sh");
    ASSERT_EQ(p.status, 0) << p.err;
    const Outcome c = zef("sweep --collect there");
    ASSERT_EQ(c.status, 0) << c.err;
    // The same summary but for the wall times.
    auto there = summary(dir_ / "there"), here = summary(dir_ / "here");
    for (auto* rows : {&there, &here})
        for (auto& row : *rows) row.at(row.size() - 2) = "";
    EXPECT_EQ(there, here);
    // A re-run resumes from the joblog: nothing is run again.
    fs::remove(dir_ / "there" / "05" / "PLATE.OUT");
    ASSERT_EQ(run("bash there/parallel.sh").status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "there" / "05" / "PLATE.OUT"));
}

// The job array over the cases, throttled; a task run as Slurm would run
// it (SLURM_ARRAY_TASK_ID set) runs its case; --collect names the others.
TEST_F(SweepTest, SlurmArrayScript) {
    twenty_cases();
    const Outcome e = zef("sweep PLATE.TPL cases.csv -o study --emit --throttle 5 --steady");
    ASSERT_EQ(e.status, 0) << e.err;
    const std::string script = contents(dir_ / "study" / "slurm.sbatch");
    EXPECT_EQ(script.rfind("#!/bin/bash\n", 0), 0u);
    EXPECT_NE(script.find("\n#SBATCH --array=1-20%5\n"), std::string::npos) << script;
    EXPECT_NE(
        script.find("\n#SBATCH --output=" + (dir_ / "study" / "slurm" / "%a.out").string() + "\n"),
        std::string::npos)
        << script;
    EXPECT_NE(script.find("\nexec " + kZef.string() +
                          " sweep --case \"$dir/$case/\"PLATE.INP --steady\n"),
              std::string::npos)
        << script;
    EXPECT_EQ(lines_of(contents(dir_ / "study" / "cases.txt"))[6], "07");

    const Outcome task = run("env SLURM_ARRAY_TASK_ID=7 bash study/slurm.sbatch");
    EXPECT_EQ(task.status, 0) << task.err;
    EXPECT_EQ(contents(dir_ / "study" / "07" / "status.txt").rfind("0\n", 0), 0u);
    EXPECT_TRUE(fs::exists(dir_ / "study" / "07" / "PLATE.FIN"));
    const Outcome c = zef("sweep --collect study");
    EXPECT_EQ(c.status, 66);
    EXPECT_NE(c.err.find("19 of 20 cases have not finished: 01 02 03 04 05 06 08"),
              std::string::npos)
        << c.err;
    const auto rows = summary(dir_ / "study");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "07");
    EXPECT_NE(rows[1][6], "");
}

// Whatever follows --transient (or -- transient) is the case's, as given.
TEST_F(SweepTest, CaseOptionsPassedThrough) {
    twenty_cases();
    for (const char* how : {"--transient --no-mass-sweeps 2 --init 'a b'",
                            "-- transient --no-mass-sweeps 2 --init 'a b'"}) {
        SCOPED_TRACE(how);
        const Outcome e = zef(std::string("sweep PLATE.TPL cases.csv -o study --emit ") + how);
        ASSERT_EQ(e.status, 0) << e.err;
        const std::string tail = " --transient --no-mass-sweeps 2 --init 'a b'";
        EXPECT_NE(contents(dir_ / "study" / "slurm.sbatch").find("/\"PLATE.INP" + tail + "\n"),
                  std::string::npos);
        const std::string job = lines_of(contents(dir_ / "study" / "jobs.txt"))[0];
        EXPECT_EQ(job.substr(job.size() - tail.size()), tail);
        EXPECT_EQ(contents(dir_ / "study" / "study.txt").find("analysis transient\n") !=
                      std::string::npos,
                  true);
    }
}

// Cases that fail are listed with their status and first error line; the
// study goes on and ends with status 1.
TEST_F(SweepTest, FailingCases) {
    write("cases.csv",
          "case,IT,C,G,Q\nfine,50,2.5,1,3\nloose,50,2.5,0,3\nshort,2,2.5,1,3\nafter,50,2.5,2,3\n");
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study -j 2 --steady");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("4 of 4 cases finished: 2 succeeded, 1 did not converge, 1 failed"),
              std::string::npos)
        << r.out;
    const auto rows = summary(dir_ / "study");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][5], "0");
    EXPECT_EQ(rows[2][0], "loose");
    EXPECT_EQ(rows[2][5], "5");
    EXPECT_EQ(rows[2][7], "");
    const std::size_t message = rows[0].size() - 3;
    EXPECT_EQ(rows[2][message], "*** ERROR ---> NODE    10 HAS NO PATH TO A BOUNDARY NODE");
    EXPECT_EQ(rows[3][5], "6");
    EXPECT_NE(rows[3][7], "");
    EXPECT_NE(rows[3][message].find(
                  "warning: the steady state did not converge within MAX ITERATIONS (2)"),
              std::string::npos);
    EXPECT_EQ(rows[4][5], "0");
}

// A wrong option for the cases is refused before anything is written, run
// or emitted; one that only a case's run finds wrong stops the study at
// the first case that says so, not after every case has failed.
TEST_F(SweepTest, WrongCaseOptionStopsTheStudy) {
    twenty_cases();
    for (const char* how : {"-j 1 --steady --no-such-option", "--emit --steady --no-such-option",
                            "--emit --transient --rtol nan"}) {
        SCOPED_TRACE(how);
        const Outcome r = zef(std::string("sweep PLATE.TPL cases.csv -o study ") + how);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find("the case command line is wrong usage"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "study"));
    }
    const Outcome r = zef("sweep PLATE.TPL cases.csv -o study -j 1 --steady --init X.FIN");
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("the case command line is wrong usage, the study is stopped"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(summary(dir_ / "study").size(), 2u);
}

// The cases run in threads of one program leave what each run in a process
// of its own leaves, file for file: failing cases included, and decks the
// transient reader rejects.
TEST_F(SweepTest, CasesInThreadsAsInProcesses) {
    write("cases.csv",
          "case,IT,C,G,Q\nfine,50,2.5,1,3\nloose,50,2.5,0,3\nshort,2,2.5,1,3\nafter,50,2.5,2,3\n");
    for (const char* analysis : {"--steady", "--transient"}) {
        SCOPED_TRACE(analysis);
        const Outcome threads =
            zef(std::string("sweep PLATE.TPL cases.csv -j 3 -o threads ") + analysis);
        const Outcome processes =
            zef(std::string("sweep PLATE.TPL cases.csv -j 3 -o processes --processes ") + analysis);
        EXPECT_EQ(threads.status, processes.status);
        const auto name = [](const std::string& out) { return out.substr(0, out.find("wrote")); };
        EXPECT_EQ(name(threads.out), name(processes.out));
        int files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "processes")) {
            if (!e.is_regular_file()) continue;
            const fs::path rel = fs::relative(e.path(), dir_ / "processes");
            SCOPED_TRACE(rel.string());
            if (rel == "summary.csv") continue;
            // The status, not the seconds the case took.
            if (rel.filename() == "status.txt")
                EXPECT_EQ(lines_of(contents(dir_ / "threads" / rel))[0],
                          lines_of(contents(e.path()))[0]);
            else
                EXPECT_TRUE(contents(dir_ / "threads" / rel) == contents(e.path()));
            ++files;
        }
        EXPECT_GT(files, 16);
        auto threads_rows = summary(dir_ / "threads"), processes_rows = summary(dir_ / "processes");
        ASSERT_EQ(threads_rows.size(), processes_rows.size());
        const auto wall = std::find(threads_rows[0].begin(), threads_rows[0].end(), "wall_time_s") -
                          threads_rows[0].begin();
        for (auto* rows : {&threads_rows, &processes_rows})
            for (auto& row : *rows)
                if (static_cast<std::size_t>(wall) < row.size()) row.erase(row.begin() + wall);
        EXPECT_EQ(threads_rows, processes_rows);
    }
}

}  // namespace

namespace {

// A word the test's own shell reads as one.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Whether a file named PWNED exists anywhere under a folder.
bool pwned(const fs::path& top) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == "PWNED") return true;
    return false;
}

}  // namespace

// Study folders and a template whose names are shell code run as data
// under every runner: bash on each line of jobs.txt, GNU parallel through
// parallel.sh, and a Slurm task.  Slurm is not installed here: a task is
// what Slurm runs, the script's body under bash with the array variables
// set and the working folder the one sbatch was given in.
TEST_F(SweepTest, EmittedScriptsRunHostileNamesAsData) {
    const bool have_parallel = std::system("command -v parallel >/dev/null 2>&1") == 0;
    write("cases.csv", "case,IT,C,G,Q\nc1,50,2.5,1,3\nc2,50,2.5,2,3\n");
    write("P`>PWNED`.TPL", plate_template());
    fs::create_directories(dir_ / "elsewhere");
    for (const std::string name :
         {"s p a c e", "q'uote", "d\"quote", "$(touch PWNED)", "`touch PWNED`", "a;touch PWNED",
          "x&&touch PWNED", "#hash", "glob*?[", "back\\slash", "{} {1}", "~tilde", "caf\xc3\xa9",
          ":::: x"}) {
        SCOPED_TRACE(name);
        for (const char* tmpl : {"PLATE.TPL", "P`>PWNED`.TPL"}) {
            SCOPED_TRACE(tmpl);
            const fs::path study = dir_ / "studies" / name;
            fs::remove_all(dir_ / "studies");
            fs::create_directories(dir_ / "studies");
            const Outcome e = zef("sweep " + quoted(tmpl) + " cases.csv -o " +
                                  quoted(study.string()) + " --emit --steady");
            ASSERT_EQ(e.status, 0) << e.err;
            const std::string deck = std::string(tmpl) == "PLATE.TPL" ? "PLATE" : "P`>PWNED`";
            const auto ran = [&](const char* runner) {
                SCOPED_TRACE(runner);
                for (const char* c : {"c1", "c2"}) {
                    EXPECT_EQ(contents(study / c / "status.txt").rfind("0\n", 0), 0u) << c;
                    EXPECT_TRUE(fs::exists(study / c / (deck + ".FIN"))) << c;
                    fs::remove(study / c / "status.txt");
                }
                EXPECT_FALSE(pwned(dir_.path())) << runner;
            };
            const Outcome jobs = run("bash " + quoted((study / "jobs.txt").string()));
            EXPECT_EQ(jobs.status, 0) << jobs.err;
            ran("bash jobs.txt");
            if (have_parallel) {
                const Outcome p = run("bash " + quoted((study / "parallel.sh").string()));
                EXPECT_EQ(p.status, 0) << p.err;
                ran("parallel.sh");
            }
            for (const char* task : {"1", "2"}) {
                const Outcome t =
                    run(std::string("env SLURM_ARRAY_TASK_ID=") + task +
                            " SLURM_ARRAY_JOB_ID=7 SLURM_JOB_ID=8 SLURM_ARRAY_TASK_COUNT=2 bash " +
                            quoted((study / "slurm.sbatch").string()),
                        dir_ / "elsewhere");
                EXPECT_EQ(t.status, 0) << t.err;
            }
            ran("a Slurm task");
            const std::string sbatch = contents(study / "slurm.sbatch");
            for (const std::string& line : lines_of(sbatch))
                if (line.rfind("#SBATCH --job-name=", 0) == 0)
                    EXPECT_EQ(line.find_first_of(" '\"$`;&", 8), std::string::npos) << line;
        }
    }
}

// A control character in anything written into jobs.txt or the scripts
// (a newline above all: it splits a job or ends a comment) is refused
// before anything is written.
TEST_F(SweepTest, ControlCharactersNeverReachTheScripts) {
    twenty_cases();
    for (const char* bad :
         {"-o 'st\ntouch PWNED #' --emit --steady", "-o 'st\ttab' --emit --steady",
          "-o study --emit --program 'zef1\ntouch PWNED' --steady",
          "-o study --emit --program 'zef1\x7f' --steady",
          "-o study --emit --sshloginfile 'hosts\ntouch PWNED' --steady",
          "-o study --emit --steady --init 'x\ntouch PWNED #'",
          "-o study --emit --transient --init 'x\rtouch PWNED'"}) {
        SCOPED_TRACE(bad);
        const Outcome r = zef(std::string("sweep PLATE.TPL cases.csv ") + bad);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find("holds a control character"), std::string::npos) << r.err;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            EXPECT_FALSE(fs::is_directory(e.path())) << e.path();
        EXPECT_FALSE(pwned(dir_.path()));
    }
}

// A study's folder is its own: folders and files of another are never
// written or followed, a re-run that is refused writes nothing, a second
// sweep waits for none, and the table given is never rewritten.
TEST_F(SweepTest, TheStudysFolderIsItsOwn) {
    twenty_cases();
    const fs::path study = dir_ / "study", outside = dir_ / "outside";
    fs::create_directories(study / "03");
    fs::create_directories(outside);
    write("study/03/notes.txt", "the user's own\n");
    Outcome r = zef("sweep PLATE.TPL cases.csv -o study --steady");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("study/03: error: the case's folder cannot be written: it is no case "
                         "folder of this study (it holds notes.txt)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(contents(study / "03" / "notes.txt"), "the user's own\n");
    EXPECT_FALSE(fs::exists(study / "01"));
    EXPECT_FALSE(fs::exists(study / "study.txt"));
    fs::remove_all(study / "03");
    for (const char* link : {"04", "summary.csv", "slurm"}) {
        SCOPED_TRACE(link);
        fs::create_directory_symlink(outside, study / link);
        r = zef("sweep PLATE.TPL cases.csv -o study --emit --steady");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("link"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty(outside));
        fs::remove(study / link);
    }

    ASSERT_EQ(zef("sweep PLATE.TPL cases.csv -o study --steady").status, 0);
    const std::string summary_bytes = contents(study / "summary.csv");
    for (const char* refused : {"--steady --bogus", "--transient --atol nan", "-j 0 --steady"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(zef(std::string("sweep PLATE.TPL cases.csv -o study ") + refused).status, 64);
        EXPECT_EQ(contents(study / "summary.csv"), summary_bytes);
        EXPECT_EQ(contents(study / "07" / "status.txt").rfind("0\n", 0), 0u);
    }
    // flock(1) holds the folder as a running sweep does.
    r = run("flock study timeout 60 '" + kZef.string() +
            "' sweep PLATE.TPL cases.csv -o study "
            "--steady");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("in use by another zef1 sweep"), std::string::npos) << r.err;
    r = run("flock study timeout 60 '" + kZef.string() + "' sweep --collect study");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(contents(study / "summary.csv"), summary_bytes);

    // The study's own cases.csv as the table: kept byte for byte, LF ends
    // and all, when it reads back as the study; refused when it does not.
    const std::string own = "case,IT,C,G,Q\na,50,2.5,1,3\nb,50,2.5,2,3\n";
    fs::create_directories(dir_ / "mine");
    write("mine/cases.csv", own);
    write("mine/PLATE.TPL", plate_template());
    r = zef("sweep PLATE.TPL cases.csv -o . --steady", dir_ / "mine");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(contents(dir_ / "mine" / "cases.csv"), own);
    EXPECT_EQ(zef("sweep --collect .", dir_ / "mine").status, 0);
    const std::string plain = "IT,C,G,Q\n50,2.5,1,3\n";
    write("mine/cases.csv", plain);
    r = zef("sweep PLATE.TPL cases.csv -o . --steady", dir_ / "mine");
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find("the table of cases is the study's own cases.csv"), std::string::npos)
        << r.err;
    EXPECT_EQ(contents(dir_ / "mine" / "cases.csv"), plain);
}

// --collect opens nothing that is not a regular file, fails a case whose
// results are gone, and says when the study's table is missing.
TEST_F(SweepTest, CollectOpensOnlyRegularFiles) {
    twenty_cases();
    const fs::path study = dir_ / "study";
    ASSERT_EQ(zef("sweep PLATE.TPL cases.csv -o study --nodes 10 --steady").status, 0);
    for (const char* f : {"02/stdout.txt", "03/status.txt", "04/PLATE.FIN", "05/stderr.txt"}) {
        fs::remove(study / f);
        ASSERT_EQ(mkfifo((study / f).c_str(), 0600), 0) << f;
    }
    fs::remove(study / "06" / "PLATE.FIN");
    write("study/07/PLATE.FIN", "not a final temperatures file\n");
    const Outcome r = zef("sweep --collect study");
    EXPECT_EQ(r.status, 66) << r.err;
    EXPECT_NE(r.err.find("1 of 20 cases have not finished: 03"), std::string::npos) << r.err;
    const auto rows = summary(study);
    ASSERT_EQ(rows.size(), 20u);
    for (const std::size_t row : {3u, 5u, 6u}) {
        SCOPED_TRACE(rows[row][0]);
        EXPECT_EQ(rows[row][5], "66");
        // The message is followed by the wall time and the heat balance residual.
        const std::string& message = rows[row][rows[row].size() - 3];
        EXPECT_NE(message.find("PLATE.FIN: error: the final temperatures file is missing "
                               "or cannot be read"),
                  std::string::npos)
            << message;
    }
    EXPECT_EQ(rows[1][5], "0");
    fs::remove(study / "cases.csv");
    const Outcome missing = zef("sweep --collect study");
    EXPECT_EQ(missing.status, 66);
    EXPECT_NE(missing.err.find("cases.csv: error: the study's table of cases cannot be opened"),
              std::string::npos)
        << missing.err;
}

// A message that a spreadsheet would take for a formula is written as text.
TEST_F(SweepTest, MessagesAreNoFormulas) {
    twenty_cases();
    write("=2+5.TPL", plate_template());
    const Outcome r = zef("sweep =2+5.TPL cases.csv -o study -j 1 --steady --init X.FIN");
    EXPECT_EQ(r.status, 64);
    const auto rows = summary(dir_ / "study");
    ASSERT_GE(rows.size(), 2u);
    const std::string& message = rows[1][rows[1].size() - 3];
    EXPECT_EQ(message.rfind("'=2+5.INP:", 0), 0u) << message;
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"=1+2", "'=1+2"},
             {"+1", "'+1"},
             {"-1", "'-1"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"\tx", "'\tx"},
             {"\rx", "'\rx"},
             {"PLATE.INP:3: error", "PLATE.INP:3: error"},
             {"", ""}})
        EXPECT_EQ(zef::exporter::spreadsheet_text(text), shown) << text;
}

// Asked twice (Ctrl-C twice, SIGTERM twice), a sweep ends its cases at
// once, even cases deaf to the first signal, and stops with 128 + N.
TEST_F(SweepTest, AskedTwiceASweepEndsItsCases) {
    for (const char* f : {"BOX.TPL", "BOX.INP"}) fs::copy_file(kSource / "examples" / f, dir_ / f);
    write("box.csv", "case,Q,G\na,10,1\nb,20,2\n");
    if (zef("-q transient BOX --method implicit").status == 69)
        GTEST_SKIP() << "this build has no implicit solver";
    const std::string slow = " --transient --method implicit --max-step 0.0000001";
    ASSERT_EQ(zef("-q sweep BOX.TPL box.csv -o emitted --emit" + slow).status, 0);
    const struct {
        std::string command;
        const char* signal;
        int status;
    } cases[] = {
        {"sweep BOX.TPL box.csv -o study -j 2" + slow, "INT", 130},
        {"sweep BOX.TPL box.csv -o study -j 2" + slow, "TERM", 143},
        {"sweep --case emitted/a/BOX.INP" + slow, "INT", 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.signal);
        // A watchdog ends a sweep that does not obey, with SIGKILL (137).
        write("twice.sh", "'" + kZef.string() + "' -q " + c.command + " & p=$!\n" +
                              "(sleep 60; kill -KILL $p) & w=$!\n"
                              "sleep 2; kill -" +
                              c.signal + " $p; sleep 1; kill -" + c.signal +
                              " $p\nwait $p; s=$?; kill $w; exit $s\n");
        const Outcome r = run("bash twice.sh");
        EXPECT_EQ(r.status, c.status) << r.err;
    }
}

// A heat that reads as zero means "a table follows" to the deck reader, so
// the record after it would be read as a table: such a value is refused
// before anything is written, whichever case holds it, and a small heat
// that is not zero in single precision is taken.
TEST_F(SweepTest, AZeroHeatIsNoTableByAccident) {
    fs::copy_file(kSource / "examples" / "BOX.TPL", dir_ / "BOX.TPL");
    for (const char* zero : {"0", "-0", "1E-46", "0.0E0", "+0."}) {
        for (const bool first : {false, true}) {
            SCOPED_TRACE(std::string(zero) + (first ? " first" : " second"));
            write("box.csv", first ? std::string("Q,G\n") + zero + ",1\n10,1\n"
                                   : std::string("Q,G\n10,1\n") + zero + ",1\n");
            const Outcome r = zef("sweep BOX.TPL box.csv -o study --emit --steady");
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(std::string("column Q: the value ") + zero +
                                 " reads as zero, and a zero in this field changes how the "
                                 "records after it are read (a zero heat there means a heat "
                                 "table follows) at BOX.TPL:45"),
                      std::string::npos)
                << r.err;
            EXPECT_FALSE(fs::exists(dir_ / "study"));
        }
    }
    write("box.csv", "Q,G\n10,1\n1E-30,1\n");
    EXPECT_EQ(zef("sweep BOX.TPL box.csv -o study --emit --steady").status, 0);
}

namespace {

// The decks of the heat balance tests, as templates of the step {DT}: one
// node of 25 J/K on 15 W tied to a sink by 0.3 W/K (ONE), the same with a
// switched power of 15 W (PULSE), and a heater, a switched power and a
// no-mass node (MIX).
std::vector<std::pair<std::string, std::string>> balance_decks() {
    const std::string tail = "2222222222\n";
    const std::string one = zef_test::one_node_deck("{DT}");
    const std::string mix =
        "A HEATER, A SWITCHED POWER AND A NO-MASS NODE\n" + tail +
        "       0.0    1200.0     600.0       0.0    -273.0       0.0       0.0       0.0\n"
        "       0.0       0.0      {DT}    0    0    0    2    0    0    0\n" +
        tail +
        "    1      20.0      25.0PLATE\n    2      20.0       0.0JOINT\n"
        "   -3      20.0       0.0SINK\n" +
        tail + "    1    1      10.0       0.0      60.0       5.0HEATER\n" + tail + tail +
        "    1    2       0.5    2    3       0.3    1    3       0.1\n" + tail + tail + tail +
        tail + tail + "    1       1.0       2.0LOAD\n" + tail +
        "    2      15.0       1.0     100.0     300.0     600.0POWER\n" + tail;
    const std::string pulse = zef_test::one_node_deck(
        "{DT}", "    1      15.0       1.0     100.0     300.0     600.0PULSE\n");
    return {{"ONE", one}, {"PULSE", pulse}, {"MIX", mix}};
}

// A transient case's heat-balance residual: energy in, less what left to
// the boundary nodes, less what the diffusion nodes stored, over the
// largest.  One node of 25 J/K on 15 W tied to a sink by 0.3 W/K: each
// explicit step conserves energy with the conductor's heat taken at the
// step's start, so the account (that heat averaged over the step's ends)
// misses -G dt (T_end - T_0) / 2, the step's error.  A heater, a switched
// power and a no-mass node are accounted as the solver applied them.
TEST_F(SweepTest, TransientHeatBalanceResidual) {
    for (const auto& [name, text] : balance_decks())
        if (name != "PULSE") write(name + ".TPL", text);
    write("dt.csv", "case,DT\nfine,0.5\ncoarse,20.0\n");
    for (const char* deck : {"ONE", "MIX"}) {
        SCOPED_TRACE(deck);
        const std::string study = std::string("s") + deck;
        ASSERT_EQ(
            zef(std::string("sweep ") + deck + ".TPL dt.csv -o " + study + " --transient").status,
            0);
        const auto rows = summary(dir_ / study);
        ASSERT_EQ(rows.size(), 3u);
        ASSERT_EQ(rows[0].back(), "heat_balance_residual");
        const double fine = std::stod(rows[1].back()), coarse = std::stod(rows[2].back());
        EXPECT_TRUE(std::isfinite(fine) && std::isfinite(coarse));
        EXPECT_LT(std::fabs(fine), 1.0E-3);
        EXPECT_GT(std::fabs(coarse), 10.0 * std::fabs(fine));
        EXPECT_EQ(lines_of(contents(dir_ / study / "fine" / "status.txt")).at(2), rows[1].back());
        if (std::string(deck) != "ONE") continue;
        for (const auto& [row, dt] : {std::pair{1, 0.5}, std::pair{2, 20.0}}) {
            const std::string c = rows[static_cast<std::size_t>(row)][0];
            const double rise = fin_temperature(contents(dir_ / study / c / "ONE.FIN"), 1) - 20.0;
            EXPECT_NEAR(std::stod(rows[static_cast<std::size_t>(row)].back()),
                        -0.3 * dt * rise / 2.0 / (15.0 * 600.0), 1.0E-5 + 0.05 * 0.3 * dt / 600.0)
                << c;
        }
    }
}

// The same account of an implicit run, from its integrator's steps: small
// at the default tolerances, by both integrators (PULSE runs the one-step
// method), against the closed form of ONE; loose tolerances show in it.
TEST_F(SweepTest, ImplicitHeatBalanceResidual) {
    fs::copy_file(kSource / "examples" / "BOX.INP", dir_ / "BOX.INP");
    if (zef("-q transient BOX --method implicit").status == 69)
        GTEST_SKIP() << "this build has no implicit solver";
    write("dt.csv", "case,DT\nrun,0.5\n");
    for (const auto& [name, text] : balance_decks()) {
        SCOPED_TRACE(name);
        write(name + ".TPL", text);
        double tight = 0.0;
        for (const char* tolerances : {"", " --rtol 0.1 --atol 5"}) {
            SCOPED_TRACE(tolerances);
            const std::string study = "s" + name + (*tolerances != '\0' ? "loose" : "");
            ASSERT_EQ(zef("sweep " + name + ".TPL dt.csv -o " + study +
                          " --transient --method implicit" + tolerances)
                          .status,
                      0);
            const auto rows = summary(dir_ / study);
            ASSERT_EQ(rows.size(), 2u);
            ASSERT_FALSE(rows[1].back().empty());
            const double residual = std::stod(rows[1].back());
            EXPECT_EQ(lines_of(contents(dir_ / study / "run" / "status.txt")).at(2),
                      rows[1].back());
            if (*tolerances == '\0') {
                tight = residual;
                // The one-step method's steps are long (45 in 600 s on
                // PULSE): the account's parabola over them, not the
                // integrator, bounds its residual there.
                EXPECT_LT(std::fabs(residual), name == "PULSE" ? 1.0E-4 : 1.0E-5);
                EXPECT_NE(contents(dir_ / study / "run" / (name + ".OUT"))
                              .find(name == "PULSE" ? "ONE-STEP ESDIRK5(4)" : "VARIABLE ORDER BDF"),
                          std::string::npos);
            } else {
                EXPECT_GT(std::fabs(residual), 10.0 * std::fabs(tight));
            }
            if (name != "ONE" || *tolerances != '\0') continue;
            // T = 20 + 50 (1 - exp(-G t / C)): the run reached it, and its
            // energy in is Q t, stored C (T - 20), the rest gone to the sink.
            const double end = fin_temperature(contents(dir_ / study / "run" / "ONE.FIN"), 1);
            EXPECT_NEAR(end, 20.0 + 50.0 * (1.0 - std::exp(-0.3 * 600.0 / 25.0)), 1.0E-3);
        }
    }
}

}  // namespace
