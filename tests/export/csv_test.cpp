// CSV per RFC 4180: quoting, CR LF record ends, and every value read back
// to the same float.
#include "export/csv.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

#include "export/plotdata.h"
#include "support/strict_csv.h"
#include "support/temp_folder.h"

namespace {

using namespace zef::exporter;
using zef::testing::fixture_path;
using zef::testing::parse_csv;

// The end pointer must reach the end of the text, so a field with anything after the number is
// reported. from_chars ignores the locale, so the decimal sign is a point on every machine.
float back(const std::string& s) {
    float v = 0.0f;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
    return v;
}

TEST(Csv, FieldsQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A comma, a quote, a CR or an LF forces quotes, and a quote inside is doubled. Blanks at the
    // ends do not force them, and an empty field stays empty.
    for (const Case& c :
         {Case{"plain", "plain"}, Case{"", ""}, Case{"a,b", "\"a,b\""},
          Case{"say \"hi\"", "\"say \"\"hi\"\"\""}, Case{"two\nlines", "\"two\nlines\""},
          Case{"cr\r", "\"cr\r\""}, Case{" padded ", " padded "}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(csv_field(c.in), c.out);
    }
    std::ostringstream s;
    // Two records on one stream show that each ends with its own CR LF and that no comma follows
    // the last field.
    csv_record(s, {"a", "b,c", "d\"e"});
    csv_record(s, {"x"});
    EXPECT_EQ(s.str(), "a,\"b,c\",\"d\"\"e\"\r\nx\r\n");
    std::vector<std::vector<std::string>> recs;
    ASSERT_TRUE(parse_csv(s.str(), recs));
    EXPECT_EQ(recs, (std::vector<std::vector<std::string>>{{"a", "b,c", "d\"e"}, {"x"}}));
    // These two check the parser itself: if it accepted a bare LF or an open quote, the round
    // trips below would prove little.
    EXPECT_FALSE(parse_csv("a,b\n", recs));         // LF alone
    EXPECT_FALSE(parse_csv("\"open,b\r\n", recs));  // unterminated quote
}

// The shortest form of every kind of float reads back to the same bits.
TEST(Csv, ShortestFormRoundTrips) {
    // The fixed seed repeats the same values on every run with the same library, so a failure can
    // be reproduced.
    std::mt19937 gen(20240601);
    std::uniform_int_distribution<std::uint32_t> bits;
    // The edges come first: both zeros, the largest finite float, the smallest normal one and the
    // smallest subnormal.
    std::vector<float> values = {0.0f,          -0.0f,           1.0f,     0.1f,    1.0E-10f,
                                 3.4028235E38f, 1.17549435E-38f, 1.0E-45f, 459.67f, -273.15f,
                                 0.33333334f};
    while (values.size() < 20000) {
        // Random bits rather than random numbers spread the values over all exponents and both
        // signs. Infinities and NaNs turn up too and are dropped below.
        const std::uint32_t b = bits(gen);
        float v;
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (float v : values) {
        const std::string s = shortest(v);
        const float r = back(s);
        // Compared as bits because 0.0f == -0.0f is true and would hide a lost sign.
        ASSERT_EQ(std::memcmp(&r, &v, sizeof v), 0) << s;
        EXPECT_EQ(s.find(','), std::string::npos);
    }
    EXPECT_EQ(shortest(0.1f), "0.1");
    EXPECT_EQ(shortest(25.0f), "25");
}

// A plot file: the header row of node numbers, one row per plot time, every
// value the same float the plot file reader gave.
TEST(Csv, PlotFileRoundTrip) {
    PlotData p;
    int line = 0;
    std::string why;
    ASSERT_TRUE(read_plot(fixture_path("TRHTR.PLT").string(), p, line, why)) << line << why;
    // The ranges 8 to 9 and 1 to 3 give 2 + 3 = 5 columns. The result holds positions in p.nodes,
    // not node numbers. The header checked below keeps the ranges in the order asked for, and 9
    // ahead of 8 shows that a range is not sorted by number.
    const std::vector<int> cols = choose_columns(p.nodes, {{8, 9}, {1, 3}});
    ASSERT_EQ(cols.size(), 5u);
    std::ostringstream s;
    write_plot_csv(s, p, cols, false);
    std::vector<std::vector<std::string>> recs;
    ASSERT_TRUE(parse_csv(s.str(), recs));
    ASSERT_EQ(recs.size(), p.times.size() + 1);
    EXPECT_EQ(recs[0], (std::vector<std::string>{"time", "9", "8", "1", "2", "3"}));
    for (std::size_t b = 0; b < p.times.size(); ++b) {
        // One field for the time and five temperatures. Record 0 is the header, hence b + 1, and
        // field 0 is the time, hence k + 1 below.
        ASSERT_EQ(recs[b + 1].size(), 6u);
        EXPECT_EQ(back(recs[b + 1][0]), p.times[b]);
        for (std::size_t k = 0; k < cols.size(); ++k)
            EXPECT_EQ(back(recs[b + 1][k + 1]), p.temps[b][static_cast<std::size_t>(cols[k])]);
    }
    std::ostringstream c;
    write_plot_csv(c, p, cols, true);
    ASSERT_TRUE(parse_csv(c.str(), recs));
    // With the last argument true the temperatures are converted. Field 3 belongs to cols[2]
    // because the time comes first. The expected value is worked out in float as well, so that
    // exact equality is fair.
    EXPECT_EQ(back(recs[1][3]), (p.temps[0][static_cast<std::size_t>(cols[2])] - 32.0f) / 1.8f);
}

TEST(Csv, FinalTemperaturesRoundTrip) {
    FinData f;
    int line = 0;
    std::string why;
    ASSERT_TRUE(read_fin(fixture_path("CMPN150.FIN").string(), f, line, why)) << why;
    ASSERT_EQ(f.nodes.size(), 150u);
    std::vector<int> all;
    // Every position in order, which asks for all 150 nodes; with the header that makes 151
    // records.
    for (std::size_t i = 0; i < f.nodes.size(); ++i) all.push_back(static_cast<int>(i));
    std::ostringstream s;
    write_fin_csv(s, f, all, false);
    std::vector<std::vector<std::string>> recs;
    ASSERT_TRUE(parse_csv(s.str(), recs));
    ASSERT_EQ(recs.size(), 151u);
    EXPECT_EQ(recs[0], (std::vector<std::string>{"node", "temperature"}));
    for (std::size_t i = 0; i < f.nodes.size(); ++i) {
        EXPECT_EQ(recs[i + 1][0], std::to_string(f.nodes[i]));
        EXPECT_EQ(back(recs[i + 1][1]), f.temps[i]);
    }
}

TEST(PlotData, FaultsNameTheLine) {
    struct Case {
        const char* file;
        int line;
    };
    for (const Case& c :
         {Case{"RFBADTIM.PLT", 0}, Case{"RFBADNOD.PLT", 0}, Case{"RFBADHDR.PLT", 0}}) {
        SCOPED_TRACE(c.file);
        PlotData p;
        int line = 0;
        std::string why;
        EXPECT_FALSE(read_plot(fixture_path(c.file).string(), p, line, why));
        // line starts at 0, so a value above it shows that the reader filled it in before giving
        // up.
        EXPECT_GT(line, 0);
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
