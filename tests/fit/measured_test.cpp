// The measured temperatures table and the parameters of the command line.
#include "fit/measured.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fit/params.h"

namespace zef::fit {
namespace {

TEST(Measured, SteadyAndTransientTablesRead) {
    std::vector<Measurement> rows;
    MeasuredError e;
    ASSERT_TRUE(read_measured("temperature,node\r\n 20.5 , 3\r\n\r\n-1E1,4\r\n", false, rows, e))
        << e.why;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].node, 3);
    EXPECT_DOUBLE_EQ(rows[0].temperature, 20.5);
    EXPECT_DOUBLE_EQ(rows[0].sigma, 1.0);
    EXPECT_EQ(rows[1].line, 4);
    EXPECT_DOUBLE_EQ(rows[1].temperature, -10.0);
    // The same vector is passed again and must end with three rows, not five: reading replaces
    // what it held. Node 1 may appear twice because its times differ.
    ASSERT_TRUE(read_measured("time,node,temperature,sigma\n10,1,5,0.1\n10,2,6,0.2\n20,1,7,0.1\n",
                              true, rows, e))
        << e.why;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[2].time, 20.0);
    EXPECT_DOUBLE_EQ(rows[1].sigma, 0.2);
}

TEST(Measured, EveryFaultNamesItsLine) {
    struct Case {
        const char* id;
        const char* text;
        bool transient;
        int line;
        const char* why;
    } cases[] = {
        {"empty", "", false, 0, "no header"},
        {"header only", "node,temperature\n", false, 0, "no measurements"},
        {"no temperature", "node,sigma\n1,2\n", false, 1, "no column temperature"},
        {"no time", "node,temperature\n1,2\n", true, 1, "no column time"},
        {"time in steady", "time,node,temperature\n1,2,3\n", false, 1, "column \"time\""},
        {"unknown column", "node,temp\n1,2\n", false, 1, "column \"temp\""},
        {"twice", "node,node,temperature\n1,1,2\n", false, 1, "named twice"},
        {"bad number", "node,temperature\n1,20\n2,2O\n", false, 3, "temperature \"2O\""},
        {"not finite", "node,temperature\n1,nan\n", false, 2, "is not a number"},
        {"fraction node", "node,temperature\n1.5,20\n", false, 2, "not a node number"},
        {"node 0", "node,temperature\n0,20\n", false, 2, "not a node number"},
        {"sigma 0", "node,temperature,sigma\n1,20,0\n", false, 2, "not positive"},
        {"short row", "node,temperature\n1\n", false, 2, "1 fields where the header has 2"},
        {"duplicate", "node,temperature\n1,20\n2,21\n1,22\n", false, 4, "on line 2"},
        {"duplicate time", "time,node,temperature\n5,1,20\n5,1,21\n", true, 3, "on line 2"},
        {"open quote", "node,temperature\n\"1,20\n", false, 2, "not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // New for each case, so a line or reason left over from the case before can't satisfy the
        // checks.
        std::vector<Measurement> rows;
        MeasuredError e;
        EXPECT_FALSE(read_measured(c.text, c.transient, rows, e));
        EXPECT_EQ(e.line, c.line);
        EXPECT_NE(e.why.find(c.why), std::string::npos) << e.why;
    }
}

TEST(Measured, NodesAndTimesCheckedAgainstTheModel) {
    std::vector<Measurement> rows;
    MeasuredError e;
    ASSERT_TRUE(read_measured("time,node,temperature\n0,1,5\n100,2,6\n100.5,2,6\n", true, rows, e));
    EXPECT_FALSE(check_measured(rows, {1, 2}, true, 0.0, 100.0, e));
    EXPECT_EQ(e.line, 4);
    EXPECT_NE(e.why.find("outside the run (0 to 100)"), std::string::npos) << e.why;
    // With the end moved to 200 each time fits, so the missing node 2 is now what fails, at its
    // first row.
    EXPECT_FALSE(check_measured(rows, {1}, true, 0.0, 200.0, e));
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(e.why, "node 2 is not in the deck");
    // The order of the deck's nodes does not matter, and a time equal to the end of the run is
    // accepted.
    EXPECT_TRUE(check_measured(rows, {2, 1}, true, 0.0, 100.5, e));
    EXPECT_FALSE(check_measured(rows, {2, 1}, true, 10.0, 100.5, e));
    EXPECT_EQ(e.line, 2);
}

TEST(Parameters, ParsedWithTheirBounds) {
    Parameter p;
    std::string why;
    ASSERT_TRUE(parse_parameter("G12=2.5", true, p, why)) << why;
    EXPECT_EQ(p.name, "G12");
    EXPECT_DOUBLE_EQ(p.start, 2.5);
    EXPECT_TRUE(std::isinf(p.low) && std::isinf(p.high));
    ASSERT_TRUE(parse_parameter("EPS=0.8,0.1,1", true, p, why)) << why;
    EXPECT_DOUBLE_EQ(p.low, 0.1);
    EXPECT_DOUBLE_EQ(p.high, 1.0);
    // An empty field leaves that side open. The same p held a high bound of 1 from the line
    // before, so this also shows that old bounds don't survive a new parse.
    ASSERT_TRUE(parse_parameter("Q=5,0,", true, p, why)) << why;
    EXPECT_DOUBLE_EQ(p.low, 0.0);
    EXPECT_TRUE(std::isinf(p.high));

    // The flag bounds says whether limits are allowed at all: without it G=1,0,2 is refused
    // although it is well formed. Limits must come as a pair, low must be strictly below high (2,2
    // fails), and the start must lie within them.
    struct Case {
        const char* text;
        bool bounds;
        const char* why;
    } bad[] = {
        {"G12", true, "is not NAME=START"},   {"1G=2", true, "is not a name"},
        {"G=", true, "\"\" is not a number"}, {"G=1,2", true, "is not START or START,LOW,HIGH"},
        {"G=1,0,2", false, "is not a value"}, {"G=1,x,2", true, "bound \"x\""},
        {"G=1,2,2", true, "not below"},       {"G=3,0,2", true, "outside its bounds"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parse_parameter(c.text, c.bounds, p, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(Parameters, ScalesAndTheMatchWithThePlaceholders) {
    Scale s;
    std::string why;
    ASSERT_TRUE(parse_scale("EPS=conductor:12+13", s, why)) << why;
    EXPECT_EQ(s.of, ScaleOf::Conductor);
    // Items are kept in the order given with ranges written out, and scale_text folds neighbouring
    // numbers again: 12+13 comes back as 12-13, while 7+3-5+9 is not sorted.
    EXPECT_EQ(s.items, (std::vector<int>{12, 13}));
    EXPECT_EQ(scale_text(s), "conductor:12-13");
    ASSERT_TRUE(parse_scale("C=capacitance:7+3-5+9", s, why)) << why;
    EXPECT_EQ(s.items, (std::vector<int>{7, 3, 4, 5, 9}));
    EXPECT_EQ(scale_text(s), "capacitance:7+3-5+9");
    // Refused are a missing list, an unknown kind, numbers that are not positive whole ones, a
    // range running down, and a repeated item. In 1-3+2 the repeat is hidden, since 2 is already
    // in the range.
    for (const char* text : {"C=capacitance", "C=mass:3", "C=heat:0", "C=heat:1+1", "C=heat:1.5",
                             "C=heat:3-1", "C=heat:1-3+2", "C=heat:-2"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_scale(text, s, why));
    }

    const Parameter g{"G", 1.0}, eps{"EPS", 1.0};
    const Scale es{"EPS", ScaleOf::Conductor, {3}};
    // Each parameter has one place to act: G fills its placeholder and EPS drives its scale, so
    // EPS needs no placeholder.
    EXPECT_TRUE(check_parameters({g, eps}, {es}, {"G"}, why)) << why;
    // The cases break that match from each side: a placeholder or scale without a parameter, a
    // parameter without a use, a name given twice, a name that is both placeholder and scale, and
    // no parameters at all.
    struct Case {
        const char* id;
        std::vector<Parameter> params;
        std::vector<Scale> scales;
        std::vector<std::string> placeholders;
        const char* why;
    } cases[] = {
        {"missing", {g}, {}, {"G", "Q"}, "placeholder {Q} has no --param"},
        {"unknown", {g, eps}, {}, {"G"}, "--param EPS: the template has no placeholder"},
        {"twice", {g, g}, {}, {"G"}, "--param G is given twice"},
        {"scale clash", {g}, {Scale{"G", ScaleOf::Heat, {1}}}, {"G"}, "placeholder {G} already"},
        {"scale unused", {g}, {es}, {"G"}, "--scale EPS has no --param"},
        {"nothing", {}, {}, {}, "no --param"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_FALSE(check_parameters(c.params, c.scales, c.placeholders, why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace zef::fit
