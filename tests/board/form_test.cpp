// The form fields: answers typed at a field, values shown in one, notes
// cleared.  The screen is rebuilt from the console's bytes, so a field that
// lands one column off, in the wrong attribute or with a line feed shows up.
#include "board/form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/screen_model.h"
#include "support/scripted_zef.h"

namespace {

using zef::board::CLRNOT;
using zef::board::GETA;
using zef::board::GETF;
using zef::board::GETI;
using zef::board::NOTE;
using zef::board::PUTA;
using zef::board::PUTF;
using zef::board::PUTI;
using zef::test::kBold;
using zef::test::kNormal;
using zef::test::ScreenModel;

// A fresh program context on typed answers; shown() is the screen as a
// terminal shows it.
struct Session : zef::testing::ScriptedZef {
    using ScriptedZef::ScriptedZef;

    // The model is rebuilt from all the bytes written so far, so a call made later in a test also
    // covers the output since the last one, and scrolls() counts from the start of the session.
    ScreenModel shown() const {
        ScreenModel s;
        s.feed(screen.str());
        return s;
    }
    // Times the answer field at (row, col) was blanked: once per read.
    int reads(int row, int col) const {
        char at[16];
        std::snprintf(at, sizeof at, "\x1b[%02d;%02dH", row, col);
        // A cursor move alone does not count as a read; five blanks must follow it directly. A
        // wider field still matches, because its first five blanks are enough.
        const std::string blanked = std::string(at) + "     ";
        int n = 0;
        // str() hands back a fresh copy on each call, so the search keeps offsets, which stay
        // valid from copy to copy, and not iterators. The pattern holds a single escape character,
        // so stepping on by one cannot count a match twice.
        for (auto p = screen.str().find(blanked); p != std::string::npos;
             p = screen.str().find(blanked, p + 1))
            ++n;
        return n;
    }
    // Drains the input, so a second call returns an empty string. Line ends are kept, as
    // istreambuf_iterator skips no white space.
    std::string rest() { return std::string(std::istreambuf_iterator<char>(in), {}); }
};

// In the first case "abc" is refused and 7 is taken from the next line: two blankings of the
// field, one value. The eleven-digit case compares exactly because the expected literal rounds to
// the same float, 1234567936.
TEST(FormRead, RealAnswers) {
    const struct {
        const char* id;
        const char* typed;
        float value;
        int reads;
    } cases[] = {
        {"letters are read again", "abc\n7\n", 7.0f, 2},
        {"leading blanks", "  2.5\n", 2.5f, 1},
        {"exponent", "3.5E-2\n", 0.035f, 1},
        {"no decimal point reads a whole number", "12\n", 12.0f, 1},
        {"RETURN alone is zero", "\n", 0.0f, 1},
        {"eleven digits: the first ten, in single precision", "12345678901\n", 1234567890.0f, 1},
        {"the rest of the line is ignored", "1.5       xyz\n", 1.5f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The extra line is a guard: a read that takes one line too many eats into "next", and one
        // that stops early leaves part of its own answer in front of it.
        Session s(std::string(c.typed) + "next\n");
        // No case expects -99, so a read that returns without storing fails, even where the right
        // answer is zero.
        float v = -99.0f;
        GETF(*s.z, v, "F10.0", 23, 70);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(s.reads(23, 70), c.reads);
        EXPECT_EQ(s.rest(), "next\n");
        // The answer field is on row 23, so a line feed in the output would leave the cursor lower
        // down.
        EXPECT_EQ(s.shown().row(), 23);
        EXPECT_EQ(s.shown().scrolls(), 0);
    }
}

// Blanks are dropped, not read as zeros: "1 2" gives 12, not 102. In the last case "x" is refused
// and the empty line after it is accepted as 0.
TEST(FormRead, IntegerAnswers) {
    const struct {
        const char* id;
        const char* typed;
        int value;
        int reads;
    } cases[] = {
        {"blanks inside are ignored", "1 2\n", 12, 1},
        {"negative", "-3\n", -3, 1},
        {"a decimal point is read again", "1.5\n4\n", 4, 2},
        {"letters are read again", "x\n\n", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s(std::string(c.typed) + "next\n");
        int v = -99;
        GETI(*s.z, v, "I5", 24, 70);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(s.reads(24, 70), c.reads);
        EXPECT_EQ(s.rest(), "next\n");
    }
}

// The case of the letter is kept as typed, so callers get "y" or "Y". Unlike the numeric fields,
// an empty line is no answer here.
TEST(FormRead, YesNoAnswers) {
    const struct {
        const char* id;
        const char* typed;
        const char* value;
        int reads;
    } cases[] = {
        {"a word gives its first letter", "yes\n", "y", 1},
        {"another letter is read again", "x\nN\n", "N", 2},
        {"RETURN alone is read again", "\nY\n", "Y", 2},
        {"lower case n", "n\n", "n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s(std::string(c.typed) + "next\n");
        std::string a;
        GETA(*s.z, a, "A1", 23, 70);
        EXPECT_EQ(a, c.value);
        EXPECT_EQ(s.reads(23, 70), c.reads);
        EXPECT_EQ(s.rest(), "next\n");
    }
}

// The refused "abc" is the only line, so the second try meets the end of the input and must throw
// instead of asking forever.
TEST(FormRead, EndOfInputStopsTheRetries) {
    Session s("abc\n");
    float v = 0;
    EXPECT_THROW(GETF(*s.z, v, "F10.0", 23, 70), zef::fortio::ProgramStop);
}

TEST(FormShow, ValuesInTheirFields) {
    const struct {
        const char* id;
        int row, col;
        const char* shown;  // the field as it must appear
        // The lambdas capture nothing, so they convert to this plain function pointer and one
        // table can drive all three put routines.
        void (*put)(zef::Zef&, int, int);
    } cases[] = {
        {"real too wide for F5.1", 6, 10, "*****",
         [](zef::Zef& z, int r, int c) { PUTF(z, 1234.5f, r, c, "F5.1"); }},
        {"real rounded and right-justified", 7, 10, " 12.3",
         [](zef::Zef& z, int r, int c) { PUTF(z, 12.34f, r, c, "F5.1"); }},
        {"integer I1", 7, 76, "7", [](zef::Zef& z, int r, int c) { PUTI(z, 7, r, c, "I1"); }},
        {"text cut to A7", 14, 13, "DNODE 4",
         [](zef::Zef& z, int r, int c) { PUTA(z, "DNODE 4 ", r, c, " A7"); }},
        {"short text in A1", 11, 39, "Y",
         [](zef::Zef& z, int r, int c) { PUTA(z, "Y", r, c, " A1"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s("");
        // Fills the note rows first, so that the blank check on them below proves the put routine
        // cleared them.
        for (int row = 21; row <= 24; ++row) NOTE(*s.z, "a question", row, 5);
        c.put(*s.z, c.row, c.col);
        const ScreenModel sc = s.shown();
        const int w = static_cast<int>(std::string(c.shown).size());
        EXPECT_EQ(sc.text(c.row, c.col, w), c.shown);
        for (int k = 0; k < w; ++k) EXPECT_EQ(sc.at(c.row, c.col + k).attr, kBold) << k;
        // Tests whether the cell was touched, not whether it looks empty, so even a stray blank
        // beside the field fails.
        EXPECT_FALSE(sc.at(c.row, c.col + w).written) << "nothing past the field";
        EXPECT_FALSE(sc.at(c.row, c.col - 1).written) << "nothing before the field";
        EXPECT_EQ(sc.attr(), kNormal);
        for (int row = 21; row <= 24; ++row) EXPECT_TRUE(sc.blank_from(row, 1)) << "row " << row;
        EXPECT_EQ(sc.scrolls(), 0);
        EXPECT_TRUE(sc.unknown().empty());
    }
}

TEST(FormNotes, ClearingRows) {
    const struct {
        const char* id;
        int first, last;
        std::vector<int> cleared;
    } cases[] = {
        {"one row", 21, 21, {21}},
        {"last below first clears nothing", 23, 21, {}},
        {"the whole note area", 21, 24, {21, 22, 23, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s("");
        // Row 20 lies above all the ranges cleared, so its note must survive in each case.
        for (int row = 20; row <= 24; ++row) NOTE(*s.z, "note text", row, 5);
        CLRNOT(*s.z, c.first, c.last);
        const ScreenModel sc = s.shown();
        for (int row = 20; row <= 24; ++row) {
            const bool cleared =
                std::find(c.cleared.begin(), c.cleared.end(), row) != c.cleared.end();
            EXPECT_EQ(sc.text(row, 5, 9), cleared ? "         " : "note text") << "row " << row;
        }
        // 75 blanks from column 2: column 77 on is left alone.
        if (!c.cleared.empty()) {
            // The note ends at column 13, so only the clearing can have written column 76: 2 + 75
            // - 1 = 76.
            EXPECT_TRUE(sc.at(c.first, 76).written);
            EXPECT_FALSE(sc.at(c.first, 77).written);
        }
    }
}

}  // namespace
