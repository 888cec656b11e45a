// The SVG chart: round-number ticks, well-formed XML (read back by
// python3's XML parser), one path per node with breaks where an orbit
// starts again, every point inside the plot area.
#include "export/svg.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace {

using namespace zef::exporter;

TEST(Svg, TicksAreRoundNumbersCoveringTheRange) {
    struct Case {
        double lo, hi;
        double first, last, step;
    };
    // The range is widened outward to whole steps: 3.7 to 41.2 becomes 0 to 50 by tens. The last
    // row has no width at all, yet must still give a usable axis around 10.
    for (const Case& c :
         {Case{0, 100, 0, 100, 20}, Case{3.7, 41.2, 0, 50, 10}, Case{-273.15, 26.85, -300, 50, 50},
          Case{0.0012, 0.0049, 0.001, 0.005, 0.001}, Case{10, 10, 9.4, 10.6, 0.2}}) {
        SCOPED_TRACE(c.lo);
        double lo = c.lo, hi = c.hi;
        // nice_ticks changes lo and hi, so it gets copies and the originals stay for the
        // comparison below. The 6 is not an exact count: -300 to 50 in steps of 50 makes 8 ticks.
        const std::vector<double> t = nice_ticks(lo, hi, 6);
        ASSERT_GE(t.size(), 2u);
        // Compared with a tolerance, since steps such as 0.2 or 0.001 have no exact binary form.
        EXPECT_NEAR(t.front(), c.first, 1e-9);
        EXPECT_NEAR(t.back(), c.last, 1e-9);
        EXPECT_NEAR(t[1] - t[0], c.step, 1e-9);
        EXPECT_LE(lo, c.lo);
        EXPECT_GE(hi, c.hi);
    }
}

PlotData two_orbits() {
    PlotData p;
    p.title = "TWO ORBITS <A & B>";
    p.nodes = {1, 2, 3};
    // The second orbit starts again at time 0.
    const float times[] = {0, 10, 20, 0, 10, 20};
    for (int b = 0; b < 6; ++b) {
        p.times.push_back(times[b]);
        // One temperature per node, in the order of p.nodes: node 1 rises, node 2 falls, node 3
        // stays at 30.
        p.temps.push_back({20.0f + static_cast<float>(b), 40.0f - static_cast<float>(b), 30.0f});
    }
    return p;
}

TEST(Svg, PathsBreakWhereAnOrbitStartsAgain) {
    std::ostringstream s;
    // The columns are positions, so {2, 0} picks nodes 3 and 1 and leaves node 2 out.
    write_svg(s, two_orbits(), {2, 0}, false, "TWO ORBITS <A & B>");
    const std::string svg = s.str();
    EXPECT_NE(svg.find("TWO ORBITS &lt;A &amp; B&gt;"), std::string::npos);
    int paths = 0;
    for (std::size_t p = svg.find("<path"); p != std::string::npos; p = svg.find("<path", p + 1)) {
        ++paths;
        // The blank before d keeps the search from matching an attribute that merely ends in d,
        // such as id. The 4 skips the blank, the d, the equals sign and the quote.
        const std::size_t d = svg.find(" d=\"", p) + 4;
        const std::string data = svg.substr(d, svg.find('"', d) - d);
        int moves = 0;
        std::istringstream in(data);
        // A point is read as two words: the letter joined to x, then y on its own. The check
        // depends on that spacing in the path data.
        for (std::string tok; in >> tok;) {
            const char op = tok[0];
            if (op == 'M') ++moves;
            const double x = std::stod(tok.substr(1));
            double y = 0;
            in >> y;
            EXPECT_GE(x, SvgLayout::left);
            EXPECT_LE(x, SvgLayout::right);
            EXPECT_GE(y, SvgLayout::top);
            EXPECT_LE(y, SvgLayout::bottom);
        }
        // One move starts the line and a second follows where the time falls from 20 back to 0.
        EXPECT_EQ(moves, 2) << data;
    }
    EXPECT_EQ(paths, 2);
    EXPECT_NE(svg.find("node 3"), std::string::npos);
    EXPECT_NE(svg.find("node 1"), std::string::npos);
    // The < after the number closes the label, so the search matches the whole label and not a
    // longer number that starts with 2.
    EXPECT_EQ(svg.find("node 2<"), std::string::npos);
    EXPECT_NE(svg.find("Temperature (deck scale)"), std::string::npos);
    EXPECT_NE(svg.find("Time ("), std::string::npos);
}

// The words given: the units on the axes, the node names in the legend
// (and the lines' titles), and a time axis that ends at the data's end.
TEST(Svg, UnitsNamesAndTheTimeAxis) {
    PlotData p = two_orbits();
    p.times = {0, 10, 23, 0, 10, 23};
    const struct {
        const char* id;
        SvgWords words;
        std::vector<std::string> found, absent;
    } cases[] = {
        {"no words",
         {"T", "", "", {}},
         {"Time (deck time units)", "Temperature (deck scale)", ">node 1<"},
         {}},
        {"units and names",
         {"T", "s", "deg <C>", {{1, "PLATE & LAMP"}, {3, ""}}},
         {"Time (s)", "Temperature (deg &lt;C&gt;)", ">1 PLATE &amp; LAMP<", ">node 3<"},
         {"deck time units", ">node 1<"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::ostringstream s;
        write_svg(s, p, {0, 2}, false, c.words);
        const std::string svg = s.str();
        for (const std::string& f : c.found) EXPECT_NE(svg.find(f), std::string::npos) << f;
        for (const std::string& a : c.absent) EXPECT_EQ(svg.find(a), std::string::npos) << a;
        // The last time is drawn on the frame's right edge; no tick beyond it.
        EXPECT_NE(svg.find(" L" + std::to_string(SvgLayout::right) + ".00 "), std::string::npos);
        EXPECT_EQ(svg.find(">25</text>"), std::string::npos);
        EXPECT_NE(svg.find(">20</text>"), std::string::npos);
    }
}

TEST(Svg, WellFormedXml) {
    if (std::system("python3 -c 'import xml.dom.minidom' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    const zef::testing::TempFolder dir("svg");
    const std::filesystem::path file = dir / "chart.svg";
    {
        // The braces around this block matter: the stream closes at their end, so the file is
        // complete when python3 opens it.
        std::ofstream f(file);
        PlotData p = two_orbits();
        // Many nodes: the palette repeats with dashes.
        for (int n = 4; n <= 20; ++n) p.nodes.push_back(n);
        // Each row must keep as many temperatures as there are nodes; the 17 added nodes get a
        // flat 25.
        for (auto& row : p.temps) row.resize(p.nodes.size(), 25.0f);
        std::vector<int> all;
        for (std::size_t k = 0; k < p.nodes.size(); ++k) all.push_back(static_cast<int>(k));
        // The control character may not appear in XML 1.0 even as a reference, so the parser
        // accepts the file only if the writer keeps it out.
        write_svg(f, p, all, true, "ALL \"NODES\" \x01");
    }
    // A parse error or a failed assert ends python3 with a non-zero status, which is all the test
    // looks at. The count of 20 also requires that path elements are used for the node curves
    // alone.
    const std::string cmd =
        "python3 -c \"import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
        "assert d.documentElement.tagName == 'svg'; "
        "assert len(d.getElementsByTagName('path')) == 20\" '" +
        file.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

// A title that is not UTF-8 (a deck written on the system the decks come
// from) is read as code page 437, as the screens show it; UTF-8 stays as
// it is; either way the chart is well-formed XML.
TEST(Svg, TitlesInAnyCharsetAreWellFormed) {
    const bool python =
        std::system("/usr/bin/python3 -c 'import xml.dom.minidom' 2>/dev/null") == 0;
    const zef::testing::TempFolder dir("svgtitle");
    const struct {
        const char* title;
        const char* shown;
    } cases[] = {
        {"caf\xE9", "caf\xCE\x98"},                    // code page 437 0xE9 is capital theta
        {"caf\xC3\xA9", "caf\xC3\xA9"},                // UTF-8 as it is
        {"\xC0\xAF", "\xE2\x94\x94\xC2\xBB"},          // an overlong form is no UTF-8
        {"\xED\xA0\x80", "\xCF\x86\xC3\xA1\xC3\x87"},  // nor is a surrogate
        {"end \xE2\x82", "end \xCE\x93\xC3\xA9"},      // nor a cut sequence
        {"\xF4\x90\x80\x80", "\xE2\x8C\xA0\xC3\x89\xC3\x87\xC3\x87"},  // nor past U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        std::ostringstream s;
        write_svg(s, two_orbits(), {0}, false, c.title);
        EXPECT_NE(s.str().find(std::string("<title>") + c.shown + "</title>"), std::string::npos);
        const std::filesystem::path file = dir / "chart.svg";
        std::ofstream(file) << s.str();
        if (python)
            EXPECT_EQ(std::system(("/usr/bin/python3 -c \"import sys, xml.dom.minidom as m; "
                                   "m.parse(sys.argv[1])\" '" +
                                   file.string() + "'")
                                      .c_str()),
                      0);
    }
}

}  // namespace
