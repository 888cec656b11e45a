// The format engine on hand-worked cases: parsing, the writer's record
// rules, the reader's field rules.  The gfortran comparison covers the
// numeric editing at large.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "fortio/units.h"

using namespace zef::fortio;

namespace {

// Writes a list that should fill exactly one record and returns that record. The count is tested
// with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. An
// empty result therefore goes on to the next line, which gives "" so that front() is not called on
// an empty vector.
std::string one(std::string_view fmt, const OutList& l) {
    auto r = write_records(compile(fmt), l);
    EXPECT_EQ(r.size(), 1u) << fmt;
    return r.empty() ? std::string() : r.front();
}

}  // namespace

TEST(FormatParse, RejectsMalformedFormats) {
    // Each text breaks one rule: a missing parenthesis, width or comma, a zero repeat or E digit
    // count, an unknown letter, a repeat put directly on a literal, or text after the closing
    // parenthesis. In "(3HAB)" the count of 3 takes A, B and the parenthesis as characters, so
    // nothing closes the format.
    const char* bad[] = {"I5",       "(I5",       "(I)",    "(F10)",  "(E10.0)", "(Q5)",  "(2'ab')",
                         "(I5,,I5)", "(I5 F5.1)", "('abc)", "(3HAB)", "(0I5)",   "(I5))", "(,I5)"};
    for (const char* f : bad) {
        // All the formats share the two lines below, so the trace is what names the one that
        // failed.
        SCOPED_TRACE(f);
        EXPECT_THROW(parse(f), FormatError);
        EXPECT_THROW(check(f), FormatError);
    }
}

// Formats written in the code are checked when it is compiled.
static_assert(check("(5(I5,F10.3))"));
// A malformed text makes check throw, which is not allowed in a constant expression, so a wrong
// verdict here stops the build and not just a test.
static_assert(check("(1X,I5,2(F10.3,2X),'END',/)"));

TEST(FormatParse, AcceptsTheForms) {
    // These are the near neighbours of the rejected forms: a slash separates items without commas,
    // a doubled quote stands for one quote inside a literal, and a literal may repeat when it has
    // its own parentheses, as in 78('*').
    const char* good[] = {"(1H&,F5.1)", "(1H&, A7)",     "(2X, F9.4)",    "(/,/,5X,' Press')",
                          "('a'/'b')",  "(1X,1A4)",      "(BN,I5)",       "('it''s')",
                          "(A)",        "(5(I5,F10.3))", "(1X,78('*'),/)"};
    for (const char* f : good) {
        SCOPED_TRACE(f);
        EXPECT_NO_THROW(parse(f));
        EXPECT_NO_THROW(check(f));
    }
}

TEST(FormatWrite, Records) {
    struct Case {
        const char* id;
        const char* fmt;
        OutList list;
        std::vector<std::string> want;
    };
    OutList pairs;
    // Twelve items, while one pass of (5(I5,F10.3)) takes ten, so the sixth pair, 6 and 9.0, has
    // to open a second record.
    for (int i = 1; i <= 6; ++i) pairs.add(i).add(static_cast<float>(i) * 1.5f);
    // When the items run out, writing goes on through literals and stops at the next data
    // descriptor: "(I3,' A',I3,' B')" with one item gives "  1 A". When items remain at the end, a
    // new record starts at the last outermost group, or at the start if there is none. So the
    // third item of "('<',1X,'>',2('[',I2,']'))" gives "[ 3][", without the "< >" and cut at the
    // second I2. Each slash ends a record, and a final slash leaves an empty one behind it.
    const Case cases[] = {
        {"slashes", "(/,' X',/,/)", {}, {"", " X", "", ""}},
        {"literal after last item",
         "(/,' *** ERROR --->',I5,' NOT FOUND IN NODE DATA')",
         OutList().add(7),
         {"", " *** ERROR --->    7 NOT FOUND IN NODE DATA"}},
        {"stops at data descriptor", "(I3,' A',I3,' B')", OutList().add(1), {"  1 A"}},
        {"reversion to last group",
         "(5(I5,F10.3))",
         pairs,
         {"    1     1.500    2     3.000    3     4.500    4     6.000    5     7.500",
          "    6     9.000"}},
        {"reversion to start", "(I2,I2)", OutList().add(1).add(2).add(3), {" 1 2", " 3"}},
        {"group repeat", "('&',30(' '),'SEL',2(' '))", {}, {"&" + std::string(30, ' ') + "SEL  "}},
        {"hollerith", "(1H&,F5.1)", OutList().add(12.34f), {"& 12.3"}},
        {"trailing X writes blanks", "(1X)", {}, {" "}},
        {"pieces", "(1X,3A4,'|')", OutList().add(pieces("ABCDEFGHI", 3, 4)), {" ABCDEFGHI   |"}},
        {"A wider than item", "(A5,A2)", OutList().add("ab").add("xyz"), {"   abxy"}},
        {"empty list, data first", "(I5)", {}, {""}},
        {"reversion after joined literals",
         "('<',1X,'>',2('[',I2,']'))",
         OutList().add(1).add(2).add(3),
         {"< >[ 1][ 2]", "[ 3]["}},
        // Repeats too large to lay out flat are walked as they stand.
        {"long repeats", "(1X,70000('-'),'|')", {}, {" " + std::string(70000, '-') + "|"}},
        {"many items", "(5000(I1),'|')", OutList().add(1).add(2).add(3), {"123"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Comparing the whole vectors also checks the number of records, so a missing or extra
        // empty record fails.
        EXPECT_EQ(write_records(compile(c.fmt), c.list), c.want);
    }
}

// Reversion to the last outermost group, with its repeat count, in a format
// too long to lay out flat, read and written.
TEST(FormatWrite, ReversionInALongFormat) {
    OutList l;
    // The remainder keeps each item to one digit, since a larger number would fill I1 with an
    // asterisk.
    for (int k = 0; k < 20001; ++k) l.add(k % 10);
    const char* fmt = "('<',2(5000(I1),'|'))";
    const auto recs = write_records(compile(fmt), l);
    // This has to stop the test on failure, because the lines below index the three records.
    ASSERT_EQ(recs.size(), 3u);
    // One pass takes 10000 of the 20001 items. The first record is '<' and two groups of 5000
    // digits and a bar, 10003 characters. The second starts at the group and so has no '<', and
    // the last item is alone in the third.
    EXPECT_EQ(recs[0].size(), 1u + 2 * 5001);
    EXPECT_EQ(recs[0].substr(0, 4), "<012");
    // The '<' is at index 0 and the first 5000 digits at 1 to 5000, so index 5000 holds item 4999,
    // a 9. The bar and items 5000 and 5001 follow it.
    EXPECT_EQ(recs[0].substr(5000, 4), "9|01");
    EXPECT_EQ(recs[1].size(), 2u * 5001);
    EXPECT_EQ(recs[2], "0");
}

TEST(FormatWrite, ItemTypeMismatchIsAProgramFault) {
    EXPECT_THROW(one("(I5)", OutList().add(1.5f)), FormatError);
    EXPECT_THROW(one("(F5.1)", OutList().add(1)), FormatError);
    EXPECT_THROW(one("(A5)", OutList().add(1)), FormatError);
    // A format without a data descriptor can never take the item, so starting it again for the
    // rest of the list would go on for ever. It has to throw instead.
    EXPECT_THROW(write_records(compile("('x')"), OutList().add(1)), FormatError);
}

TEST(FormatWrite, NumericFields) {
    struct Case {
        const char* fmt;
        double v;
        const char* want;
    };
    // An exact tie rounds away from zero, so 0.125 gives 0.13. The zero before the point is
    // dropped when the width needs it, as in ".500" under F4.3. E10.5 of -1.0 needs a sign, a
    // point, five digits and four exponent characters, 11 in all, hence the asterisks. A
    // three-digit exponent takes the place of the E: 1e100 is 0.100+101. Rounding 9.9996 to three
    // digits carries into the next decade, 0.100E+02.
    const Case cases[] = {
        {"(F5.2)", 0.125, " 0.13"},
        {"(F4.1)", 2.25, " 2.3"},
        {"(F3.0)", 2.5, " 3."},
        {"(F4.1)", -2.25, "-2.3"},
        {"(F4.3)", 0.5, ".500"},
        {"(F5.3)", -0.5, "-.500"},
        {"(F10.3)", -0.0001, "    -0.000"},
        {"(F10.3)", 1e6, "**********"},
        {"(F5.2)", 1.4, " 1.40"},
        {"(E10.3)", 0.5, " 0.500E+00"},
        {"(E10.4)", 0.5, "0.5000E+00"},
        {"(E10.4)", -0.5, "-.5000E+00"},
        {"(E10.5)", -1.0, "**********"},
        {"(E10.3)", 0.0, " 0.000E+00"},
        {"(E12.3)", 1e100, "   0.100+101"},
        {"(E12.3)", 1e-100, "   0.100E-99"},
        {"(E10.3)", 9.9996, " 0.100E+02"},
        {"(E10.3)", 0.125, " 0.125E+00"},
        {"(E9.2)", 0.125, " 0.13E+00"},
        // Exact ties either side, a carry into the next power of ten, the
        // ends of double precision, and more digits than 64 bits hold.
        {"(F6.1)", 0.25, "   0.3"},
        {"(F6.1)", -0.75, "  -0.8"},
        {"(F6.0)", 2.5, "    3."},
        {"(F5.2)", 0.005, " 0.01"},
        {"(F10.3)", -0.0, "    -0.000"},
        {"(E10.3)", 0.0625, " 0.625E-01"},
        {"(E10.3)", 99950.0, " 0.100E+06"},
        {"(E10.3)", -99949.99, "-0.999E+05"},
        {"(E12.5)", 1.7976931348623157e308, " 0.17977+309"},
        {"(E12.5)", 4.9406564584124654e-324, " 0.49407-323"},
        {"(E30.22)", 1.0 / 3.0, "  0.3333333333333333148296E+00"},
        {"(F30.22)", 2.0 / 3.0, "      0.6666666666666666296592"},
        {"(F25.3)", 1.0e20, "100000000000000000000.000"},
    };
    for (const Case& c : cases) {
        // to_string prints six decimals, so a value like 1e-100 shows as 0.000000 and the format
        // has to identify the case.
        SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.v));
        EXPECT_EQ(one(c.fmt, OutList().add(c.v)), c.want);
    }
    // The sign counts in the width: -99 just fills I3, while -10 overflows I2.
    EXPECT_EQ(one("(I5)", OutList().add(-12)), "  -12");
    EXPECT_EQ(one("(I2)", OutList().add(123)), "**");
    EXPECT_EQ(one("(I3)", OutList().add(-99)), "-99");
    EXPECT_EQ(one("(I2)", OutList().add(-10)), "**");
}

// A real of a data file under an F descriptor: unchanged when it fits,
// else the same width with fewer decimals, else E form with as many digits
// as fit.  The reader's own field (the plot file's time is read as F9.4)
// reads the text back to the value within the last digit shown.
TEST(FormatWrite, FittedFieldsKeepTheirWidthAndReadBack) {
    struct Case {
        const char* fmt;
        const char* read_fmt;
        float v;
        const char* want;
    };
    // 1000000.000 has 11 characters, so F10.3 gives up one decimal. 123456792 keeps its point and
    // no decimals. 1.0e10 would need 12 characters even so, and turns to E form without the
    // leading zero, .10000E+11; a minus sign costs one more digit.
    const Case cases[] = {
        {"(F10.3)", "(F10.3)", 20.25f, "    20.250"},
        {"(F10.3)", "(F10.3)", 999999.875f, "999999.875"},
        {"(F10.3)", "(F10.3)", 1000000.0f, "1000000.00"},
        {"(F10.3)", "(F10.3)", -100000.0f, "-100000.00"},
        {"(F10.3)", "(F10.3)", 123456792.0f, "123456792."},
        {"(F10.3)", "(F10.3)", 1.0e10f, ".10000E+11"},
        {"(F10.3)", "(F10.3)", -1.0e10f, "-.1000E+11"},
        {"(F10.3)", "(F10.3)", 3.0e38f, ".30000E+39"},
        {"(F9.3)", "(F9.4)", 99999.5f, "99999.500"},
        {"(F9.3)", "(F9.4)", 100000.0f, "100000.00"},
        {"(F9.3)", "(F9.4)", 1.0e9f, ".1000E+10"},
        {"(F10.5)", "(F10.5)", 12345.5f, "12345.5000"},
        {"(F10.5)", "(F10.5)", -1.0e30f, "-.1000E+31"},
        {"(F10.4)", "(F10.4)", 100000.0f, "100000.000"},
        {"(F14.4)", "(F14.4)", 1.0e12f, "999999995904.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " " + std::to_string(c.v));
        const std::string text = one(c.fmt, OutList().add(fitted(c.v)));
        EXPECT_EQ(text, c.want);
        // Half a unit of the last digit shown, on the value's scale.
        const std::size_t point = text.find('.');
        const std::size_t e = text.find('E');
        // Digits between the point and the E, or the end of the text. For ".1000E+10" that is 5 -
        // 0 - 1 = 4, and with the exponent 10 half a unit is 0.5 * 10^6.
        const int shown = static_cast<int>((e == std::string::npos ? text.size() : e) - point - 1);
        const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
        // The second term allows for the rounding of the value to single precision when it is read
        // back, which outweighs the first for large numbers with many digits shown.
        const double tolerance = 0.5 * std::pow(10.0, exponent - shown) + std::fabs(c.v) * 1.0e-7;
        float back = 0.0f;
        // The format comes from a table, not from a constant, so it goes through runtime(). The
        // written text holds a point, which overrides the decimals of the reading descriptor; that
        // is why F9.4 can read an F9.3 field.
        ASSERT_TRUE(read_string(text, FormatText::runtime(c.read_fmt), back).ok());
        EXPECT_NEAR(back, c.v, tolerance);
    }
    // Without the mark a value that does not fit still gives asterisks (the
    // listing's fields).
    EXPECT_EQ(one("(F10.3)", OutList().add(1.0e7f)), "**********");
}

TEST(FormatRead, Fields) {
    struct Case {
        const char* text;
        const char* fmt;
        bool ok;
        double want;
    };
    // Without a point in the field the descriptor's decimals apply: "100" under F10.3 is 0.1, and
    // "25E1" under E10.3 is 0.025 * 10. Blanks inside a number are skipped, a sign alone can start
    // the exponent, an empty field is zero, and columns beyond the width are not read, so F10.0
    // takes ten of the eleven digits.
    const Case cases[] = {
        {"       100", "(F10.3)", true, 0.1},
        {"    1.0E+2", "(F10.3)", true, 100.0},
        {"  1.5D2", "(E10.3)", true, 150.0},
        {"  1.5+3", "(F10.3)", true, 1500.0},
        {" 1 5 0", "(F10.3)", true, 0.15},
        {"", "(F10.3)", true, 0.0},
        {"  -2.5", "(F10.3)", true, -2.5},
        {"  1.5-2", "(F10.3)", true, 0.015},
        {"   25E1", "(E10.3)", true, 0.25},
        {"  abc", "(F10.0)", false, 0},
        {"  1.0E", "(F10.3)", false, 0},
        {"  inf", "(F10.3)", false, 0},
        {"  1e50", "(F10.3)", false, 0},
        {"  1q5", "(F10.3)", false, 0},
        {"  3.5E-2", "(F10.0)", true, 0.035},
        {"12", "(F10.0)", true, 12.0},
        {"12345678901", "(F10.0)", true, 1234567890.0},
        // The edges of single precision: the largest float, a value that
        // rounds to it, one beyond, the smallest subnormal, and values that
        // round to it or to zero.
        {"3.4028235E38", "(F20.0)", true, 3.4028235e38},
        {"3.40282356E38", "(F20.0)", true, 3.4028235e38},
        {"3.4028236E38", "(F20.0)", false, 0},
        {"1.4E-45", "(F20.0)", true, 1.4e-45},
        {"8E-46", "(F20.0)", true, 1.4e-45},
        {"7E-46", "(F20.0)", true, 0.0},
        {"1E-60", "(F20.0)", true, 0.0},
        {"-1E-60", "(F20.0)", true, -0.0},
        {"0.000000000000000000000000000000000000000000001", "(F60.0)", true, 1e-45},
        {"123456789012345678901234567890E-20", "(F40.0)", true, 1234567890.1234567},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " [" + c.text + "]");
        // No case expects -7, so a read that reports success without storing a value is caught.
        float v = -7.0f;
        const ReadStatus st = read_string(c.text, FormatText::runtime(c.fmt), v);
        EXPECT_EQ(st.ok(), c.ok);
        if (c.ok) EXPECT_EQ(v, static_cast<float>(c.want));
    }
    struct ICase {
        const char* text;
        const char* fmt;
        bool ok;
        int want;
    };
    // Only the field's own columns count: I1 sees just the blank of " 3x" and reads 0, and I5
    // takes five of the ten twos. With I10 all ten nines are read, and the number is too large for
    // 32 bits.
    const ICase icases[] = {
        {"    1", "(I5)", true, 1},        {"1    ", "(I5)", true, 1},
        {"1 2", "(I5)", true, 12},         {"   -3", "(I5)", true, -3},
        {"  1.5", "(I5)", false, 0},       {"   ", "(I5)", true, 0},
        {" 3x", "(I1)", true, 0},          {"3x", "(I1)", true, 3},
        {"   -0", "(I5)", true, 0},        {"2222222222", "(I5)", true, 22222},
        {"9999999999", "(I10)", false, 0},
    };
    for (const ICase& c : icases) {
        SCOPED_TRACE(std::string(c.fmt) + " [" + c.text + "]");
        std::int32_t v = -7;
        const ReadStatus st = read_string(c.text, FormatText::runtime(c.fmt), v);
        EXPECT_EQ(st.ok(), c.ok);
        if (c.ok) EXPECT_EQ(v, c.want);
    }
}

TEST(FormatRead, CharactersAndShortRecords) {
    std::string name;
    std::int32_t n = 0;
    float t = 0, c = 0;
    ASSERT_TRUE(
        read_string("   -5     100.0", "(I5,2F10.3,12A4)", n, t, c, pieces(name, 12, 4)).ok());
    EXPECT_EQ(n, -5);
    EXPECT_EQ(t, 100.0f);
    // The record ends after 15 columns, so the second F10.3 and the twelve A4 fields read as
    // blanks: zero for the number, 48 spaces for the text.
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(name, std::string(48, ' '));

    ASSERT_TRUE(
        read_string("    1    2    3  NODE ONE", "(3I5,12A4)", n, n, n, pieces(name, 12, 4)).ok());
    // Three I5 fields use up 15 columns, and the ten characters left are padded to 12 * 4 = 48.
    EXPECT_EQ(name, "  NODE ONE" + std::string(38, ' '));

    std::string line;
    ASSERT_TRUE(read_string("abc", "(A80)", line).ok());
    EXPECT_EQ(line, "abc" + std::string(77, ' '));
    std::string type;
    ASSERT_TRUE(read_string("VARG 1", "(1X,A4)", type).ok());
    // 1X passes over the V, and A4 takes the next four columns, the blank included.
    EXPECT_EQ(type, "ARG ");
}

TEST(FormatRead, RecordsAndEnd) {
    // Hands out its lines in order and then nullopt for the end of the input. used() tells how
    // many records a read has taken, so the tests can see one too many or too few.
    class Lines : public RecordSource {
    public:
        explicit Lines(std::vector<std::string> l) : l_(std::move(l)) {}
        std::optional<std::string> next() override {
            if (k_ >= l_.size()) return std::nullopt;
            return l_[k_++];
        }
        std::size_t used() const { return k_; }

    private:
        std::vector<std::string> l_;
        std::size_t k_ = 0;
    };
    {
        Lines src({"       1.0       2.0", "       3.0", "next"});
        float v[3] = {};
        InList l;
        // The loop variable must be a reference, so that the list is given the array's elements
        // and not a copy that is gone after each turn.
        for (float& x : v) l.add(x);
        // Two values a record: the third comes from the second record.
        ASSERT_TRUE(read_records(compile("(2F10.3)"), l, src).ok());
        EXPECT_EQ(v[2], 3.0f);
        EXPECT_EQ(src.used(), 2u);
    }
    {
        Lines src({"       1.0"});
        float a = 0, b = 0;
        InList l;
        l.add(a).add(b);
        // One value a record: b needs a second record, and its absence is reported as the end of
        // input, not as a bad field.
        EXPECT_TRUE(read_records(compile("(F10.3)"), l, src).end());
    }
    {
        Lines src({"skipped", "second"});
        InList none;
        ASSERT_TRUE(read_records(compile("(8F10.3)"), none, src).ok());
        // A read with no items still takes one record.
        EXPECT_EQ(src.used(), 1u);
    }
    {
        Lines src({"", "  ", " 12 , 4"});
        std::int32_t v = 0;
        // The list read passes over the empty and the blank record, and the comma ends the value,
        // so the 4 is left unread.
        ASSERT_TRUE(read_list_int(v, src).ok());
        EXPECT_EQ(v, 12);
        Lines bad({"  x"});
        EXPECT_TRUE(read_list_int(v, bad).error());
        Lines none({});
        EXPECT_TRUE(read_list_int(v, none).end());
    }
}

// The compile-time check and the parser accept the same texts: random texts
// over the format alphabet, most of them malformed.
TEST(FormatParse, CheckAgreesWithTheParser) {
    const std::string alphabet = "(),/'IFEAXHBN.0123456789 a";
    // A fixed seed gives the same texts on every run, so a disagreement can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, and the remainders taken
        // below would depend on them, so they are dropped.
        return seed >> 8;
    };
    int accepted = 0;
    for (int k = 0; k < 200000; ++k) {
        std::string text = "(";
        const std::uint32_t n = next() % 12;
        for (std::uint32_t i = 0; i < n; ++i) text += alphabet[next() % alphabet.size()];
        // About a quarter of the texts get no closing parenthesis added, to try unfinished formats
        // as well.
        if (next() % 4 != 0) text += ")";
        bool parsed = true, checked = true;
        try {
            (void)parse(text);
        } catch (const FormatError&) {
            parsed = false;
        }
        // A separate try block, so that check runs even when parse has thrown.
        try {
            (void)check(text);
        } catch (const FormatError&) {
            checked = false;
        }
        ASSERT_EQ(parsed, checked) << text;
        accepted += parsed ? 1 : 0;
    }
    // Agreement on rejected texts alone would prove little, so enough of the random texts must be
    // valid formats.
    EXPECT_GT(accepted, 1000);
}
