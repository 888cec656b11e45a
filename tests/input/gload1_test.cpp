// The fixed-conductor block reader and the comment copy: the echo three to
// a line, comment pairs, the conversion of node numbers after the block,
// the factor and node sums, each conductor error, the table's limit and
// read failures.  Expected listing lines are written out column by column
// from the record layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/deck_fixture.h"

using namespace zef;
using namespace zef::input;
using zef::testing::DeckFixture;
using Lines = std::vector<std::string>;

namespace {

// 1X,3(1X,'NO. NODE  NODE   VALUE   ') then 1X,77('-').
const std::string kHead1 =
    "  NO. NODE  NODE   VALUE    NO. NODE  NODE   VALUE    NO. NODE  NODE   VALUE   ";
const std::string kHead2 = " " + std::string(77, '-');

std::string rj(const std::string& s, std::size_t w) {
    return std::string(w - s.size(), ' ') + s;
}

// One conductor of a deck record: node A and B in I5, the value in 10
// columns.
std::string tri(int a, int b, const std::string& v) {
    return rj(std::to_string(a), 5) + rj(std::to_string(b), 5) + rj(v, 10);
}

// Diffusion 10 20 30 40 (indices 1-4), arithmetic 50 (5), boundary 60 70
// (6, 7).
void standard_nodes(DeckFixture& f) {
    f.nodes(4, 1, {10, 20, 30, 40, 50, 60, 70});
}

void linear(DeckFixture& f) {
    GLOAD1(*f.z, f.m.LINA, f.m.LINB, f.m.GLIN, f.m.NLIN, model::MXCOND, 1.0f, f.m.GLSUM);
}
void radiation(DeckFixture& f) {
    GLOAD1(*f.z, f.m.RADA, f.m.RADB, f.m.GRAD, f.m.NRAD, model::MXCOND, f.m.SIGMA, f.m.GRSUM);
}

// An echo line of fewer than three entries: the writer carries out the 1X
// that opens the next group before it meets the exhausted list at I3.
std::string part(const std::string& entries) {
    return entries + " ";
}

Lines with_header(Lines rest) {
    rest.insert(rest.begin(), {kHead1, kHead2});
    return rest;
}

}  // namespace

TEST(Gload1, EchoesThreeToALineWithCommentsBetween) {
    const std::string comment = "   BOARD Conductors";
    const std::string comment80 = comment + std::string(61, ' ');
    struct Case {
        const char* id;
        Lines records;
        Lines listing;
        int count;
    };
    const Case cases[] = {
        {"five on two records",
         {tri(10, 20, "1.0") + tri(20, 30, "2.0") + tri(30, 40, "3.0") + tri(40, 50, "4.0"),
          tri(50, 60, "5.0")},
         with_header(
             {"   1    10    20 0.100E+01   2    20    30 0.200E+01   3    30    40 0.300E+01",
              part("   4    40    50 0.400E+01   5    50    60 0.500E+01")}),
         5},
        {"columns 1-20 and 41-60",
         {tri(10, 20, "1.5") + std::string(20, ' ') + tri(30, 40, "2.5")},
         with_header({part("   1    10    20 0.150E+01   2    30    40 0.250E+01")}),
         2},
        {"comment pair between conductors",
         {tri(10, 20, "1.0") + tri(20, 30, "2.0"), "", comment, tri(30, 40, "3.0")},
         with_header({part("   1    10    20 0.100E+01   2    20    30 0.200E+01"), comment80,
                      part("   3    30    40 0.300E+01")}),
         3},
        // The other conductors of an announcing record are not read, and
        // the comment record is copied whatever it holds.
        {"comment first, announcing record with a conductor, terminator as comment",
         {std::string(20, ' ') + tri(10, 20, "9.0"), "2222222222", tri(30, 40, "3.0")},
         with_header({"2222222222" + std::string(70, ' '), part("   1    30    40 0.300E+01")}),
         1},
        {"three fill a line, the fourth starts the next",
         {tri(10, 20, "1.0") + tri(20, 30, "2.0") + tri(30, 40, "3.0") + tri(40, 50, "4.0")},
         with_header(
             {"   1    10    20 0.100E+01   2    20    30 0.200E+01   3    30    40 0.300E+01",
              part("   4    40    50 0.400E+01")}),
         4},
        {"only the terminator", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        Lines deck = c.records;
        deck.push_back("2222222222");
        deck.push_back("NEXT");
        f.deck(deck);
        linear(f);
        EXPECT_EQ(f.m.IERR, 0);
        EXPECT_EQ(f.m.NLIN, c.count);
        EXPECT_EQ(f.listing(), c.listing);
        EXPECT_EQ(f.next_record(), "NEXT");
    }
}

TEST(Gload1, RadiationValuesTimesSigmaEchoedAsRead) {
    DeckFixture f;
    standard_nodes(f);
    f.m.SIGMA = 5.67E-8f;
    f.deck({tri(10, 20, "0.5"), "2222222222"});
    radiation(f);
    EXPECT_EQ(f.m.NRAD, 1);
    EXPECT_EQ(f.m.GRAD(1), 2.835E-8f);
    EXPECT_EQ(f.m.GRSUM(1), 2.835E-8f);
    EXPECT_EQ(f.m.GRSUM(2), 2.835E-8f);
    EXPECT_EQ(f.m.GLSUM(1), 0.0f);
    EXPECT_EQ(f.listing(), with_header({part("   1    10    20 0.500E+00")}));
}

TEST(Gload1, IndicesSmallerFirstAndNodeSumsAdded) {
    // Indices: 12 before 5 in one model, after it in the other; conductor 7
    // is written (12, 5) after six written (5, 12).
    for (bool twelve_first : {true, false}) {
        SCOPED_TRACE(twelve_first ? "12 has index 1" : "5 has index 1");
        DeckFixture f;
        f.nodes(2, 0, twelve_first ? std::vector<int>{12, 5} : std::vector<int>{5, 12});
        const std::string six = tri(5, 12, "1.0") + tri(5, 12, "1.0") + tri(5, 12, "1.0");
        f.deck({six, six.substr(0, 60) + tri(12, 5, "1.0"), "2222222222"});
        linear(f);
        ASSERT_EQ(f.m.NLIN, 7);
        for (int k = 1; k <= 7; ++k) {
            EXPECT_EQ(f.m.LINA(k), 1) << k;
            EXPECT_EQ(f.m.LINB(k), 2) << k;
        }
        EXPECT_EQ(f.m.GLSUM(1), 7.0f);
        EXPECT_EQ(f.m.GLSUM(2), 7.0f);
    }

    // Sums are added to what the nodes already hold, each end once, with the
    // factor applied.
    DeckFixture f;
    standard_nodes(f);
    f.m.SIGMA = 2.0f;
    f.m.GRSUM(1) = 0.5f;
    f.deck({tri(10, 20, "1.0") + tri(30, 20, "2.0") + tri(60, 10, "4.0"), "2222222222"});
    radiation(f);
    EXPECT_EQ(f.m.IERR, 0);
    const float expected[] = {10.5f, 6.0f, 4.0f, 0.0f, 0.0f, 8.0f, 0.0f};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(f.m.GRSUM(i), expected[i - 1]) << i;
    EXPECT_EQ(f.m.RADA(2), 2);
    EXPECT_EQ(f.m.RADB(2), 3);
    EXPECT_EQ(f.m.RADA(3), 1);
    EXPECT_EQ(f.m.RADB(3), 6);
    EXPECT_EQ(f.m.GRAD(3), 8.0f);
}

TEST(Gload1, ConductorErrorsFollowTheEcho) {
    struct Case {
        const char* id;
        std::string record;
        Lines after_echo;
    };
    const Case cases[] = {
        // Both unknown ends are listed; the next conductor is still checked.
        {"unknown nodes",
         tri(10, 99, "1.0") + tri(98, 97, "2.0") + tri(70, 60, "3.0"),
         {"", " *** ERROR --->   99 NOT FOUND IN NODE DATA", "",
          " *** ERROR --->   98 NOT FOUND IN NODE DATA", "",
          " *** ERROR --->   97 NOT FOUND IN NODE DATA", "",
          " *** ERROR ---> BOUNDARY NODES    60 AND    70 CANNOT BE CONNECTED TOGETHER"}},
        // Checking goes on after two boundary nodes, stops after a node
        // joined to itself (the unknown node 99 after it is not looked up).
        {"boundary pair then self",
         tri(60, 70, "1.0") + tri(20, 20, "2.0") + tri(10, 99, "3.0"),
         {"", " *** ERROR ---> BOUNDARY NODES    60 AND    70 CANNOT BE CONNECTED TOGETHER", "",
          " *** ERROR ---> REL CONDUCTOR     2 CONNECTS NODE    20 TO ITSELF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        f.deck({c.record, "2222222222", "NEXT"});
        linear(f);
        EXPECT_EQ(f.m.IERR, 1);
        Lines listing = f.listing();
        ASSERT_GE(listing.size(), 3u);
        EXPECT_EQ(Lines(listing.begin() + 3, listing.end()), c.after_echo);
        EXPECT_EQ(f.next_record(), "NEXT");
    }

    // A conductor with an unknown end adds to neither node.
    DeckFixture f;
    standard_nodes(f);
    f.deck({tri(10, 99, "1.0") + tri(98, 20, "2.0"), "2222222222"});
    linear(f);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(f.m.GLSUM(i), 0.0f) << i;

    // After a node joined to itself the later conductors keep their numbers.
    DeckFixture g;
    standard_nodes(g);
    g.deck({tri(20, 20, "2.0") + tri(30, 40, "1.0"), "2222222222"});
    linear(g);
    EXPECT_EQ(g.m.LINA(2), 30);
    EXPECT_EQ(g.m.LINB(2), 40);
    EXPECT_EQ(g.m.GLSUM(3), 0.0f);
}

TEST(Gload1, NineHundredConductorsFitTheNineHundredFirstStops) {
    for (int n : {900, 901}) {
        SCOPED_TRACE(n);
        DeckFixture f;
        standard_nodes(f);
        Lines deck;
        for (int k = 0; k < n; k += 4) {
            std::string r;
            for (int c = k; c < std::min(n, k + 4); ++c) r += tri(10, 20, "1.0");
            deck.push_back(r);
        }
        deck.push_back("2222222222");
        f.deck(deck);
        if (n == 900) {
            linear(f);
            EXPECT_EQ(f.m.NLIN, 900);
            EXPECT_EQ(f.m.IERR, 0);
            EXPECT_EQ(f.listing().size(), 2u + 300u);
            continue;
        }
        try {
            linear(f);
            ADD_FAILURE() << "no stop";
        } catch (const fortio::ProgramStop& s) {
            EXPECT_EQ(s.status(), fortio::kStopFatal);
        }
        const Lines listing = f.listing();
        ASSERT_EQ(listing.size(), 2u + 300u + 2u);
        EXPECT_EQ(listing[302], "");
        EXPECT_EQ(listing[303], " *** ERROR ---> TOO MANY CONDUCTORS (900 MAX)");
    }
}

TEST(Gload1, ReadFailureSetsTwoAndConvertsNothing) {
    struct Case {
        const char* id;
        Lines records;
        Lines echo;
    };
    const Case cases[] = {
        {"deck ends before the terminator", {tri(10, 99, "1.0")}, {}},
        {"letter in a node field", {tri(10, 99, "1.0"), "   10   2X       1.0"}, {}},
        {"tab in a node field", {tri(10, 99, "1.0"), "   10\t  20       1.0"}, {}},
        {"letter in a value", {tri(10, 99, "1.0"), "   10   20       1.O"}, {}},
        // The announcing record writes out the buffered echo first.
        {"no comment after the announcing record",
         {tri(10, 99, "1.0"), ""},
         {part("   1    10    99 0.100E+01")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        f.deck(c.records);
        EXPECT_NO_THROW(linear(f));
        EXPECT_EQ(f.m.IERR, 2);
        // The unknown node 99 was never looked up; nothing was converted.
        EXPECT_EQ(f.listing(), with_header(c.echo));
        EXPECT_EQ(f.m.LINA(1), 10);
        EXPECT_EQ(f.m.LINB(1), 99);
    }
}

TEST(Coment, CopiesOneRecordAsEightyCharacters) {
    DeckFixture f;
    const std::string longer = "C" + std::string(78, '-') + "XYZ";
    f.deck({longer, "ab"});
    COMENT(*f.z, f.m.LUIN, f.m.LUOUT);
    COMENT(*f.z, f.m.LUIN, f.m.LUOUT);
    EXPECT_THROW(COMENT(*f.z, f.m.LUIN, f.m.LUOUT), DeckReadError);
    EXPECT_EQ(f.listing(), (Lines{"C" + std::string(78, '-') + "X", "ab" + std::string(78, ' ')}));
}
