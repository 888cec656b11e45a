// The heater, flow conductor, variable parameter, array and times blocks:
// their echo, what they store, each error with its message and ending, and
// where each leaves the deck.  Expected listing lines are written out
// column by column from the record layouts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "input/deck_fixture.h"

using namespace zef;
using namespace zef::input;
using zef::testing::DeckFixture;
using Lines = std::vector<std::string>;

namespace {

// Right-justifies text in a field of w columns, as the numeric fields of the records are laid out.
// The text must not be longer than w: the subtraction is unsigned, so a longer text would ask for
// a huge padding string and throw.
std::string rj(const std::string& s, std::size_t w) {
    return std::string(w - s.size(), ' ') + s;
}
// Left-justifies text and fills the field with blanks, under the same length limit as rj. Echoed
// names and comments are compared with their trailing blanks, so a short text such as "C" needs
// its full field.
std::string lj(const std::string& s, std::size_t w) {
    return s + std::string(w - s.size(), ' ');
}
// Builds an I5 field: 10 becomes three blanks and "10". A minus sign takes one of the five
// columns.
std::string i5(int v) {
    return rj(std::to_string(v), 5);
}

const std::string kRule = " " + std::string(78, '-');

// Joins lists of lines in order, so that a case can combine a shared header with lines of its own.
// A header may be passed more than once where the listing repeats it.
Lines cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Diffusion 10 20 (indices 1, 2), arithmetic 30 (3), boundary 40 50 (4, 5).
void standard_nodes(DeckFixture& f) {
    // The first two numbers are diffusion nodes, the next one is arithmetic and the rest are
    // boundary nodes. The tests below compare stored indices with positions in this list, so
    // changing its order or counts changes their expected values.
    f.nodes(2, 1, {10, 20, 30, 40, 50});
}

// The three ways a block reader can end here: it returns, it gives up with a fatal message, or it
// fails to read a record.
enum class Ending { Normal, Fatal, ReadError };

// Turns the reader's two expected exceptions into a value that a case table can hold. The fixture
// outlives the call, so the listing and the stored data can still be examined after a fatal end.
// An exception of another type passes through and fails the test.
Ending run(const std::function<void(Zef&)>& reader, DeckFixture& f) {
    try {
        reader(*f.z);
    } catch (const FatalEnd&) {
        return Ending::Fatal;
    } catch (const DeckReadError&) {
        return Ending::ReadError;
    }
    return Ending::Normal;
}

}  // namespace

// ---------------------------------------------------------------- heaters

namespace {

// Expected ahead of the first heater's echo or error, and absent when the block holds just its
// terminator.
const Lines kHeaterHead = {"",
                           "",
                           "",
                           " HEATER DATA:",
                           "",
                           " HEATER  CONTROL   QMAX       QMIN       TOFF        HYS.",
                           "  NODE    NODE",
                           kRule};

// (I5,I5,4E10.3,6A4) with QMAX 100, QMIN 10, TOFF 70, HYS. 5.
std::string heater(int node, int control, const std::string& name = "HTR ONE") {
    // The four values are fixed text, each ten columns wide. The name is not padded here, so the
    // record is shorter than its 24-column name field, while the echo shows that field in full.
    return i5(node) + i5(control) + "     100.0      10.0      70.0       5.0" + name;
}
// (1X,I5,2X,I5,1X,4(1X,E10.3),6A4) of that record.
std::string heater_echo(int node, int control, const std::string& name = "HTR ONE") {
    // Each value takes eleven columns, one blank and then E10.3, so QMAX 100 is listed as
    // 0.100E+03 after two blanks. The arguments are node numbers as typed, not indices.
    return " " + i5(node) + "  " + i5(control) + " " +
           "  0.100E+03  0.100E+02  0.700E+02  0.500E+01" + lj(name, 24);
}

// Expected for an arithmetic and for a boundary heater node alike, with an empty line before it.
// Such a heater gets this message in place of its echo.
const std::string kNotDiffusion = " *** ERROR --> HEATER MUST BE DIFFUSION NODE";

}  // namespace

// Each case runs on a fresh fixture and compares the whole listing, so a missing, extra or
// misplaced line fails it. IERR tells a rejected block from a good one, since the reader returns
// normally in both.
TEST(Heaters, EchoStoreAndErrors) {
    struct Case {
        const char* id;
        Lines records;
        Lines listing;
        int nhtr;
        int ierr;
    };
    // nhtr counts heater records, rejected ones included: the third case has two rejected heaters
    // and a good one and expects 3. A heater whose node number is unknown is still echoed, but one
    // on a known node of the wrong kind is not.
    const Case cases[] = {
        {"only the terminator", {}, {}, 0, 0},
        {"diffusion heater, arithmetic control",
         {heater(10, 30)},
         cat({kHeaterHead, {heater_echo(10, 30)}}),
         1,
         0},
        // The place of the rejected heater is counted and stays empty.
        {"arithmetic then boundary heater node, then a good one",
         {heater(30, 10), heater(40, 10), heater(20, 40, "SECOND")},
         cat({kHeaterHead, {"", kNotDiffusion, "", kNotDiffusion, heater_echo(20, 40, "SECOND")}}),
         3,
         1},
        // Control node first, then the heater node; echoed, not stored.
        {"unknown control and heater nodes",
         {heater(98, 99)},
         cat({kHeaterHead,
              {"", " *** ERROR --->   99 NOT FOUND IN NODE DATA", "",
               " *** ERROR --->   98 NOT FOUND IN NODE DATA", heater_echo(98, 99)}}),
         1,
         1},
        {"unknown control, arithmetic heater node",
         {heater(30, 99)},
         cat({kHeaterHead, {"", " *** ERROR --->   99 NOT FOUND IN NODE DATA", "", kNotDiffusion}}),
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        f.m.TABS = -460.0f;
        Lines deck = c.records;
        // The terminator closes the block, and the record after it shows where reading stopped:
        // next_record must give NEXT, so the reader must consume the terminator and nothing beyond
        // it.
        deck.push_back("2222222222");
        deck.push_back("NEXT");
        f.deck(deck);
        EXPECT_EQ(run(read_heaters, f), Ending::Normal);
        EXPECT_EQ(f.listing(), c.listing);
        EXPECT_EQ(f.m.NHTR, c.nhtr);
        EXPECT_EQ(f.m.IERR, c.ierr);
        EXPECT_EQ(f.next_record(), "NEXT");
        // Walks through every counted place, including those of rejected heaters. An empty place
        // holds index 0, which also meets the NDIFF bound.
        for (int k = 1; k <= c.nhtr; ++k) {
            // Stored heaters are on diffusion nodes; other places are empty.
            EXPECT_LE(f.m.HTRNOD(k), f.m.NDIFF) << k;
            // A rejected heater must not leave its control node behind, even when that node was
            // valid, as node 10 is for the heater on node 30.
            if (f.m.HTRNOD(k) == 0) EXPECT_EQ(f.m.HTCTL(k), 0) << k;
        }
    }
}

// Checks the stored values through a heater that follows a rejected one, so its data must land in
// place 2 and not in place 1.
TEST(Heaters, StoresIndicesAndAbsoluteTurnOff) {
    DeckFixture f;
    standard_nodes(f);
    f.m.TABS = -460.0f;
    // Node 30 is arithmetic, so the first heater is refused. The second is on node 20, index 2,
    // with control node 30, index 3: a control node may be arithmetic although a heater node may
    // not.
    f.deck({heater(30, 10), heater(20, 30), "2222222222"});
    read_heaters(*f.z);
    EXPECT_EQ(f.m.HTRNOD(1), 0);
    EXPECT_EQ(f.m.HTRNOD(2), 2);
    EXPECT_EQ(f.m.HTCTL(2), 3);
    EXPECT_EQ(f.m.HQMAX(2), 100.0f);
    EXPECT_EQ(f.m.HQMIN(2), 10.0f);
    // The turn-off temperature is stored on the absolute scale by subtracting TABS: 70 - (-460) =
    // 530. The hysteresis below is a temperature difference and stays 5.
    EXPECT_EQ(f.m.HTOFF(2), 530.0f);
    EXPECT_EQ(f.m.HTHYS(2), 5.0f);
}

// Covers the two abnormal endings: one heater too many, and a deck that stops before the
// terminator.
TEST(Heaters, TwentySixthIsFatalAndTheDeckEndIsAReadError) {
    DeckFixture f;
    standard_nodes(f);
    // The 26 records are identical. Several heaters on one node are accepted, so it is the count
    // that ends the run.
    Lines deck(26, heater(10, 20));
    deck.push_back("2222222222");
    f.deck(deck);
    EXPECT_EQ(run(read_heaters, f), Ending::Fatal);
    const Lines listing = f.listing();
    // Eight header lines, 25 echoes, an empty line and the message make 35. The 26th heater is
    // refused before it is echoed. The size is asserted first because the next check indexes from
    // the end.
    ASSERT_EQ(listing.size(), kHeaterHead.size() + 25 + 2);
    EXPECT_EQ(listing[listing.size() - 2], "");
    EXPECT_EQ(listing.back(), " *** ERROR --> TOO MANY HEATERS ( 25 MAX)");

    // A second fixture gives the reader a valid heater and no terminator, so it runs out of
    // records while looking for the next one.
    DeckFixture g;
    standard_nodes(g);
    g.deck({heater(10, 20)});
    EXPECT_EQ(run(read_heaters, g), Ending::ReadError);
}

// ---------------------------------------------------------- flow conductors

namespace {

const Lines kFlowHead = {"", "", "", " FLOW CONDUCTORS:"};

// (2I5,E10.3,I5), conductance 2.5.
std::string flow(int up, int down, int third = 0) {
    // The third node is optional: 0 in its field means none and is stored as index 0, with no
    // error.
    return i5(up) + i5(down) + "       2.5" + i5(third);
}
// The same layout written: the conductance as E10.3.
std::string flow_echo(int up, int down, int third = 0) {
    return i5(up) + i5(down) + " 0.250E+01" + i5(third);
}

// Expected whenever neither end is a diffusion node. Despite the wording, that includes an
// arithmetic node joined to a boundary node, such as 30 to 40.
const std::string kBothArithmetic =
    " *** ERROR --> CANNOT CONNECT FLOW CONDUCTOR TO ARITHMETIC NODES";

}  // namespace

// Unlike a rejected heater, a rejected flow conductor takes no place, so the expected contents are
// listed for the stored conductors alone and NFLOW must equal their number.
TEST(Flows, EchoStoreAndErrors) {
    // Expected node indices, not node numbers: a record from 40 to 10 is stored as 4 and 1. The
    // ends keep the order in which they were typed.
    struct Stored {
        int fla, flb, flc;
    };
    struct Case {
        const char* id;
        Lines records;
        Lines listing;
        std::vector<Stored> stored;
        int ierr;
    };
    // The echo comes before the checks, so dropped conductors are listed too, each followed by its
    // error. In the last case the first conductor is stored at once, so the header is not
    // repeated; of five records, the first and the fifth remain, as places 1 and 2.
    const Case cases[] = {
        {"only the terminator", {}, {}, {}, 0},
        {"upstream boundary, downstream diffusion",
         {flow(40, 10), flow(10, 30, 20)},
         cat({kFlowHead, {flow_echo(40, 10), flow_echo(10, 30, 20)}}),
         {{4, 1, 0}, {1, 3, 2}},
         0},
        // A dropped conductor leaves its place to the next record; while
        // the place is the first one the header comes again.
        {"both ends off the diffusion nodes, then a good one",
         {flow(30, 40), flow(20, 10)},
         cat({kFlowHead, {flow_echo(30, 40), "", kBothArithmetic}, kFlowHead, {flow_echo(20, 10)}}),
         {{2, 1, 0}},
         1},
        {"unknown ends and third node are dropped",
         {flow(10, 20), flow(99, 30), flow(10, 98), flow(10, 20, 97), flow(20, 40)},
         {kFlowHead[0], kFlowHead[1], kFlowHead[2], kFlowHead[3], flow_echo(10, 20),
          flow_echo(99, 30), "", " *** ERROR --->   99 NOT FOUND IN NODE DATA", flow_echo(10, 98),
          "", " *** ERROR --->   98 NOT FOUND IN NODE DATA", flow_echo(10, 20, 97), "",
          " *** ERROR --->   97 NOT FOUND IN NODE DATA", flow_echo(20, 40)},
         {{1, 2, 0}, {2, 4, 0}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        Lines deck = c.records;
        deck.push_back("2222222222");
        deck.push_back("NEXT");
        f.deck(deck);
        EXPECT_EQ(run(read_flows, f), Ending::Normal);
        EXPECT_EQ(f.listing(), c.listing);
        EXPECT_EQ(f.m.IERR, c.ierr);
        EXPECT_EQ(f.next_record(), "NEXT");
        // Asserted rather than expected, because the loop below uses NFLOW to index the expected
        // list and a larger count would read past its end.
        ASSERT_EQ(f.m.NFLOW, static_cast<int>(c.stored.size()));
        for (int k = 1; k <= f.m.NFLOW; ++k) {
            // The stored arrays count from 1 and the vector from 0.
            const Stored& s = c.stored[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(f.m.FLA(k), s.fla) << k;
            EXPECT_EQ(f.m.FLB(k), s.flb) << k;
            EXPECT_EQ(f.m.FLC(k), s.flc) << k;
            EXPECT_EQ(f.m.FLG(k), 2.5f) << k;
        }
    }
}

// The fatal end also sets IERR. As with heaters, the record over the limit is not echoed: 4 header
// lines, 25 echoes, an empty line and the message make 31.
TEST(Flows, TwentySixthIsFatal) {
    DeckFixture f;
    standard_nodes(f);
    Lines deck(26, flow(40, 10));
    deck.push_back("2222222222");
    f.deck(deck);
    EXPECT_EQ(run(read_flows, f), Ending::Fatal);
    EXPECT_EQ(f.m.IERR, 1);
    const Lines listing = f.listing();
    ASSERT_EQ(listing.size(), kFlowHead.size() + 25 + 2);
    EXPECT_EQ(listing[listing.size() - 2], "");
    EXPECT_EQ(listing.back(), " *** ERROR --> TOO MANY FLOW CONDUCTORS ( 25 MAX)");
}

// ------------------------------------------------- variable parameter data

namespace {

const Lines kVariableHead = {"",   "",
                             "",   " VARIABLE PARAMETER DATA:",
                             "",   "   NO. TYPE ARRAY  NODE  NODE      MULT      COMMENT",
                             kRule};
// Has its own column titles because a louver names no nodes. It is listed once, before the first
// louver, while the conductor header can come several times.
const Lines kLouverHead = {"",   "",
                           "",   " VARIABLE HEAT FLUX (LOUVER) DATA:",
                           "",   "       TYPE ARRAY  Q-TABLE                   COMMENT",
                           kRule};

// (1X,A4,3I5,E10.3,10A4) with multiplier 3.0.
std::string variable(const std::string& type, int array, int node1, int node2,
                     const std::string& comment = "C") {
    // The leading blank matters: the type word is read from columns 2 to 5, so a record typed from
    // column 1 loses its first letter.
    return " " + type + i5(array) + i5(node1) + i5(node2) + "       3.0" + comment;
}
// (1X,I5,1X,A4,1X,I5,1X,I5,1X,I5,1X,E10.3,10A4) of that record.
std::string variable_echo(int number, const std::string& type, int array, int node1, int node2,
                          const std::string& comment = "C") {
    // The number is a running count of the type's records on top of its fixed conductors. It
    // counts rejected records too, so after an error it can differ from the place where the
    // conductor is stored.
    return " " + i5(number) + " " + type + " " + i5(array) + " " + i5(node1) + " " + i5(node2) +
           " " + " 0.300E+01" + lj(comment, 40);
}
// (6X,1X,A4,1X,I5,1X,I5,17X,10A4).
std::string louver_echo(const std::string& type, int array, int table,
                        const std::string& comment = "C") {
    // Seven blanks stand where a conductor's number would be. The 17 blanks cover its second node
    // and multiplier, 1 + 5 + 1 + 10 columns, so that the comments of both kinds line up. The
    // table number is the louver's own count.
    return "       " + type + " " + i5(array) + " " + i5(table) + std::string(17, ' ') +
           lj(comment, 40);
}

}  // namespace

// Both kinds of conductor are stored with the lower node index first, whichever way they were
// typed. For VARR the exchange is remembered in the sign of the array number; for VARG it leaves
// no trace.
TEST(Variables, ExchangedRadiationEndsNegateTheArrayNumber) {
    // Node 10 has index 1, node 40 index 4.
    struct Case {
        const char* type;
        int node1, node2, array;
    };
    const Case cases[] = {
        {"VARR", 40, 10, -2}, {"VARR", 10, 40, 2}, {"VARG", 40, 10, 2}, {"VARG", 10, 40, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.node1) + " " +
                     std::to_string(c.node2));
        DeckFixture f;
        standard_nodes(f);
        // Neither 0 nor 1, so that a value multiplied by SIGMA can be told from one that is not.
        f.m.SIGMA = 2.0f;
        f.deck({variable(c.type, 2, c.node1, c.node2), "2222222222", "NEXT"});
        read_variables(*f.z);
        EXPECT_EQ(f.listing(),
                  cat({kVariableHead, {variable_echo(1, c.type, 2, c.node1, c.node2)}}));
        EXPECT_EQ(f.next_record(), "NEXT");
        const bool rad = std::string(c.type) == "VARR";
        // Picks the radiation or the linear arrays to match the type, so that one set of checks
        // serves both. The sums of the other kind are watched as well, to catch a conductor added
        // to the wrong one.
        auto& a = rad ? f.m.RADA : f.m.LINA;
        auto& b = rad ? f.m.RADB : f.m.LINB;
        auto& g = rad ? f.m.GRAD : f.m.GLIN;
        auto& sum = rad ? f.m.GRSUM : f.m.GLSUM;
        auto& other = rad ? f.m.GLSUM : f.m.GRSUM;
        EXPECT_EQ(rad ? f.m.NRAD : f.m.NLIN, 1);
        EXPECT_EQ(rad ? f.m.NLIN : f.m.NRAD, 0);
        EXPECT_EQ(a(1), 1);
        EXPECT_EQ(b(1), 4);
        EXPECT_EQ(g(1), 3.0f);  // without SIGMA
        // The conductance is added to the sums of both of its ends, indices 1 and 4.
        EXPECT_EQ(sum(1), 3.0f);
        EXPECT_EQ(sum(4), 3.0f);
        EXPECT_EQ(other(1), 0.0f);
        if (rad) {
            EXPECT_EQ(f.m.NVARR, 1);
            EXPECT_EQ(f.m.VRARR(1), c.array);
            // The radiation multiplier includes SIGMA, 3.0 * 2.0 = 6.0, while the conductance
            // checked above remains 3.0.
            EXPECT_EQ(f.m.VRMULT(1), 6.0f);
            EXPECT_EQ(f.m.VRSLOT(1), 1);
        } else {
            EXPECT_EQ(f.m.NVARG, 1);
            EXPECT_EQ(f.m.VGARR(1), c.array);
            EXPECT_EQ(f.m.VGMULT(1), 3.0f);
            // The slot links the variable entry to its place in the conductor list. Both are 1
            // here because there are no fixed conductors.
            EXPECT_EQ(f.m.VGSLOT(1), 1);
        }
    }
}

// Linear and radiation conductors are numbered separately, each continuing after the fixed ones.
// With 100 and 7 already present, the three records become 101, 8 and 102.
TEST(Variables, NumberedAfterTheFixedConductors) {
    DeckFixture f;
    standard_nodes(f);
    f.m.NLIN = 100;
    f.m.NRAD = 7;
    f.deck({variable("VARG", 1, 10, 20), variable("VARR", 1, 10, 20), variable("VARG", 1, 20, 30),
            " 2222"});
    read_variables(*f.z);
    EXPECT_EQ(f.listing(),
              cat({kVariableHead,
                   {variable_echo(101, "VARG", 1, 10, 20), variable_echo(8, "VARR", 1, 10, 20),
                    variable_echo(102, "VARG", 1, 20, 30)}}));
    EXPECT_EQ(f.m.NLIN, 102);
    EXPECT_EQ(f.m.NRAD, 8);
    EXPECT_EQ(f.m.VGSLOT(1), 101);
    EXPECT_EQ(f.m.VGSLOT(2), 102);
    EXPECT_EQ(f.m.VRSLOT(1), 8);
    EXPECT_EQ(f.m.LINA(101), 1);
    EXPECT_EQ(f.m.LINB(101), 2);
    EXPECT_EQ(f.m.LINA(102), 2);
    EXPECT_EQ(f.m.LINB(102), 3);
    // Node 20 is an end of both VARG conductors, so its linear sum is 3 + 3 = 6. The VARR
    // conductor on the same node does not count here.
    EXPECT_EQ(f.m.GLSUM(2), 6.0f);
}

// The conductor header comes before each record until a conductor has been counted, even when the
// record is a louver. Here it appears for the first three records and no longer for the fourth.
TEST(Variables, HeadersBeforeLouversUntilTheFirstConductor) {
    DeckFixture f;
    standard_nodes(f);
    // The second louver has node numbers filled in, to show that they are ignored: its echo gives
    // table number 2 in that column and its nodes gain no conductance.
    f.deck({variable("VARQ", 3, 0, 0, "LOUVER A"), variable("VARQ", 4, 10, 20),
            variable("VARG", 1, 10, 20), variable("VARQ", 5, 0, 0), "2222222222", "NEXT"});
    read_variables(*f.z);
    EXPECT_EQ(f.listing(), cat({kVariableHead,
                                kLouverHead,
                                {louver_echo("VARQ", 3, 1, "LOUVER A")},
                                kVariableHead,
                                {louver_echo("VARQ", 4, 2)},
                                kVariableHead,
                                {variable_echo(1, "VARG", 1, 10, 20), louver_echo("VARQ", 5, 3)}}));
    EXPECT_EQ(f.m.NVARQ, 3);
    EXPECT_EQ(f.m.VQARR(1), 3);
    EXPECT_EQ(f.m.VQARR(2), 4);
    EXPECT_EQ(f.m.VQARR(3), 5);
    // Louvers take no conductor place and add to no node.
    EXPECT_EQ(f.m.NLIN, 1);
    // The 3 comes from the single VARG record; a louver treated as a conductor would have raised
    // it.
    EXPECT_EQ(f.m.GLSUM(1), 3.0f);
    EXPECT_EQ(f.next_record(), "NEXT");
}

// Type words match in any mixture of cases, and the echo keeps the spelling. Varr from 20 to 10 is
// still recognised as having its ends exchanged, so array 2 is stored as -2.
TEST(Variables, LowerCaseTypeWordsEchoedAsWritten) {
    DeckFixture f;
    standard_nodes(f);
    f.deck({variable("varg", 1, 10, 20), variable("Varr", 2, 20, 10), variable("varq", 3, 0, 0),
            "2222222222"});
    read_variables(*f.z);
    EXPECT_EQ(f.listing(),
              cat({kVariableHead,
                   {variable_echo(1, "varg", 1, 10, 20), variable_echo(1, "Varr", 2, 20, 10)},
                   kLouverHead,
                   {louver_echo("varq", 3, 1)}}));
    EXPECT_EQ(f.m.NVARG, 1);
    EXPECT_EQ(f.m.VRARR(1), -2);
    EXPECT_EQ(f.m.NVARQ, 1);
}

// A rejected conductor uses up an entry in the variable list but no place in the conductor list,
// so the two counts drift apart: NVARG ends at 2 and NLIN at 1.
TEST(Variables, UnknownNodeTakesNoPlace) {
    DeckFixture f;
    standard_nodes(f);
    f.deck({variable("VARG", 1, 10, 99), variable("VARR", 1, 98, 10), variable("VARG", 2, 10, 20),
            "2222222222", "NEXT"});
    read_variables(*f.z);
    EXPECT_EQ(f.listing(), cat({kVariableHead,
                                {variable_echo(1, "VARG", 1, 10, 99), "",
                                 " *** ERROR --->   99 NOT FOUND IN NODE DATA",
                                 variable_echo(1, "VARR", 1, 98, 10), "",
                                 " *** ERROR --->   98 NOT FOUND IN NODE DATA",
                                 variable_echo(2, "VARG", 2, 10, 20)}}));
    EXPECT_EQ(f.m.IERR, 1);
    EXPECT_EQ(f.m.NVARG, 2);
    EXPECT_EQ(f.m.NVARR, 1);
    EXPECT_EQ(f.m.NLIN, 1);
    EXPECT_EQ(f.m.NRAD, 0);
    // The second VARG entry points to conductor 1, although its echo is numbered 2. Code that goes
    // from an entry to its conductor must use the slot, not the entry's own number.
    EXPECT_EQ(f.m.VGSLOT(2), 1);
    // Node 10 was also an end of both rejected conductors, yet it has the good one's 3.0 and no
    // radiation sum: the sums are left alone until both nodes are found.
    EXPECT_EQ(f.m.GLSUM(1), 3.0f);
    EXPECT_EQ(f.m.GRSUM(1), 0.0f);
    EXPECT_EQ(f.next_record(), "NEXT");
}

TEST(Variables, FatalConditions) {
    // setup presets counts that would otherwise need hundreds of records. Just the end of the
    // listing is compared, which spares writing out fifty echoes for the limit cases.
    struct Case {
        const char* id;
        std::function<void(DeckFixture&)> setup;
        Lines records;
        Lines tail;  // the listing's last lines
    };
    auto none = [](DeckFixture&) {};
    // One record more than the 50 allowed of each type. They repeat the same conductor or louver,
    // which is accepted, so the count is the sole reason for the fatal end.
    Lines fifty_one_g(51, variable("VARG", 1, 10, 20));
    Lines fifty_one_r(51, variable("VARR", 1, 10, 20));
    Lines fifty_one_q(51, variable("VARQ", 1, 0, 0));
    // The offending record is echoed before its message, except for an unrecognised type, which is
    // never echoed. The boundary message gives the nodes in stored order: typed as 50 and 40, they
    // are reported as 40 and 50. The last two cases start from 900 conductors, so the first
    // variable one is number 901 and exceeds the shared limit.
    const Case cases[] = {
        {"node joined to itself",
         none,
         {variable("VARG", 1, 20, 20)},
         {variable_echo(1, "VARG", 1, 20, 20), "",
          " *** ERROR --->  NODE    20 IS CONNECTED TO ITSELF"}},
        {"two boundary nodes",
         none,
         {variable("VARR", 1, 50, 40)},
         {variable_echo(1, "VARR", 1, 50, 40), "",
          " *** ERROR ---> BOUNDARY NODES    40 AND    50 CANNOT BE CONNECTED TOGETHER"}},
        {"unrecognised type",
         none,
         {variable("VARX", 1, 10, 20)},
         cat({kVariableHead, {"", " ***ERROR --> VARX IS NOT RECOGNIZED"}})},
        // VARG written from column 1 reads as the type "ARG ".
        {"type one column left",
         none,
         {"VARG    1   10   20       3.0"},
         {"", " ***ERROR --> ARG  IS NOT RECOGNIZED"}},
        {"51st VARG",
         none,
         fifty_one_g,
         {variable_echo(51, "VARG", 1, 10, 20), "",
          " *** ERROR ---> TOO MANY VARIABLE CONDUCTORS (   50 MAX)"}},
        {"51st VARR",
         none,
         fifty_one_r,
         {variable_echo(51, "VARR", 1, 10, 20), "",
          " *** ERROR ---> TOO MANY VARIABLE RAD CONDUCTORS (   50 MAX)"}},
        {"51st VARQ",
         none,
         fifty_one_q,
         {louver_echo("VARQ", 1, 51), "",
          " *** ERROR ---> TOO MANY LOUVER Q TABLES         (   50 MAX)"}},
        {"901st linear conductor",
         [](DeckFixture& f) { f.m.NLIN = 900; },
         {variable("VARG", 1, 10, 20)},
         {variable_echo(901, "VARG", 1, 10, 20), "",
          " *** ERROR ---> THE TOTAL OF LINEAR AND VARIABLE Gs EXCEED LIMIT OF   900"}},
        {"901st radiation conductor",
         [](DeckFixture& f) { f.m.NRAD = 900; },
         {variable("VARR", 1, 10, 20)},
         {variable_echo(901, "VARR", 1, 10, 20), "",
          " *** ERROR ---> THE TOTAL OF RADIATION & VARIABLE Gs EXCEED LIMIT OF   900"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        c.setup(f);
        Lines deck = c.records;
        deck.push_back("2222222222");
        f.deck(deck);
        EXPECT_EQ(run(read_variables, f), Ending::Fatal);
        const Lines listing = f.listing();
        // Keeps the subtraction below within the listing: with fewer lines than the tail, the
        // iterator would move before the beginning.
        ASSERT_GE(listing.size(), c.tail.size());
        EXPECT_EQ(Lines(listing.end() - static_cast<std::ptrdiff_t>(c.tail.size()), listing.end()),
                  c.tail);
    }
}

// The end of the block is recognised by 2222 in columns 2 to 5, before any number is read. "2222"
// typed from column 1 leaves "222 " there, which is taken as a type word and is fatal.
TEST(Variables, EndTestOnTheTextAndReadErrors) {
    struct Case {
        const char* id;
        Lines records;
        Ending ending;
    };
    const Case cases[] = {
        {"2222 in columns 2-5", {" 2222", "NEXT"}, Ending::Normal},
        {"ten 2s", {"2222222222", "NEXT"}, Ending::Normal},
        // Only the text counts; a shifted 2222 is an unknown type.
        {"2222 from column 1", {"2222 ", "NEXT"}, Ending::Fatal},
        {"deck ends", {variable("VARG", 1, 10, 20)}, Ending::ReadError},
        {"tab in the array field",
         {" VARG\t   1   10   20       3.0", "2222222222"},
         Ending::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        standard_nodes(f);
        f.deck(c.records);
        EXPECT_EQ(run(read_variables, f), c.ending);
        if (c.ending == Ending::Normal) {
            EXPECT_EQ(f.next_record(), "NEXT");
            // A block with nothing but its terminator lists no header.
            EXPECT_EQ(f.listing(), Lines{});
        }
    }
}

// ------------------------------------------------------------------ arrays

namespace {

const Lines kArrayHead = {"", "", "", " ARRAY DATA: ", ""};

// Lays out values in ten-column fields, eight to a full record. Shorter lists are allowed and give
// the partly filled last record of the times block. A value may have at most ten characters.
std::string eight(const std::vector<std::string>& v) {
    std::string r;
    for (const auto& s : v) r += rj(s, 10);
    return r;
}

}  // namespace

// The table covers the count record, the echo and the endings; the part after it fills the block
// to its limit and checks what is stored.
TEST(Arrays, CountsCommentsAndValues) {
    const std::string x = eight({"-100.", "0.", "100.", "200.", "300.", "400.", "500.", "600."});
    const std::string y = eight({"1.", "2.", "3.", "4.", "5.", "6.", "7.", "8."});
    // The fields touch, with no blank between them. The leading -100 fills all ten columns, so a
    // field one column too narrow or shifted would show.
    const std::string x_echo =
        "-0.100E+03 0.000E+00 0.100E+03 0.200E+03 0.300E+03 0.400E+03 0.500E+03 0.600E+03";
    const std::string y_echo =
        " 0.100E+01 0.200E+01 0.300E+01 0.400E+01 0.500E+01 0.600E+01 0.700E+01 0.800E+01";
    struct Case {
        const char* id;
        Lines records;
        Lines listing;
        Ending ending;
    };
    // A count field of 22222 ends the block without a header, while a count of 0 lists the header
    // and still needs a terminator. The two arrays swap their x and y records, so a mix-up between
    // arrays or rows shows in the echo. For 26 arrays no data is supplied: the count is refused
    // before any array is read.
    const Case cases[] = {
        {"count record is the terminator", {"22222", "NEXT"}, {}, Ending::Normal},
        {"count 0 and a terminator", {"    0", "2222222222", "NEXT"}, kArrayHead, Ending::Normal},
        {"two arrays",
         {"    2", "FIRST ARRAY", x, y, "SECOND", y, x, "2222222222", "NEXT"},
         cat({kArrayHead,
              {"", "     1 " + lj("FIRST ARRAY", 72), x_echo, y_echo, "",
               "     2 " + lj("SECOND", 72), y_echo, x_echo}}),
         Ending::Normal},
        {"26 arrays",
         {"   26"},
         cat({kArrayHead, {"", " *** ERROR ---> TOO MANY VARIABLE CONDUCTOR ARRAYS ( 25 MAX)"}}),
         Ending::Fatal},
        {"letter in a value", {"    1", "A", x, "       1.0       2.X"}, {}, Ending::ReadError},
        {"no terminator", {"    1", "A", x, y}, {}, Ending::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        f.deck(c.records);
        EXPECT_EQ(run(read_arrays, f), c.ending);
        // The read error cases leave their listing empty in the table because it is not checked,
        // not because nothing is listed.
        if (c.ending == Ending::ReadError) continue;
        EXPECT_EQ(f.listing(), c.listing);
        if (c.ending == Ending::Normal) EXPECT_EQ(f.next_record(), "NEXT");
    }

    // Twenty-five arrays fit; each is stored as its row of ARRX and ARRY.
    DeckFixture f;
    Lines deck = {"   25"};
    for (int j = 1; j <= 25; ++j) {
        deck.push_back("ARRAY " + std::to_string(j));
        deck.push_back(x);
        // Each array starts its y values with its own number, so that a row stored in the wrong
        // place is noticed although all the x records are the same.
        deck.push_back(eight({std::to_string(j) + ".", "2.", "3.", "4.", "5.", "6.", "7.", "8."}));
    }
    deck.push_back("2222222222");
    deck.push_back("NEXT");
    f.deck(deck);
    EXPECT_EQ(run(read_arrays, f), Ending::Normal);
    EXPECT_EQ(f.next_record(), "NEXT");
    // Each array lists four lines, an empty one, the title, x and y: 5 + 25 * 4 = 105.
    EXPECT_EQ(f.listing().size(), kArrayHead.size() + 25 * 4);
    for (int j = 1; j <= 25; ++j) {
        EXPECT_EQ(f.m.ARRX(j, 1), -100.0f) << j;
        EXPECT_EQ(f.m.ARRX(j, 8), 600.0f) << j;
        EXPECT_EQ(f.m.ARRY(j, 1), static_cast<float>(j)) << j;
        EXPECT_EQ(f.m.ARRY(j, 8), 8.0f) << j;
    }
}

// ------------------------------------------------------------------- times

namespace {

const Lines kTimesHead = {"", "", "", " TIMES DATA:", ""};

}  // namespace

TEST(Times, CountsValuesAndTheStopTime) {
    // Eight values, one full record, despite the name.
    const std::string ten = eight({"0.", "10.", "20.", "30.", "40.", "50.", "60.", "70."});
    struct Case {
        const char* id;
        int itype;
        float tstop;
        int norbit;
        Lines records;
        Lines listing;
        int ntimes;
        Ending ending;
    };
    const std::string stop_error1 =
        " *** ERROR --> LAST TIME IN TIMES DATA DOES NOT MATCH THE STOP TIME SPECIFIED";
    const std::string stop_error2 = "               IN THE CONTROL BLOCK";
    // The stop time is compared for a transient with two orbits, but not for a steady state or a
    // single orbit, and not when the count is 0. A last point of 20 against a stop time of 20.001
    // is already fatal. A count out of range is still kept in NTIMES, as 21 and -2 show, while a
    // terminator in its place leaves 0.
    const Case cases[] = {
        {"count record is the terminator", 2, 5.0f, 2, {"22222", "NEXT"}, {}, 0, Ending::Normal},
        {"count 3, steady state, no stop-time check",
         1,
         5.0f,
         2,
         {"    3", eight({"0.", "10.", "20."}), "2222222222", "NEXT"},
         cat({kTimesHead, {"    3", "     0.000    10.000    20.000"}}),
         3,
         Ending::Normal},
        {"count 10 on two records, transient, last point the stop time",
         2,
         90.0f,
         2,
         {"   10", ten, eight({"80.", "90."}), "2222222222", "NEXT"},
         cat({kTimesHead,
              {"   10",
               "     0.000    10.000    20.000    30.000    40.000    50.000    60.000    70.000",
               "    80.000    90.000"}}),
         10,
         Ending::Normal},
        {"transient, one orbit, last point not the stop time",
         2,
         25.0f,
         1,
         {"    3", eight({"0.", "10.", "20."}), "2222222222", "NEXT"},
         cat({kTimesHead, {"    3", "     0.000    10.000    20.000"}}),
         3,
         Ending::Normal},
        // One record is read and discarded, and an empty one listed.
        {"count 0, transient with several orbits",
         2,
         25.0f,
         2,
         {"    0", "   99.0", "2222222222", "NEXT"},
         cat({kTimesHead, {"    0", ""}}),
         0,
         Ending::Normal},
        {"transient, several orbits, last point not the stop time",
         2,
         20.001f,
         2,
         {"    3", eight({"0.", "10.", "20."}), "2222222222"},
         cat({kTimesHead,
              {"    3", "     0.000    10.000    20.000", "", stop_error1, stop_error2}}),
         3,
         Ending::Fatal},
        {"21 points",
         1,
         0.0f,
         1,
         {"   21", ten, ten, ten, "2222222222"},
         cat({kTimesHead, {"", " *** ERROR ---> TOO MANY TIME POINTS ( 20 MAX)"}}),
         21,
         Ending::Fatal},
        {"negative count",
         1,
         0.0f,
         1,
         {"   -2", ten, "2222222222"},
         cat({kTimesHead, {"", " *** ERROR ---> NUMBER OF TIME POINTS CANNOT BE NEGATIVE"}}),
         -2,
         Ending::Fatal},
        {"fewer values than the count", 1, 0.0f, 1, {"    9", ten}, {}, 9, Ending::ReadError},
        {"no terminator", 1, 0.0f, 1, {"    3", ten}, {}, 3, Ending::ReadError},
        {"letter in the count", 1, 0.0f, 1, {"    X", ten, "2222222222"}, {}, 0, Ending::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        // Set before the read, because the reader uses these three values to decide whether the
        // last time must equal the stop time.
        f.m.ITYPE = c.itype;
        f.m.TSTOP = c.tstop;
        f.m.NORBIT = c.norbit;
        f.deck(c.records);
        EXPECT_EQ(run(read_times, f), c.ending);
        // Checked for every ending, unlike the listing, so the count left behind by a failed read
        // is covered too.
        EXPECT_EQ(f.m.NTIMES, c.ntimes);
        if (c.ending == Ending::ReadError) continue;
        EXPECT_EQ(f.listing(), c.listing);
        if (c.ending == Ending::Normal) EXPECT_EQ(f.next_record(), "NEXT");
    }

    // Twenty points fit; the values are stored as read.
    DeckFixture f;
    f.m.ITYPE = 2;
    f.m.NORBIT = 3;
    f.m.TSTOP = 30.0f;
    // Two full records and one of four values make 20 points. The last is 30, equal to TSTOP, as
    // three orbits require. The times start again at 0 in each record, and the reader accepts them
    // without demanding rising order.
    f.deck({"   20", ten, ten, eight({"0.", "10.", "20.", "30."}), "2222222222", "NEXT"});
    EXPECT_EQ(run(read_times, f), Ending::Normal);
    EXPECT_EQ(f.next_record(), "NEXT");
    ASSERT_EQ(f.m.NTIMES, 20);
    EXPECT_EQ(f.m.TIMES(2), 10.0f);
    // The last value of the second record, 8 + 8 = 16, which shows that the storing goes on across
    // records.
    EXPECT_EQ(f.m.TIMES(16), 70.0f);
    EXPECT_EQ(f.m.TIMES(20), 30.0f);
}

// Every variable conductor and louver names an array the block holds; the
// others are listed and reject the run, and reading goes on.
TEST(Arrays, VariablesMustNameAnArrayOfTheBlock) {
    const std::string x = eight({"0.", "1.", "2.", "3.", "4.", "5.", "6.", "7."});
    // The three array numbers are put straight into the stored data, as if the variables block had
    // been read before. Every case has one entry of each kind.
    const struct {
        const char* id;
        std::vector<std::string> deck;
        int vgarr, vrarr, vqarr;
        std::vector<std::string> errors;
    } cases[] = {
        {"all within one array", {"    1", "A", x, x, "2222222222"}, 1, -1, 1, {}},
        {"array 2 of one",
         {"    1", "A", x, x, "2222222222"},
         2,
         1,
         1,
         {" *** ERROR ---> VARG ARRAY    2 IS NOT IN THE ARRAY DATA"}},
        {"no array block",
         {"2222222222"},
         1,
         -1,
         0,
         {" *** ERROR ---> VARG ARRAY    1 IS NOT IN THE ARRAY DATA",
          " *** ERROR ---> VARR ARRAY    1 IS NOT IN THE ARRAY DATA",
          " *** ERROR ---> VARQ ARRAY    0 IS NOT IN THE ARRAY DATA"}},
    };
    // A VARR number may be negative for exchanged ends, so its size is what must lie within the
    // block: -1 is accepted with one array and reported as 1 when there is none. With no arrays,
    // each of the three entries is reported, and number 0 is refused as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        zef::testing::DeckFixture f;
        f.m.NVARG = f.m.NVARR = f.m.NVARQ = 1;
        f.m.VGARR(1) = c.vgarr;
        f.m.VRARR(1) = c.vrarr;
        f.m.VQARR(1) = c.vqarr;
        f.deck(c.deck);
        // Called directly rather than through run: bad array numbers must not end the reading, so
        // an exception here would fail the test.
        zef::input::read_arrays(*f.z);
        std::vector<std::string> errors;
        // Keeps the error lines and drops the header and echo lines, which the earlier array test
        // compares in full.
        for (const auto& l : f.listing())
            if (l.find("*** ERROR") != std::string::npos) errors.push_back(l);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(f.m.IERR, c.errors.empty() ? 0 : 1);
    }
}
