// The model's tables, the node lookup, the reader's initialisation and the
// final temperatures records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "model/fintemps.h"
#include "model/fnode.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using namespace zef::model;
namespace fs = std::filesystem;

namespace {

// Exercises the model without running the whole program: tests fill its tables by hand, call one
// routine, then compare tables, storage sizes or the text left in a fresh folder. The fixture
// joins a scripted program state with that folder, and its nodes() helper sets up the node list
// that the lookup and final temperature tests use. Files are closed before they are read back.
struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"model"};

    // Nodes in internal order: the given numbers, absolute temperatures.
    void nodes(std::initializer_list<std::pair<int, float>> list) {
        // A second call replaces the list by restarting the count. It does not touch a lookup
        // index built earlier, so a test can leave that index out of date on purpose.
        m.NTOT = 0;
        for (auto [num, t] : list) {
            ++m.NTOT;
            m.NODNUM(m.NTOT) = num;
            m.T(m.NTOT) = t;
        }
    }
};

}  // namespace

TEST(Tables, OneBasedAndChecked) {
    Tab<int, 3> t;
    t(1) = 10;
    t(3) = 30;
    EXPECT_EQ(t(1) + t(3), 40);
#ifdef ZEF_BOUNDS_CHECK
    EXPECT_THROW(t(0), std::out_of_range);
    EXPECT_THROW(t(4), std::out_of_range);
#endif
    // Column-major: rows of one column lie next to each other.
    auto a = std::make_unique<Tab2<float, 150, 151>>();
    (*a)(150, 1) = 1.0f;
    (*a)(1, 2) = 2.0f;
    // Only the addresses are compared: row 150 is the last row of column 1, so the next element in
    // memory must be row 1 of column 2.
    EXPECT_EQ(&(*a)(150, 1) + 1, &(*a)(1, 2));
#ifdef ZEF_BOUNDS_CHECK
    EXPECT_THROW((*a)(151, 1), std::out_of_range);
    EXPECT_THROW((*a)(1, 152), std::out_of_range);
#endif
}

// Storage grows with what is written: the classic capacity at the first
// entry, doubling beyond it up to the capacity in force; entries kept, an
// entry never written reads as the last fill, an index beyond the capacity
// always fails.
TEST(Tables, GrowWithTheModelUpToTheCapacityInForce) {
    Tab<float, 150> t;
    EXPECT_EQ(t.stored(), 0);
    // The const access matters: it must return the fill value without allocating, which the next
    // line confirms by finding the stored size still 0.
    EXPECT_EQ(std::as_const(t)(150), 0.0f);  // read, never written: nothing stored
    EXPECT_EQ(t.stored(), 0);
    t(7) = 7.0f;
    EXPECT_EQ(t.stored(), 150);
    EXPECT_THROW(t(151), std::out_of_range);
    EXPECT_THROW(std::as_const(t)(151), std::out_of_range);
    // Raising the capacity only moves the limit. Index 151, refused just above, becomes valid, and
    // storage grows when it is written.
    t.set_capacity(20000);
    struct Step {
        int write, stored;
    };
    // 151 doubles 150 to 300, 300 fits, and 301 doubles again to 600. For 19999 doubling gives
    // only 1200, so storage goes straight to the index written; for 20000 doubling would pass the
    // limit, so it stops at the capacity.
    for (const Step s :
         {Step{151, 300}, Step{300, 300}, Step{301, 600}, Step{19999, 19999}, Step{20000, 20000}}) {
        SCOPED_TRACE(s.write);
        t(s.write) = static_cast<float>(s.write);
        EXPECT_EQ(t.stored(), s.stored);
        EXPECT_EQ(t(7), 7.0f);
        EXPECT_EQ(t(s.write), static_cast<float>(s.write));
    }
    EXPECT_EQ(t(18000), 0.0f);
    EXPECT_THROW(t(20001), std::out_of_range);
    EXPECT_THROW(t(0), std::out_of_range);

    Tab<int, 25> f;
    // The fill comes before anything is stored, so the table has to remember -1 and give it to the
    // entries created by the later write to f(1).
    f.fill(-1);
    EXPECT_EQ(std::as_const(f)(25), -1);
    f(1) = 1;
    EXPECT_EQ(f(2), -1);

    // Rows of a two-dimensional table grow the same way, columns kept.
    Tab2<float, 150, 20> q;
    q.set_capacity(20000);
    q(3, 20) = 3.0f;
    q(150, 1) = 150.0f;
    EXPECT_EQ(q.stored_rows(), 150);
    EXPECT_EQ(&q(150, 1) + 1, &q(1, 2));
    // Stored rows set the distance between columns, so growth must move entries, not just extend
    // the block. Entry (3, 20) goes from offset 19 x 150 + 2 = 2852 to 19 x 5000 + 2 = 95002, and
    // the reads below check that it kept its value.
    q(5000, 2) = 5.0f;
    EXPECT_EQ(q.stored_rows(), 5000);
    EXPECT_EQ(q(3, 20), 3.0f);
    EXPECT_EQ(q(150, 1), 150.0f);
    EXPECT_EQ(q(4999, 20), 0.0f);
    EXPECT_THROW(q(20001, 1), std::out_of_range);
}

// A model within the classic limits stores what the classic fixed tables
// held, or less, with the large limits in force too; the classic dense
// matrix is stored only by the classic solver.
TEST(Tables, LargeLimitsCostASmallModelNothing) {
    for (const zef::model::Limits& l : {zef::model::kClassicLimits, zef::model::kLargeLimits}) {
        SCOPED_TRACE(l.nodes);
        auto m = std::make_unique<zef::model::Model>();
        zef::model::set_limits(*m, l);
        // Writing every entry up to the classic sizes shows that ordinary filling does not trigger
        // a doubling, even when the limits in force would allow one.
        for (int i = 1; i <= 150; ++i) m->T(i) = 1.0f;
        for (int k = 1; k <= 900; ++k) m->LINA(k) = 1;
        for (int k = 1; k <= 1800; ++k) m->LLIST(k) = 1;
        m->FLXQ(150, 20) = 1.0f;
        m->NTOT = 150;
        m->NLIN = 900;
        zef::model::reserve_for_model(*m);
        EXPECT_EQ(m->T.stored(), 150);
        // NODNUM, like RADA below, is never written by this test, so its size comes from the
        // model's own set-up and not from a write above.
        EXPECT_EQ(m->NODNUM.stored(), 150);
        EXPECT_EQ(m->LINA.stored(), 900);
        EXPECT_EQ(m->LLIST.stored(), 1800);
        EXPECT_EQ(m->RADA.stored(), 900);
        EXPECT_EQ(m->FLXQ.stored_rows(), 150);
        EXPECT_EQ(m->ARRX.stored_rows(), 0);
        EXPECT_FALSE(m->AMAT.stored());
        // Capacity follows the chosen limits while the stored sizes above are the same for both,
        // which is the point of the comparison.
        EXPECT_EQ(m->T.capacity(), l.nodes);
    }
}

// Both ways of looking up a node must agree in result, index, error flag and message. Number 10
// occurs twice, at positions 1 and 4, and has to give 1 each time.
TEST(Fnode, FindsFirstMatchAndReportsMisses) {
    Fixture f;
    Model& m = f.z->m;
    // The listing unit must be open first because each miss writes an error line to it.
    ASSERT_EQ(f.z->units.open(m.LUOUT, (f.dir / "t.out").string(), fortio::Status::Replace), 0);
    // Diffusion 10, arithmetic 0, boundary 7, and 10 again as a boundary node.
    f.nodes({{10, 1}, {0, 2}, {7, 3}, {10, 4}});
    struct Case {
        int number;
        bool found;
        int index;
    } cases[] = {{10, true, 1}, {0, true, 2}, {7, true, 3}, {-7, false, 99}, {22220, false, 99}};
    // The search of the table, then the reader's index of the same nodes.
    for (const bool indexed : {false, true}) {
        if (indexed) index_nodes(*f.z);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.number) + (indexed ? " indexed" : " searched"));
            // 99 is no valid position here, so finding it afterwards proves that a miss leaves the
            // caller's index untouched.
            INTEGER index = 99;
            // Cleared for each case, since a miss sets it to 1 and that value would otherwise
            // carry over into the indexed pass.
            m.IERR = 0;
            EXPECT_EQ(FNODE(*f.z, c.number, index), c.found);
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(m.IERR, c.found ? 0 : 1);
        }
    }
    f.z->units.close(m.LUOUT);
    const std::string misses =
        "\n *** ERROR --->   -7 NOT FOUND IN NODE DATA\n"
        "\n *** ERROR --->22220 NOT FOUND IN NODE DATA\n";
    // Each pass misses -7 and then 22220, so the same two messages appear twice; hits write
    // nothing.
    EXPECT_EQ(f.dir.read("t.out"), misses + misses);
}

TEST(Fnode, IndexOfAnotherNodeCountIsNotUsed) {
    Fixture f;
    ASSERT_EQ(f.z->units.open(2, (f.dir / "t.out").string(), fortio::Status::Replace), 0);
    f.nodes({{10, 1}, {20, 2}});
    index_nodes(*f.z);
    // The index still describes two nodes while the model now has three. Relying on it would miss
    // 30, so FNODE has to notice the different count and search the table.
    f.nodes({{30, 1}, {20, 2}, {10, 3}});
    INTEGER index = 0;
    EXPECT_TRUE(FNODE(*f.z, 30, index));
    EXPECT_EQ(index, 1);
}

TEST(Fnode, EmptyModelFindsNothing) {
    Fixture f;
    ASSERT_EQ(f.z->units.open(2, (f.dir / "t.out").string(), fortio::Status::Replace), 0);
    INTEGER index = 5;
    EXPECT_FALSE(FNODE(*f.z, 1, index));
    // With no nodes the lookup must fail without changing the index passed in.
    EXPECT_EQ(index, 5);
}

TEST(ClearForInput, ResetsWhatTheReaderFillsAndKeepsTheRest) {
    Fixture f;
    Model& m = f.z->m;
    m.ITYPE = 2;
    m.NTOT = m.NRAD = m.NLIN = m.NHTR = m.NVARQ = m.NFLOW = m.NPOWER = 5;
    m.T(3) = 300;
    m.GRAD(900) = 1;
    // The last classic entry is used here and for GRAD, so clearing only the first part of a table
    // would be noticed.
    m.QCON(150) = 2;
    m.HTQ(1) = 3;
    m.HTQLST(1) = 4;
    m.HTRLXF(1) = 0.5f;
    m.IPLHDR = 1;
    m.TIMES(1) = 7;
    clear_for_input(m);
    EXPECT_EQ(m.ITYPE, 2);
    EXPECT_EQ(m.NTOT + m.NRAD + m.NLIN + m.NHTR + m.NVARQ + m.NFLOW + m.NPOWER, 0);
    EXPECT_EQ(m.T(3), 0);
    EXPECT_EQ(m.GRAD(900), 0);
    EXPECT_EQ(m.QCON(150), 0);
    EXPECT_EQ(m.HTQ(1), 0);
    EXPECT_EQ(m.IPLHDR, 0);
    // The plot writer takes this as the time of the last block written, so a first plot at exactly
    // 10000.0 is skipped, as the plot file tests expect.
    EXPECT_EQ(m.TNXPL2, 10000.0f);
    EXPECT_EQ(m.TNXPR, 10000.0f);
    // The heater relaxation state and tables read only below their count stay.
    EXPECT_EQ(m.HTQLST(1), 4);
    EXPECT_EQ(m.HTRLXF(1), 0.5f);
    EXPECT_EQ(m.TIMES(1), 7);
}

// Ten nodes must end after the second full line with no empty record behind it; the eleventh
// starts a third line holding a single pair.
TEST(FinalTemperatures, WritesFivePairsALine) {
    struct Case {
        int ntot;
        std::vector<std::string> lines;
    } cases[] = {
        {10,
         {"    1   101.000    2   102.000    3   103.000    4   104.000    5   105.000",
          "    6   106.000    7   107.000    8   108.000    9   109.000   10   110.000"}},
        {11,
         {"    1   101.000    2   102.000    3   103.000    4   104.000    5   105.000",
          "    6   106.000    7   107.000    8   108.000    9   109.000   10   110.000",
          "   11   111.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntot);
        Fixture f;
        Model& m = f.z->m;
        for (int i = 1; i <= c.ntot; ++i) {
            m.NODNUM(i) = i;
            m.T(i) = 100.0f + static_cast<float>(i);
        }
        m.NTOT = c.ntot;
        ASSERT_EQ(f.z->units.open(8, (f.dir / "r.fin").string(), fortio::Status::Replace), 0);
        write_final_temperatures(f.z->units, 8, m);
        f.z->units.close(8);
        std::string want;
        for (const auto& l : c.lines) want += l + "\n";
        EXPECT_EQ(f.dir.read("r.fin"), want);
    }
}

// A value too wide for F10.3 keeps the width with fewer decimals or in E
// form, and the file reads back to the values within the digits shown.
TEST(FinalTemperatures, ValuesTooWideKeepTheirWidthAndReadBack) {
    Fixture f;
    // 1000000.000 needs 11 characters and loses one decimal, -99999.898 fills the 10 exactly,
    // -1.0e7 keeps only its decimal point, and 3.0e38 needs the E form.
    f.nodes({{1, 1000000.0f}, {2, -99999.9f}, {3, -573.328f}, {4, -1.0e7f}, {5, 3.0e38f}});
    ASSERT_EQ(f.z->units.open(8, (f.dir / "r.fin").string(), fortio::Status::Replace), 0);
    write_final_temperatures(f.z->units, 8, f.z->m);
    f.z->units.close(8);
    EXPECT_EQ(f.dir.read("r.fin"),
              "    11000000.00    2-99999.898    3  -573.328    4-10000000.    5.30000E+39\n");
    ASSERT_EQ(f.z->units.open(7, (f.dir / "r.fin").string(), fortio::Status::Old), 0);
    std::vector<std::pair<INTEGER, REAL>> got;
    ASSERT_TRUE(read_final_temperatures(f.z->units, 7, [&](INTEGER n, REAL t) {
                    got.emplace_back(n, t);
                }).ok());
    // -99999.9f comes back unchanged although the file shows -99999.898: floats of this size lie
    // 1/128 apart, so three decimals still select the same one.
    EXPECT_EQ(got,
              (std::vector<std::pair<INTEGER, REAL>>{
                  {1, 1000000.0f}, {2, -99999.898f}, {3, -573.328f}, {4, -1.0e7f}, {5, 3.0e38f}}));
}

// The 15 blanks in the second line are one whole pair, 5 columns for the number and 10 for the
// temperature. It must not be reported as node 0, and the pair after it must still be read.
TEST(FinalTemperatures, ReadsBackSkippingBlankPairs) {
    Fixture f;
    {
        std::ofstream(f.dir / "init.fin")
            << "    1   101.000    2   102.000    3   103.000    4   104.000    5   105.000\n"
            << "   -6      -3.5" << std::string(15, ' ') << "    7     0.125\n";
        std::ofstream(f.dir / "empty.fin");
    }
    std::vector<std::pair<INTEGER, REAL>> got;
    ASSERT_EQ(f.z->units.open(7, (f.dir / "init.fin").string(), fortio::Status::Old), 0);
    ASSERT_TRUE(read_final_temperatures(f.z->units, 7, [&](INTEGER n, REAL t) {
                    got.emplace_back(n, t);
                }).ok());
    EXPECT_EQ(got, (std::vector<std::pair<INTEGER, REAL>>{{1, 101.0f},
                                                          {2, 102.0f},
                                                          {3, 103.0f},
                                                          {4, 104.0f},
                                                          {5, 105.0f},
                                                          {-6, -3.5f},
                                                          {7, 0.125f}}));
    // The callback only appends, so the earlier pairs have to go before the empty file is tried.
    got.clear();
    ASSERT_EQ(f.z->units.open(7, (f.dir / "empty.fin").string(), fortio::Status::Old), 0);
    // Reaching the end of the file at the first record counts as success, with no call to the
    // callback.
    ASSERT_TRUE(read_final_temperatures(f.z->units, 7, [&](INTEGER n, REAL t) {
                    got.emplace_back(n, t);
                }).ok());
    EXPECT_TRUE(got.empty());
}
