// The heating data and electrical powers blocks in both analyses: the echo,
// what each record adds or stores, every error with its message, where the
// reader leaves the deck, and the limits of the tables.  Expected listing
// lines are written out column by column from the record layouts; the
// numbers in them are worked out by hand.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "input/deck_fixture.h"

using namespace zef;
using namespace zef::input;
using zef::testing::DeckFixture;
using Lines = std::vector<std::string>;

namespace {

using Routine = void (*)(Zef&);

// Pads on the left to w columns, as a Fortran numeric field does: rj("1.0", 10) gives seven blanks
// and 1.0. The text must not be longer than w, because the difference is unsigned and would wrap
// to a huge count.
std::string rj(const std::string& s, std::size_t w) {
    return std::string(w - s.size(), ' ') + s;
}
// Pads on the right, as a name read or written in A4 groups is. The text must fit in w, as in rj;
// a longer name has to be cut before the call, which const_echo does.
std::string lj(const std::string& s, std::size_t w) {
    return s + std::string(w - s.size(), ' ');
}
// One I5 field, used for deck records and listing lines alike: 10 becomes three blanks and 10.
std::string i5(int v) {
    return rj(std::to_string(v), 5);
}

// Joins the parts in order, so a listing can be put together from headers, single lines and the
// two-line blocks that the echo and error helpers return. An empty part adds nothing, which lets
// load pass an empty block.
Lines cat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The record that closes a block. The heating and power blocks each need their own, even when they
// hold nothing else.
const std::string kTerminator = "2222222222";
const std::string kRule = " " + std::string(78, '-');
// 26 letters, 10 digits and 4 letters make 40 characters, more than the 32 that the constant heat
// echo shows. The expected line therefore ends at 012345, which proves the cut.
const std::string kName40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";

// ------------------------------------------------------------ deck records

// Heating record (I5,2E10.4, name): multiplier and constant heat as typed.
std::string heating(int node, const std::string& mult, const std::string& heat,
                    const std::string& name) {
    // The name starts in column 26, after 5 + 10 + 10 columns. Numbers are passed as text so that
    // a case can type a value at the edge of a band exactly; -0.0000009 fills its ten columns
    // completely.
    return i5(node) + rj(mult, 10) + rj(heat, 10) + name;
}
// Heat table values (8E10.3), as typed.
std::string values(std::initializer_list<std::string> v) {
    // One call makes one record, so a table of more than eight values must be split by the caller,
    // as the case with nine time points does. Numbers are typed with a decimal point, because
    // E10.3 input without one takes the last three digits as the fraction.
    std::string r;
    for (const std::string& x : v) r += rj(x, 10);
    return r;
}
// Power record (I5,5E10.3, name).
std::string power(int node, const std::string& p, const std::string& mult, const std::string& ton,
                  const std::string& toff, const std::string& period, const std::string& name) {
    // The five numbers take columns 6 to 55 and the name follows from column 56.
    return i5(node) + rj(p, 10) + rj(mult, 10) + rj(ton, 10) + rj(toff, 10) + rj(period, 10) + name;
}

// ------------------------------------------------------- expected listing

const Lines kSteadyHeatHead = {"", "", " HEATING DATA:", ""};
// Two blank lines open this header and three open the transient one. The AVG column appears here
// alone, since the steady state turns a power into its average over the period.
const Lines kSteadyPowerHead = {"",
                                "",
                                " ELECTRICAL POWERS:",
                                "",
                                "   NODE   POWER     MULT     TON      TOFF    PERIOD      AVG",
                                kRule};
// One blank line more than in steady state. The limit tests add the size of these header lists to
// their expected line counts, so a blank line dropped here would also upset those sums.
const Lines kTransientHeatHead = {"", "", "", " HEATING DATA:", ""};
const Lines kTransientPowerHead = {
    "",   "",
    "",   " ELECTRICAL POWERS:",
    "",   "   NODE    POWER      MULT     TON        TOFF      PERIOD",
    kRule};

// Numbers below are given as their E10.4, E10.3 or F8.3 fields.

// (1X,I5,1X,E10.4,' CONST HEAT=',E10.3,1X,8A4), both analyses.
std::string const_echo(int node, const std::string& m, const std::string& c,
                       const std::string& name) {
    // The name is cut to 32 characters first and then padded, because lj cannot take a longer one.
    // The numbers come in as complete ten-column fields: 0.2000E+01 fills E10.4, while E10.3 needs
    // a leading blank or a minus sign.
    return " " + i5(node) + " " + m + " CONST HEAT=" + c + " " + lj(name.substr(0, 32), 32);
}
// (/,1X,I5,1X,E10.4,' ORBITAL AVG HEAT=',E10.3,1X,8A4)
Lines average_echo(int node, const std::string& m, const std::string& a, const std::string& name) {
    // The slash that opens the format gives the empty first line. The name is not cut here, so a
    // case must keep it within 32 characters.
    return {"", " " + i5(node) + " " + m + " ORBITAL AVG HEAT=" + a + " " + lj(name, 32)};
}
// (/,1X,I5,3X,E10.3,3X,E10.3,2X,12A4)
Lines table_echo(int node, const std::string& m, const std::string& c, const std::string& name) {
    // In the transient analysis the second number is the constant heat as read, not an average.
    // Twelve A4 groups make the name 48 columns wide.
    return {"", " " + i5(node) + "   " + m + "   " + c + "  " + lj(name, 48)};
}
// (1X,I5,E10.3,F8.3,4E10.3,1X,3A4)
std::string steady_power_echo(int node, const std::string& p, const std::string& mult,
                              const std::string& ton, const std::string& toff,
                              const std::string& period, const std::string& avg,
                              const std::string& name) {
    // No blanks stand between the numeric fields, so the arguments must bring their full widths:
    // ten columns each, but eight for the multiplier, as in three blanks and 1.000. A name over 12
    // characters must be shortened by the caller.
    return " " + i5(node) + p + mult + ton + toff + period + avg + " " + lj(name, 12);
}
// (1X,I5,1X,E10.3,1X,F8.3,3(1X,E10.3),1X,5A4)
std::string transient_power_echo(int node, const std::string& p, const std::string& mult,
                                 const std::string& ton, const std::string& toff,
                                 const std::string& period, const std::string& name) {
    // Here a blank separates the fields, there is no average, and the name has 20 columns, just
    // enough for POWER SUPPLY UNIT 01.
    return " " + i5(node) + " " + p + " " + mult + " " + ton + " " + toff + " " + period + " " +
           lj(name, 20);
}

// An error message takes two listing lines, the first of them empty. The line counts in the limit
// tests add 2 for it.
Lines error(const std::string& message) {
    return {"", message};
}
Lines not_found(int node) {
    // The number stands in five columns right after the arrow, so node 99 shows three blanks
    // before it.
    return error(" *** ERROR --->" + i5(node) + " NOT FOUND IN NODE DATA");
}

// The messages are compared character by character with the listing, so the spacing, the length of
// the arrows and the blank at the end of some of them are part of the expected text.
const std::string kForgotTimes = " *** ERROR ---> YOU FORGOT TO INCLUDE \"TIMES DATA\" ";
const std::string kNoSpan = " *** ERROR ---> TIMES DATA SPAN NO TIME FOR THE ORBITAL AVERAGE";
const std::string kTooManyTables = " *** ERROR---> TO MANY FLUX TABLES (150 MAX) ";
const std::string kTooManyPowers = " *** ERROR ---> TOO MANY ELECTRICAL POWERS (  100 MAX)";
const std::string kOnBelowZero = " *** ERROR --> ELECT. POWER \"ON\" TIME CANNOT BE LESS THAN ZERO";
// The two analyses word this error differently, SMALLER THAN in steady state and LESS THAN in the
// transient, so each has its own constant.
const std::string kOffBeforeOnSteady =
    " *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE SMALLER THAN THE \"ON\" TIME";
const std::string kOffBeforeOnTransient =
    " *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE LESS THAN THE \"ON\" TIME";
const std::string kNoPeriod = " *** ERROR --> ELECT. POWER \"PERIOD\" TIME CANNOT BE ZERO";
const std::string kOffAfterPeriod =
    " *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE GREATER THAN THE \"PERIOD\" ";

// ------------------------------------------------------------------ setup

// The times data as the times reader leaves it (none when empty), the
// heating records and the power records; each block gets its terminator,
// and a last record shows whether the reader stopped at the right place.
struct Deck {
    // The number of entries becomes NTIMES, which is also how many values a heat table must
    // supply. With no entries a table-type record is an error.
    std::vector<float> times;
    // Holds the table value records too, each directly after the table-type record it belongs to.
    Lines heating;
    Lines powers;
};

// Two steps of 10 over the whole orbit. With table values 1, 3, 3 the trapezoids give 20 + 30 =
// 50, and dividing by 20 gives 2.5 before the multiplier.
const std::vector<float> kTimes3 = {0.0f, 10.0f, 20.0f};

// Diffusion 10 20 (indices 1, 2), arithmetic 30 (3), boundary 40 50 (4, 5);
// the orbit runs from 0 to 20.
void load(DeckFixture& f, const Deck& d) {
    // The expected results below use the internal index, not the deck number: a heat on deck node
    // 20 is looked for at index 2.
    f.nodes(2, 1, {10, 20, 30, 40, 50});
    // The orbit limits decide which transient powers count as always on. A power switched on at 0
    // and off at 20 covers the whole orbit.
    f.m.TSTART = 0.0f;
    f.m.TSTOP = 20.0f;
    // NTIMES must be set before the loop that uses it as its limit. TIMES counts from 1 and the
    // vector from 0, hence the shift by one.
    f.m.NTIMES = static_cast<int>(d.times.size());
    for (int i = 1; i <= f.m.NTIMES; ++i) f.m.TIMES(i) = d.times[static_cast<std::size_t>(i - 1)];
    // Both terminators are written even for an empty block. A reader that stops early, or reads
    // too far, then leaves something other than NEXT as the next record.
    f.deck(cat({d.heating, {kTerminator}, d.powers, {kTerminator, "NEXT"}}));
}

using Heats = std::array<float, 5>;

// Compares all five nodes of the model built by load, so heat that lands on a wrong node is
// noticed as well as heat that is missing. The comparison is exact, not within a tolerance.
void expect_heats(const char* what, const model::Tab<REAL, model::MXNODE>& q, const Heats& want) {
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(q(i), want[static_cast<std::size_t>(i - 1)]) << what << " of index " << i;
}

// A heat flux table: its node index and its values (steady state: the
// average alone).
struct Flux {
    // The internal index from 1 to 5, as stored in FLXNOD.
    int node;
    std::vector<float> q;
};

// In steady state a table is reduced to one average at point 1, while the transient keeps a value
// for each time point, already multiplied. The length of the expected vector sets how many points
// are compared; points beyond it are not looked at.
void expect_fluxes(const model::Model& m, const std::vector<Flux>& want) {
    // A wrong count has to stop the comparison, since the loop would otherwise index past the end
    // of the expected tables. The assertion leaves this helper only; the calling test goes on with
    // its other checks.
    ASSERT_EQ(m.NFLUX, static_cast<int>(want.size()));
    for (int j = 1; j <= m.NFLUX; ++j) {
        const Flux& w = want[static_cast<std::size_t>(j - 1)];
        EXPECT_EQ(m.FLXNOD(j), w.node) << "table " << j;
        for (std::size_t i = 0; i < w.q.size(); ++i)
            EXPECT_EQ(m.FLXQ(j, static_cast<int>(i) + 1), w.q[i])
                << "table " << j << " point " << i + 1;
    }
}

}  // namespace

// ------------------------------------------------- echo, column by column

TEST(HeatEcho, EveryLineOfBothAnalyses) {
    // The same deck goes through both readers, so the differences between the two listings below
    // come from the analysis alone. It holds one constant heat, one table and one switched power.
    const Deck deck = {kTimes3,
                       {heating(10, "2.0", "1.5", kName40), heating(20, "2.0", "0.0", "SHADE"),
                        values({"1.0", "3.0", "3.0"})},
                       {power(10, "10.0", "1.0", "2.0", "5.0", "10.0", "POWER SUPPLY UNIT 01")}};
    {
        SCOPED_TRACE("steady state");
        DeckFixture f;
        load(f, deck);
        SSHEAT(*f.z);
        // The table average is 2 x 50 / 20 = 5 and the power average 10 x 1 x (5 - 2) / 10 = 3.
        // The table values are listed as read, without the multiplier. The heat name is cut at 32
        // characters and the power name at 12.
        EXPECT_EQ(
            f.listing(),
            (Lines{
                "",
                "",
                " HEATING DATA:",
                "",
                "    10 0.2000E+01 CONST HEAT= 0.150E+01 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
                "",
                "    20 0.2000E+01 ORBITAL AVG HEAT= 0.500E+01 SHADE" + std::string(27, ' '),
                " 0.100E+01 0.300E+01 0.300E+01",
                "",
                "",
                " ELECTRICAL POWERS:",
                "",
                "   NODE   POWER     MULT     TON      TOFF    PERIOD      AVG",
                kRule,
                "    10 0.100E+02   1.000 0.200E+01 0.500E+01 0.100E+02 0.300E+01 POWER SUPPLY",
            }));
        EXPECT_EQ(f.m.IERR, 0);
        // Reading back the listing closes and reopens the output unit but leaves the deck unit
        // alone, so the position in the deck is still where the reader stopped.
        EXPECT_EQ(f.next_record(), "NEXT");
    }
    {
        SCOPED_TRACE("transient");
        DeckFixture f;
        load(f, deck);
        TRHEAT(*f.z);
        // The table's echo shows its constant 0.000E+00 where steady state shows the average, and
        // the power line has no average and keeps all 20 characters of the name.
        EXPECT_EQ(
            f.listing(),
            (Lines{
                "",
                "",
                "",
                " HEATING DATA:",
                "",
                "    10 0.2000E+01 CONST HEAT= 0.150E+01 ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
                "",
                "    20    0.200E+01    0.000E+00  SHADE" + std::string(43, ' '),
                " 0.100E+01 0.300E+01 0.300E+01",
                "",
                "",
                "",
                " ELECTRICAL POWERS:",
                "",
                "   NODE    POWER      MULT     TON        TOFF      PERIOD",
                kRule,
                "    10  0.100E+02    1.000  0.200E+01  0.500E+01  0.100E+02 POWER SUPPLY UNIT 01",
            }));
        EXPECT_EQ(f.m.IERR, 0);
        EXPECT_EQ(f.next_record(), "NEXT");
    }
}

// ----------------------------------------------------------- steady state

TEST(SteadyHeat, LoadsAveragesAndErrors) {
    struct Case {
        const char* id;
        Deck deck;
        Lines listing;
        // Expected constant heats plus power averages by node index. Table averages are expected
        // in flux instead.
        Heats q;
        std::vector<Flux> flux;
        // Counts the power records, including those that fail a check or name an unknown node.
        int npower;
        int ierr;
        // Stays NEXT unless a case makes the reader give up early; such a case names the first
        // record left unread.
        std::string next = "NEXT";
    };
    const Heats none{};
    const std::string kTable111 = " 0.100E+01 0.100E+01 0.100E+01";
    const std::string kTable133 = " 0.100E+01 0.300E+01 0.300E+01";
    // A power's average is POWER x MULT x (TOFF - TON) / PERIOD. The check cases follow from it:
    // on at -1 gives 10 x 6 / 10 = 6, on at 6 gives -1, a period of -10 gives -5, and off at 12
    // gives 10. With a zero period the average is listed as 0 and adds nothing.
    const Case cases[] = {
        {"a block of only its terminator, twice", {}, {}, none, {}, 0, 0},
        // 0.000001 and -0.000001 are constant-type; anything strictly
        // between them, 0 included, is followed by a table.
        {"the table-type band",
         {kTimes3,
          {heating(10, "1.0", "0.000001", "EDGE"), heating(20, "1.0", "-0.000001", "EDGE"),
           heating(30, "1.0", "0.0000009", "INSIDE"), values({"1.0", "1.0", "1.0"}),
           heating(40, "1.0", "0.0", "ZERO"), values({"1.0", "1.0", "1.0"}),
           heating(50, "1.0", "-0.0000009", "INSIDE"), values({"1.0", "1.0", "1.0"})},
          {}},
         cat({kSteadyHeatHead,
              {const_echo(10, "0.1000E+01", " 0.100E-05", "EDGE"),
               const_echo(20, "0.1000E+01", "-0.100E-05", "EDGE")},
              average_echo(30, "0.1000E+01", " 0.100E+01", "INSIDE"),
              {kTable111},
              average_echo(40, "0.1000E+01", " 0.100E+01", "ZERO"),
              {kTable111},
              average_echo(50, "0.1000E+01", " 0.100E+01", "INSIDE"),
              {kTable111}}),
         {0.000001f, -0.000001f, 0, 0, 0},
         {{3, {1.0f}}, {4, {1.0f}}, {5, {1.0f}}},
         0,
         0},
        // 2 x (0.5 x (1+3) x 10 + 0.5 x (3+3) x 10) / 20.
        {"trapezoid average over the orbit",
         {kTimes3, {heating(20, "2.0", "0.0", "SHADE"), values({"1.0", "3.0", "3.0"})}, {}},
         cat({kSteadyHeatHead, average_echo(20, "0.2000E+01", " 0.500E+01", "SHADE"), {kTable133}}),
         none,
         {{2, {5.0f}}},
         0,
         0},
        // Times 0..8, values 1..9: the sum of (i + 0.5) for i = 1..8 is 40,
        // over a period of 8.
        {"nine time points, the table on two records",
         {{0, 1, 2, 3, 4, 5, 6, 7, 8},
          {heating(10, "1.0", "0.0", "NINE"),
           values({"1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0"}), values({"9.0"})},
          {}},
         cat({kSteadyHeatHead,
              average_echo(10, "0.1000E+01", " 0.500E+01", "NINE"),
              {" 0.100E+01 0.200E+01 0.300E+01 0.400E+01 0.500E+01 0.600E+01 0.700E+01 0.800E+01",
               " 0.900E+01"}}),
         none,
         {{1, {5.0f}}},
         0,
         0},
        {"a single time point holds the heat constant",
         {{5.0f}, {heating(10, "2.0", "0.0", "ONE"), values({"4.0"})}, {}},
         cat({kSteadyHeatHead,
              average_echo(10, "0.2000E+01", " 0.800E+01", "ONE"),
              {" 0.400E+01"}}),
         none,
         {{1, {8.0f}}},
         0,
         0},
        // The table is read, nothing is stored, reading goes on.
        {"times data spanning no time",
         {{5.0f, 5.0f},
          {heating(10, "2.0", "0.0", "FLAT"), values({"4.0", "4.0"}),
           heating(20, "1.0", "1.5", "AFTER")},
          {}},
         cat({kSteadyHeatHead,
              error(kNoSpan),
              {const_echo(20, "0.1000E+01", " 0.150E+01", "AFTER")}}),
         {0, 1.5f, 0, 0, 0},
         {},
         0,
         1},
        {"heat on one node adds up; its table stays out of Q",
         {kTimes3,
          {heating(10, "2.0", "1.5", "A"), heating(10, "1.0", "0.5", "B"),
           heating(10, "2.0", "0.0", "T"), values({"1.0", "3.0", "3.0"})},
          {}},
         cat({kSteadyHeatHead,
              {const_echo(10, "0.2000E+01", " 0.150E+01", "A"),
               const_echo(10, "0.1000E+01", " 0.500E+00", "B")},
              average_echo(10, "0.2000E+01", " 0.500E+01", "T"),
              {kTable133}}),
         {3.5f, 0, 0, 0, 0},
         {{1, {5.0f}}},
         0,
         0},
        // Echoed, nothing added; the lost table is read and listed but
        // takes no table number.
        {"nodes not in the node data",
         {kTimes3,
          {heating(10, "2.0", "1.5", "FOUND"), heating(99, "2.0", "1.5", "LOST"),
           heating(98, "2.0", "0.0", "LOST TABLE"), values({"1.0", "3.0", "3.0"}),
           heating(20, "2.0", "0.0", "SHADE"), values({"1.0", "3.0", "3.0"})},
          {}},
         cat({kSteadyHeatHead,
              {const_echo(10, "0.2000E+01", " 0.150E+01", "FOUND")},
              not_found(99),
              {const_echo(99, "0.2000E+01", " 0.150E+01", "LOST")},
              not_found(98),
              average_echo(98, "0.2000E+01", " 0.500E+01", "LOST TABLE"),
              {kTable133},
              average_echo(20, "0.2000E+01", " 0.500E+01", "SHADE"),
              {kTable133}}),
         {3.0f, 0, 0, 0, 0},
         {{2, {5.0f}}},
         0,
         1},
        // Nothing after the table-type record is read.
        {"a table without times data",
         {{},
          {heating(10, "2.0", "1.5", "A"), heating(20, "1.0", "0.0", "TABLE"),
           heating(30, "1.0", "1.5", "NOT READ")},
          {}},
         cat({kSteadyHeatHead,
              {const_echo(10, "0.2000E+01", " 0.150E+01", "A")},
              error(kForgotTimes)}),
         {3.0f, 0, 0, 0, 0},
         {},
         0,
         1,
         heating(30, "1.0", "1.5", "NOT READ")},
        // 10 x 1 x (5 - 2) / 10; the name is cut to 12 characters.
        {"a power's average",
         {{}, {}, {power(10, "10.0", "1.0", "2.0", "5.0", "10.0", "POWER SUPPLY UNIT 01")}},
         cat({kSteadyPowerHead,
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.200E+01", " 0.500E+01",
                                 " 0.100E+02", " 0.300E+01", "POWER SUPPLY")}}),
         {3.0f, 0, 0, 0, 0},
         {},
         1,
         0},
        // The average is added before the checks, except without a period;
        // TON > TOFF is checked before the period.
        {"each power check, the first failure only",
         {{},
          {},
          {power(10, "10.0", "1.0", "-1.0", "5.0", "10.0", "ON<0"),
           power(10, "10.0", "1.0", "6.0", "5.0", "10.0", "OFF<ON"),
           power(10, "10.0", "1.0", "6.0", "5.0", "0.0", "OFF<ON,P=0"),
           power(10, "10.0", "1.0", "0.0", "5.0", "-10.0", "P<0"),
           power(10, "10.0", "1.0", "2.0", "12.0", "10.0", "OFF>P"),
           power(10, "10.0", "1.0", "-1.0", "-2.0", "0.0", "ALL")}},
         cat({kSteadyPowerHead,
              {steady_power_echo(10, " 0.100E+02", "   1.000", "-0.100E+01", " 0.500E+01",
                                 " 0.100E+02", " 0.600E+01", "ON<0")},
              error(kOnBelowZero),
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.600E+01", " 0.500E+01",
                                 " 0.100E+02", "-0.100E+01", "OFF<ON")},
              error(kOffBeforeOnSteady),
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.600E+01", " 0.500E+01",
                                 " 0.000E+00", " 0.000E+00", "OFF<ON,P=0")},
              error(kOffBeforeOnSteady),
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.000E+00", " 0.500E+01",
                                 "-0.100E+02", "-0.500E+01", "P<0")},
              error(kNoPeriod),
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.200E+01", " 0.120E+02",
                                 " 0.100E+02", " 0.100E+02", "OFF>P")},
              error(kOffAfterPeriod),
              {steady_power_echo(10, " 0.100E+02", "   1.000", "-0.100E+01", "-0.200E+01",
                                 " 0.000E+00", " 0.000E+00", "ALL")},
              error(kOnBelowZero)}),
         // 6 - 1 - 5 + 10
         {10.0f, 0, 0, 0, 0},
         {},
         6,
         1},
        {"a zero period alone",
         {{}, {}, {power(20, "10.0", "1.0", "0.0", "0.0", "0.0", "NO PERIOD")}},
         cat({kSteadyPowerHead,
              {steady_power_echo(20, " 0.100E+02", "   1.000", " 0.000E+00", " 0.000E+00",
                                 " 0.000E+00", " 0.000E+00", "NO PERIOD")},
              error(kNoPeriod)}),
         none,
         {},
         1,
         1},
        // The record after a failed lookup does not reuse the last index.
        {"a power on a node not in the node data",
         {{},
          {},
          {power(10, "10.0", "1.0", "2.0", "5.0", "10.0", "FOUND"),
           power(99, "10.0", "1.0", "2.0", "5.0", "10.0", "LOST")}},
         cat({kSteadyPowerHead,
              {steady_power_echo(10, " 0.100E+02", "   1.000", " 0.200E+01", " 0.500E+01",
                                 " 0.100E+02", " 0.300E+01", "FOUND")},
              not_found(99),
              {steady_power_echo(99, " 0.100E+02", "   1.000", " 0.200E+01", " 0.500E+01",
                                 " 0.100E+02", " 0.300E+01", "LOST")}}),
         {3.0f, 0, 0, 0, 0},
         {},
         2,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A new fixture for each case starts with a cleared model and empty files. Heats add up in
        // Q and table numbers run on, so a shared model would carry one case into the next.
        DeckFixture f;
        load(f, c.deck);
        // Errors in the data are reported through the listing and IERR; the reader must return
        // normally in all these cases.
        EXPECT_NO_THROW(SSHEAT(*f.z));
        EXPECT_EQ(f.listing(), c.listing);
        expect_heats("Q", f.m.Q, c.q);
        // QCON belongs to the transient reader and has to stay zero here. The transient test makes
        // the opposite check on Q.
        expect_heats("QCON", f.m.QCON, Heats{});
        expect_fluxes(f.m, c.flux);
        EXPECT_EQ(f.m.NPOWER, c.npower);
        EXPECT_EQ(f.m.IERR, c.ierr);
        EXPECT_EQ(f.next_record(), c.next);
    }
}

// Constant-type records do not count against the 150 tables; the 151st
// table-type record ends the reading before its table.
TEST(SteadyHeat, HundredFiftyFirstTableIsRejected) {
    // With a single time point a table needs just one value and its average is that value times
    // the multiplier, so 150 tables stay short.
    Deck deck{{5.0f}, {heating(20, "1.0", "1.5", "CONST")}, {}};
    for (int j = 1; j <= 150; ++j) {
        deck.heating.push_back(heating(10, "1.0", "0.0", "TABLE"));
        deck.heating.push_back(values({"2.0"}));
        // True for j = 25, 75 and 125. With the record at the start that makes four constant heats
        // of 1.5 on node 20, spread among the tables.
        if (j % 50 == 25) deck.heating.push_back(heating(20, "1.0", "1.5", "CONST"));
    }
    deck.heating.push_back(heating(30, "1.0", "0.0", "LAST"));
    // The value 7.0 occurs nowhere else in the deck, so finding it as the next record shows that
    // the rejected table was left unread.
    deck.heating.push_back(values({"7.0"}));
    DeckFixture f;
    load(f, deck);
    SSHEAT(*f.z);
    const Lines listing = f.listing();
    // 4 header lines, 4 constant heats, 150 tables of 3 lines (blank, echo, values) and 2 lines
    // for the error make 460. The check must stop the test on failure, because the lines below are
    // indexed from the end.
    ASSERT_EQ(listing.size(), kSteadyHeatHead.size() + 4 + 150 * 3 + 2);
    EXPECT_EQ(listing[listing.size() - 3], " 0.200E+01");
    EXPECT_EQ(listing[listing.size() - 2], "");
    EXPECT_EQ(listing.back(), kTooManyTables);
    EXPECT_EQ(f.m.IERR, 1);
    EXPECT_EQ(f.m.NFLUX, 150);
    EXPECT_EQ(f.m.FLXNOD(150), 1);
    EXPECT_EQ(f.m.FLXQ(150, 1), 2.0f);
    // Four constant heats of 1.5 on node 20. The count of 150 tables is not affected by them.
    EXPECT_EQ(f.m.Q(2), 6.0f);
    // The reader stands right after the 151st table-type record. The power block is not read
    // either, and its header is absent from the listing count above.
    EXPECT_EQ(f.next_record(), values({"7.0"}));
}

// -------------------------------------------------------------- transient

TEST(TransientHeat, LoadsTablesPowersAndErrors) {
    // What the five power tables should hold at one place. A record of five zeros stands for a
    // place that was counted but never filled.
    struct Power {
        int node;
        // pwr is the power times its multiplier; the times are stored as they were read, even when
        // a check rejects them.
        float pwr, on, off, period;
    };
    struct Case {
        const char* id;
        Deck deck;
        Lines listing;
        // Expected constant heats and always-on powers, each times its multiplier, by node index.
        Heats qcon;
        std::vector<Flux> flux;
        // Its size is the expected NPOWER. An always-on power that passes its checks gives its
        // place back and has no entry here.
        std::vector<Power> powers;
        int ierr;
        std::string next = "NEXT";
    };
    const Heats none{};
    const std::string kTable133 = " 0.100E+01 0.300E+01 0.300E+01";
    // Always on: from ORBIT START TIME 0 to ORBIT STOP TIME 20.
    const std::string always = power(20, "4.0", "0.5", "0.0", "20.0", "20.0", "ALWAYS");
    // This power puts 4.0 x 0.5 = 2 into QCON at index 2 and nothing into the power tables.
    const std::string always_echo = transient_power_echo(20, " 0.400E+01", "   0.500", " 0.000E+00",
                                                         " 0.200E+02", " 0.200E+02", "ALWAYS");
    const std::string switched = power(10, "10.0", "2.0", "2.0", "5.0", "10.0", "SWITCHED");
    const std::string switched_echo = transient_power_echo(
        10, " 0.100E+02", "   2.000", " 0.200E+01", " 0.500E+01", " 0.100E+02", "SWITCHED");
    // Deck node 10 has index 1, and the stored power is 10 x 2 = 20.
    const Power switched_stored = {1, 20.0f, 2.0f, 5.0f, 10.0f};
    // The power header is listed whenever the count reaches 1. With the always-on power first, the
    // count goes 1, 0, 1 and the header comes twice; between two switched powers it goes 1, 2, 1,
    // 2 and the header comes once. In the last case the lost always-on power takes a third place
    // and gives it back, leaving two.
    const Case cases[] = {
        {"a block of only its terminator, twice", {}, {}, none, {}, {}, 0},
        // The table is stored times its multiplier; the constant-type echo
        // shows 32 of the 48 name characters.
        {"constant heats add up, a table is kept whole",
         {kTimes3,
          {heating(10, "2.0", "1.5", kName40), heating(20, "2.0", "0.0", "SHADE"),
           values({"1.0", "3.0", "3.0"}), heating(10, "1.0", "0.5", "B")},
          {}},
         cat({kTransientHeatHead,
              {const_echo(10, "0.2000E+01", " 0.150E+01", kName40)},
              table_echo(20, " 0.200E+01", " 0.000E+00", "SHADE"),
              {kTable133},
              {const_echo(10, "0.1000E+01", " 0.500E+00", "B")}}),
         {3.5f, 0, 0, 0, 0},
         {{2, {2.0f, 6.0f, 6.0f}}},
         {},
         0},
        {"the table-type band",
         {{5.0f},
          {heating(10, "1.0", "0.000001", "EDGE"), heating(20, "3.0", "-0.0000009", "INSIDE"),
           values({"4.0"})},
          {}},
         cat({kTransientHeatHead,
              {const_echo(10, "0.1000E+01", " 0.100E-05", "EDGE")},
              table_echo(20, " 0.300E+01", "-0.900E-06", "INSIDE"),
              {" 0.400E+01"}}),
         {0.000001f, 0, 0, 0, 0},
         {{2, {12.0f}}},
         {},
         0},
        // The record is echoed before the times data is missed.
        {"a table without times data",
         {{}, {heating(10, "2.0", "0.0", "TABLE"), heating(30, "1.0", "1.5", "NOT READ")}, {}},
         cat({kTransientHeatHead, table_echo(10, " 0.200E+01", " 0.000E+00", "TABLE"),
              error(kForgotTimes)}),
         none,
         {},
         {},
         1,
         heating(30, "1.0", "1.5", "NOT READ")},
        {"nodes not in the node data",
         {kTimes3,
          {heating(10, "2.0", "1.5", "FOUND"), heating(99, "2.0", "1.5", "LOST"),
           heating(98, "2.0", "0.0", "LOST TABLE"), values({"1.0", "3.0", "3.0"}),
           heating(20, "2.0", "0.0", "SHADE"), values({"1.0", "3.0", "3.0"})},
          {}},
         cat({kTransientHeatHead,
              {const_echo(10, "0.2000E+01", " 0.150E+01", "FOUND")},
              not_found(99),
              {const_echo(99, "0.2000E+01", " 0.150E+01", "LOST")},
              not_found(98),
              table_echo(98, " 0.200E+01", " 0.000E+00", "LOST TABLE"),
              {kTable133},
              table_echo(20, " 0.200E+01", " 0.000E+00", "SHADE"),
              {kTable133}}),
         {3.0f, 0, 0, 0, 0},
         {{2, {2.0f, 6.0f, 6.0f}}},
         {},
         1},
        // The always-on power gives its place back between two switched
        // ones, so the count never returns to 1 and the header is listed
        // once.
        {"switched and always-on powers",
         {{}, {}, {switched, always, power(30, "1.0", "1.0", "1.0", "3.0", "4.0", "SECOND")}},
         cat({kTransientPowerHead,
              {switched_echo, always_echo,
               transient_power_echo(30, " 0.100E+01", "   1.000", " 0.100E+01", " 0.300E+01",
                                    " 0.400E+01", "SECOND")}}),
         {0, 2.0f, 0, 0, 0},
         {},
         {switched_stored, {3, 1.0f, 1.0f, 3.0f, 4.0f}},
         0},
        {"an always-on power first: the header again for the next",
         {{}, {}, {always, switched}},
         cat({kTransientPowerHead, {always_echo}, kTransientPowerHead, {switched_echo}}),
         {0, 2.0f, 0, 0, 0},
         {},
         {switched_stored},
         0},
        // It still goes to QCON, and its place stays taken (and empty).
        {"an always-on power failing a check keeps its place",
         {{}, {}, {power(20, "4.0", "0.5", "0.0", "20.0", "10.0", "SHORT"), switched}},
         cat({kTransientPowerHead,
              {transient_power_echo(20, " 0.400E+01", "   0.500", " 0.000E+00", " 0.200E+02",
                                    " 0.100E+02", "SHORT")},
              error(kOffAfterPeriod),
              {switched_echo}}),
         {0, 2.0f, 0, 0, 0},
         {},
         {{0, 0, 0, 0, 0}, switched_stored},
         1},
        // The period is checked before TON > TOFF; every record keeps its
        // place.
        {"each power check, the first failure only",
         {{},
          {},
          {power(10, "10.0", "1.0", "-1.0", "5.0", "10.0", "ON<0"),
           power(10, "10.0", "1.0", "6.0", "5.0", "0.0", "OFF<ON,P=0"),
           power(10, "10.0", "1.0", "6.0", "5.0", "10.0", "OFF<ON"),
           power(10, "10.0", "1.0", "2.0", "12.0", "10.0", "OFF>P"),
           power(10, "10.0", "1.0", "-1.0", "-2.0", "0.0", "ALL")}},
         cat({kTransientPowerHead,
              {transient_power_echo(10, " 0.100E+02", "   1.000", "-0.100E+01", " 0.500E+01",
                                    " 0.100E+02", "ON<0")},
              error(kOnBelowZero),
              {transient_power_echo(10, " 0.100E+02", "   1.000", " 0.600E+01", " 0.500E+01",
                                    " 0.000E+00", "OFF<ON,P=0")},
              error(kNoPeriod),
              {transient_power_echo(10, " 0.100E+02", "   1.000", " 0.600E+01", " 0.500E+01",
                                    " 0.100E+02", "OFF<ON")},
              error(kOffBeforeOnTransient),
              {transient_power_echo(10, " 0.100E+02", "   1.000", " 0.200E+01", " 0.120E+02",
                                    " 0.100E+02", "OFF>P")},
              error(kOffAfterPeriod),
              {transient_power_echo(10, " 0.100E+02", "   1.000", "-0.100E+01", "-0.200E+01",
                                    " 0.000E+00", "ALL")},
              error(kOnBelowZero)}),
         none,
         {},
         {{1, 10.0f, -1.0f, 5.0f, 10.0f},
          {1, 10.0f, 6.0f, 5.0f, 0.0f},
          {1, 10.0f, 6.0f, 5.0f, 10.0f},
          {1, 10.0f, 2.0f, 12.0f, 10.0f},
          {1, 10.0f, -1.0f, -2.0f, 0.0f}},
         1},
        // Neither adds to QCON; the switched one keeps its counted place
        // empty, so the header is listed once.
        {"powers on nodes not in the node data",
         {{},
          {},
          {power(99, "10.0", "2.0", "2.0", "5.0", "10.0", "LOST"), switched,
           power(98, "4.0", "0.5", "0.0", "20.0", "20.0", "LOST ALWAYS")}},
         cat({kTransientPowerHead,
              not_found(99),
              {transient_power_echo(99, " 0.100E+02", "   2.000", " 0.200E+01", " 0.500E+01",
                                    " 0.100E+02", "LOST")},
              {switched_echo},
              not_found(98),
              {transient_power_echo(98, " 0.400E+01", "   0.500", " 0.000E+00", " 0.200E+02",
                                    " 0.200E+02", "LOST ALWAYS")}}),
         none,
         {},
         {{0, 0, 0, 0, 0}, switched_stored},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DeckFixture f;
        load(f, c.deck);
        EXPECT_NO_THROW(TRHEAT(*f.z));
        EXPECT_EQ(f.listing(), c.listing);
        expect_heats("QCON", f.m.QCON, c.qcon);
        // Q is filled in steady state only, so heat found here would mean that the transient
        // reader stored it in the wrong table.
        expect_heats("Q", f.m.Q, Heats{});
        expect_fluxes(f.m, c.flux);
        // Must hold before the loop, which takes one expected entry for each counted power. A
        // failure ends the whole test, including the cases still to come.
        ASSERT_EQ(f.m.NPOWER, static_cast<int>(c.powers.size()));
        for (int p = 1; p <= f.m.NPOWER; ++p) {
            const Power& w = c.powers[static_cast<std::size_t>(p - 1)];
            // Zero for a place left empty, since node indices start at 1.
            EXPECT_EQ(f.m.PWNOD(p), w.node) << "power " << p;
            EXPECT_EQ(f.m.PWR(p), w.pwr) << "power " << p;
            EXPECT_EQ(f.m.PWON(p), w.on) << "power " << p;
            EXPECT_EQ(f.m.PWOFF(p), w.off) << "power " << p;
            EXPECT_EQ(f.m.PWPER(p), w.period) << "power " << p;
        }
        EXPECT_EQ(f.m.IERR, c.ierr);
        EXPECT_EQ(f.next_record(), c.next);
    }
}

// Records of both types count; the 151st is rejected before its header,
// lookup or echo, and its table is not read.
TEST(TransientHeat, HundredFiftyFirstRecordIsRejected) {
    Deck deck{{5.0f}, {}, {}};
    // 149 constant heats and the table after them make exactly 150 records. Each adds 1.0 x 1.0 to
    // node 10, so the sum also tells how many were taken.
    for (int k = 1; k <= 149; ++k) deck.heating.push_back(heating(10, "1.0", "1.0", "CONST"));
    deck.heating.push_back(heating(20, "1.0", "0.0", "TABLE"));
    deck.heating.push_back(values({"2.0"}));
    // Node 99 does not exist. If the reader looked it up before checking the limit, a NOT FOUND
    // message would lengthen the listing and break the count below.
    deck.heating.push_back(heating(99, "1.0", "0.0", "LAST"));
    deck.heating.push_back(values({"7.0"}));
    DeckFixture f;
    load(f, deck);
    TRHEAT(*f.z);
    const Lines listing = f.listing();
    // 5 header lines, 149 constant heats of one line, 3 lines for the table and 2 for the error
    // make 159.
    ASSERT_EQ(listing.size(), kTransientHeatHead.size() + 149 + 3 + 2);
    EXPECT_EQ(listing[listing.size() - 3], " 0.200E+01");
    EXPECT_EQ(listing[listing.size() - 2], "");
    EXPECT_EQ(listing.back(), kTooManyTables);
    EXPECT_EQ(f.m.IERR, 1);
    // NFLUX counts the stored tables, so it is 1 although 150 records were accepted against the
    // limit.
    EXPECT_EQ(f.m.NFLUX, 1);
    EXPECT_EQ(f.m.QCON(1), 149.0f);
    EXPECT_EQ(f.next_record(), values({"7.0"}));
}

// Always-on powers do not count against the 100 switched ones; the 101st
// switched power is rejected before its echo and nothing after it is read.
TEST(TransientHeat, HundredFirstSwitchedPowerIsRejected) {
    Deck deck{{}, {}, {}};
    for (int p = 1; p <= 100; ++p) {
        deck.powers.push_back(power(10, "10.0", "1.0", "2.0", "5.0", "10.0", "SWITCHED"));
        // Adds an always-on power after the 25th, 50th, 75th and 100th switched one. The last
        // comes when all 100 places are taken and must still be accepted.
        if (p % 25 == 0)
            deck.powers.push_back(power(20, "4.0", "0.5", "0.0", "20.0", "20.0", "ON"));
    }
    // Placed on node 30, which no other record uses, so that any heat from the rejected power
    // would show at index 3.
    deck.powers.push_back(power(30, "1.0", "1.0", "1.0", "2.0", "4.0", "101ST"));
    deck.powers.push_back(power(10, "1.0", "1.0", "1.0", "2.0", "4.0", "NOT READ"));
    DeckFixture f;
    load(f, deck);
    TRHEAT(*f.z);
    const Lines listing = f.listing();
    // 7 header lines, 100 switched and 4 always-on echoes and 2 lines for the error make 113. The
    // header counts once, because the number of switched powers never falls back to 1.
    ASSERT_EQ(listing.size(), kTransientPowerHead.size() + 104 + 2);
    // The last echo before the error is the always-on power that follows the 100th switched one.
    EXPECT_EQ(listing[listing.size() - 3],
              transient_power_echo(20, " 0.400E+01", "   0.500", " 0.000E+00", " 0.200E+02",
                                   " 0.200E+02", "ON"));
    EXPECT_EQ(listing[listing.size() - 2], "");
    EXPECT_EQ(listing.back(), kTooManyPowers);
    EXPECT_EQ(f.m.IERR, 1);
    EXPECT_EQ(f.m.PWNOD(100), 1);
    EXPECT_EQ(f.m.PWR(100), 10.0f);
    // Four always-on powers of 4.0 x 0.5 = 2 each.
    EXPECT_EQ(f.m.QCON(2), 8.0f);
    EXPECT_EQ(f.m.QCON(3), 0.0f);
    EXPECT_EQ(f.next_record(), power(10, "1.0", "1.0", "1.0", "2.0", "4.0", "NOT READ"));
}

// ---------------------------------------------------------- read failures

TEST(HeatReadFailure, EitherBlockInEitherAnalysis) {
    // The records are the whole deck here: no terminator or closing record is added, so a deck can
    // end in the middle of a block.
    struct Case {
        const char* id;
        std::vector<float> times;
        Lines records;
    };
    // With nine time points a table needs two records, and the deck that gives eight values ends
    // before the second. Where a case is about powers, its deck begins with a terminator so that
    // the heating block ends at once and the failure falls in the power block.
    const Case cases[] = {
        {"the deck ends in the heating records", {}, {heating(10, "1.0", "1.5", "A")}},
        {"the deck ends inside a heat table",
         {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f},
         {heating(10, "1.0", "0.0", "T"),
          values({"1.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0", "1.0"})}},
        {"letters in a heat table", kTimes3, {heating(10, "1.0", "0.0", "T"), values({"ABC"})}},
        {"letters in a heating record", {}, {"   10       ABC"}},
        {"the deck ends in the powers",
         {},
         {kTerminator, power(10, "1.0", "1.0", "0.0", "1.0", "1.0", "P")}},
        {"letters in a power record", {}, {kTerminator, "   10       XYZ"}},
    };
    // Both readers share one signature, so each deck can be run through both.
    const struct {
        const char* id;
        Routine routine;
    } routines[] = {{"steady state", SSHEAT}, {"transient", TRHEAT}};
    for (const auto& r : routines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r.id) + ": " + c.id);
            DeckFixture f;
            f.nodes(1, 0, {10});
            f.m.NTIMES = static_cast<int>(c.times.size());
            for (int i = 1; i <= f.m.NTIMES; ++i)
                f.m.TIMES(i) = c.times[static_cast<std::size_t>(i - 1)];
            // Goes straight to the fixture instead of through load, which would supply the
            // terminators whose absence some cases depend on.
            f.deck(c.records);
            // A failed read must be turned into a status inside the reader and not reach the
            // caller as an exception.
            EXPECT_NO_THROW(r.routine(*f.z));
            // 2 stands for a deck that could not be read, as opposed to the 1 set for errors in
            // the data.
            EXPECT_EQ(f.m.IERR, 2);
        }
    }
}
