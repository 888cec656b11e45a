// The plot file writer: a file of two blocks worked out from the record
// layout, the blocks that are not repeated and the header that comes with
// the first block written, and values too wide for their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/output.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

using namespace zef;
using namespace zef::model;

namespace {

using Lines = std::vector<std::string>;

struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"plot"};

    Fixture() {
        clear_for_input(m);
        m.PLTSCL = 1.0f;
        if (z->units.open(m.LUPLT, (dir / "t.plt").string(), fortio::Status::Replace) != 0)
            ADD_FAILURE() << "plot file not opened";
    }

    // Nodes with their numbers and temperatures on the deck's scale; the
    // model holds them absolute.
    void nodes(std::initializer_list<std::pair<int, float>> list) {
        m.NTOT = 0;
        for (auto [num, t] : list) {
            ++m.NTOT;
            m.NODNUM(m.NTOT) = num;
            m.T(m.NTOT) = t - m.TABS;
        }
        m.NDIFF = m.NACT = m.NTOT;
    }

    void plot_at(float time) {
        m.TIME = time;
        output::PLOTMP(*z);
    }

    Lines file() {
        z->units.close(m.LUPLT);
        return dir.lines("t.plt");
    }
};

using zef::testing::expect_lines;

}  // namespace

// Seven nodes in Fahrenheit (TABS -460; IOCONV 1 converts nothing here),
// plotted every 60 seconds with PLTSCL 1/60: times in minutes, the header's
// interval in seconds.  Every node line, the short second one included,
// is a blank and then pairs of I5 and F10.5: the layout the readers read.
TEST(Plotmp, HeaderAndBlocksOfFiveAndTwoPairs) {
    Fixture f;
    Model& m = f.m;
    m.TABS = -460.0f;
    m.IOCONV = 1;
    m.PLTINT = 60.0f;
    m.PLTSCL = 1.0f / 60.0f;
    m.PTITLE = "PLOT TEST MODEL";
    f.nodes({{1, 70.0f},
             {2, -40.5f},
             {3, 0.0f},
             {10, 100.25f},
             {20, 212.0f},
             {300, 1.125f},
             {22220, 999.5f}});
    m.TNXPLT = 600.0f;

    f.plot_at(600.0f);
    EXPECT_EQ(m.TNXPLT, 660.0f);
    m.T(1) = 75.5f + 460.0f;
    f.plot_at(660.0f);

    const std::string rest = "    2 -40.50000    3   0.00000   10 100.25000   20 212.00000";
    expect_lines(f.file(), {
                               "    1",
                               "PLOT TEST MODEL" + std::string(65, ' '),
                               "           7       60.0000",
                               "     10.000",
                               "     1  70.00000" + rest,
                               "   300   1.1250022220 999.50000",
                               "     11.000",
                               "     1  75.50000" + rest,
                               "   300   1.1250022220 999.50000",
                           });
    EXPECT_EQ(m.TNXPLT, 720.0f);
    EXPECT_EQ(m.IPLHDR, 1);
    EXPECT_EQ(m.TNXPL2, 660.0f);
    EXPECT_EQ(m.T(1), 535.5f);  // plotted on the deck's scale, held absolute
}

// Calls at a sequence of problem times, one node at 20, PLTINT 10 and no
// scaling.  A call at the time of the last block writes nothing (the input
// reader's 10000.0 counts as one); the header comes with the first block
// actually written, unless IPLHDR says it has been.
TEST(Plotmp, RepeatedTimesAreNotWritten) {
    struct Case {
        const char* id;
        int iplhdr;
        std::vector<float> times;
        std::vector<std::string> written;  // time lines
    };
    const Case cases[] = {
        {"orbit change at 660",
         0,
         {600.0f, 660.0f, 660.0f, 720.0f},
         {"    600.000", "    660.000", "    720.000"}},
        {"first block at 10000.0", 0, {10000.0f, 10010.0f}, {"  10010.000"}},
        {"10000.0 after another time", 0, {9990.0f, 10000.0f}, {"   9990.000", "  10000.000"}},
        {"nothing at all", 0, {10000.0f}, {}},
        {"header already written", 1, {5.0f}, {"      5.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        f.nodes({{4, 20.0f}});
        m.PLTINT = 10.0f;
        m.IPLHDR = c.iplhdr;
        m.TNXPLT = 0.0f;
        for (float t : c.times) f.plot_at(t);

        Lines want;
        if (c.iplhdr == 0 && !c.written.empty())
            want = {"    1", std::string(80, ' '), "           1       10.0000"};
        for (const std::string& t : c.written) want.insert(want.end(), {t, "     4  20.00000"});
        expect_lines(f.file(), want);
        EXPECT_EQ(m.TNXPLT, 10.0f * static_cast<float>(c.times.size()));
        EXPECT_EQ(m.IPLHDR, c.iplhdr == 0 && c.written.empty() ? 0 : 1);
    }
}

// F9.3 holds a scaled time below 100000, F10.5 a temperature from -999.99999
// to 9999.99999; anything wider fills its field with asterisks.
// The widest values keep F9.3 and F10.5; wider ones keep the width with
// fewer decimals, then E form, and never fill their field with asterisks.
TEST(Plotmp, ValuesTooWideKeepTheirWidthWithFewerDecimals) {
    struct Case {
        const char* id;
        float scale, time, temperature;
        const char* time_line;
        const char* node_line;
    };
    const Case cases[] = {
        {"widest time", 1.0f, 99999.5f, 20.0f, "  99999.500", "     1  20.00000"},
        {"time too wide", 1.0f, 100000.0f, 20.0f, "  100000.00", "     1  20.00000"},
        {"scaled time too wide", 0.5f, 200000.0f, 20.0f, "  100000.00", "     1  20.00000"},
        {"scaled time that fits", 0.5f, 199999.0f, 20.0f, "  99999.500", "     1  20.00000"},
        {"time of a long run", 1.0f, 3.0e8f, 20.0f, "  .3000E+09", "     1  20.00000"},
        {"widest temperature", 1.0f, 1.0f, 9999.5f, "      1.000", "     19999.50000"},
        {"temperature too wide", 1.0f, 1.0f, 10000.0f, "      1.000", "     110000.0000"},
        {"lowest temperature", 1.0f, 1.0f, -999.5f, "      1.000", "     1-999.50000"},
        {"temperature too low", 1.0f, 1.0f, -1000.0f, "      1.000", "     1-1000.0000"},
        {"diverged temperature", 1.0f, 1.0f, -1.0e30f, "      1.000", "     1-.1000E+31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        m.IPLHDR = 1;
        m.PLTSCL = c.scale;
        f.nodes({{1, c.temperature}});
        f.plot_at(c.time);
        expect_lines(f.file(), {c.time_line, c.node_line});
    }
}
