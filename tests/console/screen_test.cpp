// The console layer: the exact bytes of the screen routines, the frame as a
// terminal shows it, the carriage-control rule, the answer splitter, the
// code page 437 translation and reading answers up to the end of input.
#include "console/screen.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <streambuf>

#include "console/console.h"
#include "console/screen_model.h"
#include "support/temp_folder.h"

using namespace zef::console;
using zef::fortio::ProgramStop;
using zef::test::Cell;
using zef::test::kBold;
using zef::test::kNormal;
using zef::test::ScreenModel;

namespace {

// A console on string streams; take() returns what reached the terminal
// since the last call.
struct Rig {
    explicit Rig(const std::string& typed = "", Charset cs = Charset::Utf8)
        : in(typed), con(in, out, cs) {}
    // Emptying the stream here means each call returns only new bytes, so a test can check several
    // steps of one rig in turn.
    std::string take() {
        std::string s = out.str();
        out.str("");
        return s;
    }
    // The order of these four matters: members are built top to bottom, con is handed both streams
    // and units is handed con.
    std::istringstream in;
    std::ostringstream out;
    Console con;
    Units units{con};
};

// A std::string rather than a literal, so that E + "[0m" joins strings; two plain literals cannot
// be added.
const std::string E = "\x1b";

}  // namespace

TEST(ScreenRoutines, ExactBytes) {
    // Each row carries its own call, so routines with different parameters share one loop.
    struct Case {
        const char* id;
        std::function<void(Units&)> call;
        std::string bytes;
    };
    // CURSOR writes both numbers with at least two digits, 5 becoming 05, and does not clamp: 0,0
    // and 99,99 go out as given. CLEAR has to send its own cursor move, because ESC [ 2 J leaves
    // the cursor where it was.
    const Case cases[] = {
        {"CURSOR 5,24", [](Units& u) { CURSOR(u, 5, 24); }, E + "[05;24H"},
        {"CURSOR 12,3", [](Units& u) { CURSOR(u, 12, 3); }, E + "[12;03H"},
        {"CURSOR 1,1", [](Units& u) { CURSOR(u, 1, 1); }, E + "[01;01H"},
        {"CURSOR 9,10", [](Units& u) { CURSOR(u, 9, 10); }, E + "[09;10H"},
        {"CURSOR 25,80", [](Units& u) { CURSOR(u, 25, 80); }, E + "[25;80H"},
        {"CURSOR 0,0", [](Units& u) { CURSOR(u, 0, 0); }, E + "[00;00H"},
        {"CURSOR 99,99", [](Units& u) { CURSOR(u, 99, 99); }, E + "[99;99H"},
        {"CLEAR", [](Units& u) { CLEAR(u); }, "\r\n" + E + "[2J" + E + "[01;01H"},
        {"CHGSCR 0", [](Units& u) { CHGSCR(u, 0); }, E + "[0m"},
        {"CHGSCR 1", [](Units& u) { CHGSCR(u, 1); }, E + "[1m"},
        {"CHGSCR 7", [](Units& u) { CHGSCR(u, 7); }, E + "[7m"},
        {"CHGSCR 9", [](Units& u) { CHGSCR(u, 9); }, E + "[9m"},
        {"DLINE", [](Units& u) { DLINE(u); }, E + "[2K"},
        {"MOVE1 B", [](Units& u) { MOVE1(u, 'B'); }, E + "[B"},
        {"MOVE1 A", [](Units& u) { MOVE1(u, 'A'); }, E + "[A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Rig rig;
        c.call(rig.units);
        EXPECT_EQ(rig.take(), c.bytes);
    }
}

TEST(ScreenRoutines, AttributeOfTenOrMoreStopsTheProgram) {
    // 10 is the first value refused; the table above shows that 9 is still sent as an attribute.
    for (int n : {10, 11, 99, 100}) {
        SCOPED_TRACE(n);
        Rig rig;
        // Caught by hand instead of with EXPECT_THROW so that the stop status can be checked too.
        // Returning normally is a failure in itself.
        try {
            CHGSCR(rig.units, n);
            ADD_FAILURE() << "CHGSCR returned";
        } catch (const ProgramStop& s) {
            EXPECT_EQ(s.status(), zef::fortio::kStopFatal);
        }
        // The message continues where the cursor is; no attribute is sent.
        EXPECT_EQ(rig.take(), "  *** ERROR *** IN SUBROUTINE CHGSCR");
    }
}

TEST(ScreenRoutines, ClearBlanksEverythingAndHomes) {
    Rig rig;
    ScreenModel s;
    s.feed(E + "[7m");
    // Eleven characters from column 70 fill columns 70 to 80 exactly. The last leaves a wrap
    // pending, so even row 25 does not scroll yet. These bytes go straight to the model, not
    // through the console.
    for (int r : {1, 12, 25}) s.feed(E + "[" + std::to_string(r) + ";70HXXXXXXXXXXX");
    // The model is on row 25 by now, so the CR LF that CLEAR sends first scrolls it once. ESC [ 2
    // J then blanks what moved up along with the rest.
    CLEAR(rig.units);
    // The & record moves nothing before its text, so the word lands wherever CLEAR left the
    // cursor. Finding it at 1,1 proves the homing.
    rig.units.write(0, "('&here')");
    s.feed(rig.take());
    EXPECT_TRUE(s.unknown().empty());
    for (int r = 1; r <= ScreenModel::kRows; ++r) {
        SCOPED_TRACE(r);
        // On row 1 the word takes columns 1 to 4, so blanks are expected from column 5; the other
        // rows must be blank from column 1.
        EXPECT_TRUE(s.blank_from(r, r == 1 ? 5 : 1));
    }
    EXPECT_EQ(s.text(1, 1, 4), "here");
    EXPECT_EQ(s.row(), 1);
    EXPECT_EQ(s.col(), 5);
}

// The frame is drawn the same whatever the coordinates: they are not used.
TEST(ScreenRoutines, FrameOnTheScreen) {
    const int coords[][4] = {{0, 0, 0, 0}, {5, 5, 10, 10}, {25, 80, 1, 1}};
    for (const auto& k : coords) {
        SCOPED_TRACE(testing::Message() << k[0] << "," << k[1] << "," << k[2] << "," << k[3]);
        Rig rig;
        BOX(rig.units, 2, k[0], k[1], k[2], k[3]);
        ScreenModel s;
        s.feed(rig.take());
        EXPECT_TRUE(s.unknown().empty());
        // A frame that ran over the end of the bottom row would push the top line off the screen
        // and show up here as a scroll.
        EXPECT_EQ(s.scrolls(), 0);
        EXPECT_EQ(s.attr(), kNormal);
        for (int r = 1; r <= ScreenModel::kRows; ++r) {
            for (int c = 1; c <= ScreenModel::kCols; ++c) {
                const Cell& cell = s.at(r, c);
                const bool top = r == 1, bottom = r == ScreenModel::kRows;
                // The right side stands in column 79, not 80. A character in column 80 would leave
                // a wrap pending, and the next one would start a new row.
                const bool left = c == 1, right = c == 79;
                std::string want;
                // An empty want stands for a cell that must not be touched at all. Testing written
                // instead of comparing with a blank also catches a routine that paints spaces
                // inside the frame.
                if (c == 80 || (!top && !bottom && !left && !right))
                    want = "";
                else if (top)
                    want = left ? "╔" : right ? "╗" : "═";
                else if (bottom)
                    want = left ? "╚" : right ? "╝" : "═";
                else
                    want = "║";
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                if (want.empty()) {
                    ASSERT_FALSE(cell.written);
                } else {
                    // ASSERT rather than EXPECT ends the test at the first wrong cell; a shifted
                    // frame could otherwise report a large part of the 2000 cells.
                    ASSERT_EQ(cell.ch, want);
                    ASSERT_EQ(cell.attr, kBold);
                }
            }
        }
    }
}

TEST(ScreenRoutines, FrameInRawCodePage437) {
    Rig rig("", Charset::Cp437);
    BOX(rig.units, 2, 0, 0, 0, 0);
    // Indexed through unsigned char below, since a plain char may be signed and a frame byte such
    // as 205 would then give a negative index.
    int count[256] = {};
    for (char c : rig.take()) ++count[static_cast<unsigned char>(c)];
    // The counts follow from a frame 79 columns by 25 rows: 79 less two corners is 77 for each
    // horizontal edge, and 25 less two corner rows is 23 for each side. The 46 backspaces match
    // the 46 side pieces.
    const struct {
        int byte;
        int count;
    } want[] = {
        {205, 2 * 77}, {186, 2 * 23}, {201, 1}, {187, 1}, {188, 1}, {200, 1}, {8, 2 * 23},
    };
    // Starts as the total of all bytes from 128 up. The loop takes off the expected count of each
    // frame byte, and what is left over must be 0. Backspace is below 128 and so is not part of
    // the sum.
    int high = 0;
    for (int b = 128; b < 256; ++b) high += count[b];
    for (const auto& w : want) {
        SCOPED_TRACE(w.byte);
        EXPECT_EQ(count[w.byte], w.count);
        if (w.byte >= 128) high -= w.count;
    }
    EXPECT_EQ(high, 0) << "bytes other than the frame's in the upper half";
}

TEST(CarriageControl, FirstCharacterDecides) {
    // From 2 to 9 a digit n gives a CR and n + 1 line feeds, so 5 gives six. 0 gives two line
    // feeds and 1 gives one followed by a form feed. A letter or a minus acts like a blank, yet is
    // still removed from the text. An empty record has no control character and moves down one
    // line.
    const struct {
        const char* id;
        std::string record;
        std::string shown;
    } cases[] = {
        {"ampersand", "&text", "text"},
        {"ampersand alone", "&", ""},
        {"blank", " text", "\r\ntext"},
        {"zero", "0text", "\r\n\ntext"},
        {"one", "1text", "\r\n\ftext"},
        {"plus", "+text", "\rtext"},
        {"two", "2text", "\r\n\n\ntext"},
        {"five", "5x", "\r" + std::string(6, '\n') + "x"},
        {"nine", "9x", "\r" + std::string(10, '\n') + "x"},
        {"letter", "Atext", "\r\ntext"},
        {"minus", "-text", "\r\ntext"},
        {"empty record", "", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The rule is checked on the bare function first, so a failure below with this line
        // passing points at the units and not at the rule.
        EXPECT_EQ(zef::fortio::carriage(c.record), c.shown);
        // Both console units apply it to every record they are given.
        for (int unit : {0, 5}) {
            SCOPED_TRACE(unit);
            Rig rig;
            rig.units.write(unit, "(A)", c.record);
            EXPECT_EQ(rig.take(), c.shown);
        }
    }
}

TEST(CarriageControl, EveryRecordOfAFormat) {
    Rig rig;
    // The two slashes end two empty records, each worth one CR LF, and the blank that leads the
    // text gives the third.
    rig.units.write(5, "(/,/,' Press ENTER to Continue...')");
    EXPECT_EQ(rig.take(), "\r\n\r\n\r\nPress ENTER to Continue...");
    // No record sends a line end after its text, only movement before it. That is why A follows
    // the previous prompt directly, +B goes back to column 1 of the same row, and 0C drops two
    // rows.
    rig.units.write(0, "('&A',/,'+B',/,'0C')");
    EXPECT_EQ(rig.take(), "A\rB\r\n\nC");
}

TEST(CarriageControl, DiskRecordsKeepTheirFirstCharacter) {
    const zef::testing::TempFolder dir("carriage");
    {
        Rig rig;
        ASSERT_EQ(rig.units.open(2, (dir / "report.txt").string(), zef::fortio::Status::Replace),
                  0);
        rig.units.write(2, "('1PAGE',/,'&NEXT',/,' PLAIN')");
        // Closed before the file is read back below, so that the records are in it by then.
        rig.units.close(2);
        // Records for unit 2 must not leak to the terminal.
        EXPECT_EQ(rig.take(), "");
    }
    EXPECT_EQ(dir.read("report.txt"), "1PAGE\n&NEXT\n PLAIN\n");
}

TEST(CarriageControl, WhereARecordLands) {
    // Rows are worked out from the line feeds. A 3 at row 10 gives four of them and ends on row
    // 14, column 1. A blank at row 25 has no row below, so the screen scrolls once and the text
    // stays on row 25. The & at 25,77 fills columns 77 to 79 and so stops short of the wrap.
    const struct {
        const char* id;
        int row, col;
        const char* fmt;
        int text_row, text_col, scrolls;
    } cases[] = {
        {"& at 24,38", 24, 38, "('&ABC')", 24, 38, 0},
        {"& at 1,1", 1, 1, "('&ABC')", 1, 1, 0},
        {"& at 25,77", 25, 77, "('&ABC')", 25, 77, 0},
        {"blank at 24,38", 24, 38, "(' ABC')", 25, 1, 0},
        {"blank at 25,38", 25, 38, "(' ABC')", 25, 1, 1},
        {"zero at 10,5", 10, 5, "('0ABC')", 12, 1, 0},
        {"plus at 10,5", 10, 5, "('+ABC')", 10, 1, 0},
        {"three at 10,5", 10, 5, "('3ABC')", 14, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Rig rig;
        CURSOR(rig.units, c.row, c.col);
        // The format comes from the table and not from a literal at the call, hence the runtime
        // wrapper.
        rig.units.write(0, zef::fortio::FormatText::runtime(c.fmt));
        ScreenModel s;
        s.feed(rig.take());
        EXPECT_TRUE(s.unknown().empty());
        EXPECT_EQ(s.scrolls(), c.scrolls);
        EXPECT_EQ(s.text(c.text_row, c.text_col, 3), "ABC");
        EXPECT_EQ(s.row(), c.text_row);
        // Holds only while the text ends before column 80, where the model's cursor would stay
        // put; keep that in mind when adding rows.
        EXPECT_EQ(s.col(), c.text_col + 3);
    }
}

TEST(Parse, Fields) {
    // Blanks are dropped before anything is measured, so "a b c d e f" is six letters and one too
    // many. The count is commas plus one, except 0 for a blank line. A sixth field or a sixth
    // character sets the error to 1 and ends the scan: "AB,CDEFGH,IJ" stops with count 2 and the
    // field cut to CDEFG. Text past column 80 is ignored.
    const struct {
        const char* id;
        std::string line;
        int count, error;
        Fields fields;
    } cases[] = {
        {"three with blanks", "1, 2 ,3", 3, 0, {"1", "2", "3"}},
        {"blank inside a field", "1 2", 1, 0, {"12"}},
        {"blank line", "", 0, 0, {}},
        {"leading blanks", "      7", 1, 0, {"7"}},
        {"five characters", "12345", 1, 0, {"12345"}},
        {"five fields", "1,2,3,4,5", 5, 0, {"1", "2", "3", "4", "5"}},
        {"full table",
         "ABCDE,FGHIJ,KLMNO,PQRST,UVWXY",
         5,
         0,
         {"ABCDE", "FGHIJ", "KLMNO", "PQRST", "UVWXY"}},
        {"empty middle field", "1,,3", 3, 0, {"1", "", "3"}},
        {"comma alone", ",", 2, 0, {}},
        {"comma after blanks", "   ,", 2, 0, {}},
        {"four commas", ",,,,", 5, 0, {}},
        {"six fields", "A,B,C,D,E,F", 6, 1, {"A", "B", "C", "D", "E"}},
        {"five commas", ",,,,,", 6, 1, {}},
        {"six letters", "ABCDEF", 1, 1, {"ABCDE"}},
        {"six letters with blanks", "a b c d e f", 1, 1, {"abcde"}},
        {"long second field", "AB,CDEFGH,IJ", 2, 1, {"AB", "CDEFG"}},
        {"column 80", std::string(79, ' ') + "5", 1, 0, {"5"}},
        {"past column 80", std::string(80, ' ') + "5", 0, 0, {}},
        {"comma past column 80", "1" + std::string(79, ' ') + ",2", 1, 0, {"1"}},
    };
    for (const auto& c : cases) {
        // An answer arrives padded to 80 columns; the splitter must not
        // depend on it.
        std::string padded = c.line;
        // Only ever lengthens the line; resizing the longer cases would cut off the very text past
        // column 80 that they are about.
        if (padded.size() < 80) padded.resize(80, ' ');
        for (const std::string& line : {c.line, padded}) {
            SCOPED_TRACE(testing::Message() << c.id << (line.size() == 80 ? " (padded)" : ""));
            Fields fields;
            // Seven X's are both stale and too long, so a field that PARSE leaves alone cannot
            // pass. The -7 values below do the same for the count and the error.
            fields.fill("XXXXXXX");
            int count = -7, error = -7;
            PARSE(line, fields, count, error);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(error, c.error);
            for (std::size_t k = 0; k < fields.size(); ++k) {
                std::string want = c.fields[k];
                // Fields come back exactly five wide. One left out of the table is an empty string
                // here and becomes five blanks, so unused fields must be blanked as well, after an
                // error too.
                want.resize(5, ' ');
                EXPECT_EQ(fields[k], want) << "field " << k + 1;
            }
        }
    }
}

TEST(CodePage437, ToUtf8) {
    const struct {
        int byte;
        const char* utf8;
    } cases[] = {
        {201, "╔"}, {187, "╗"}, {188, "╝"}, {200, "╚"}, {205, "═"}, {186, "║"},      {196, "─"},
        {179, "│"}, {218, "┌"}, {217, "┘"}, {176, "░"}, {219, "█"}, {128, "Ç"},      {225, "ß"},
        {230, "µ"}, {248, "°"}, {241, "±"}, {253, "²"}, {254, "■"}, {255, "\u00A0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
    }
    // Built byte by byte so that NUL is included; a literal would end there. The lower half,
    // controls among it, must pass unchanged.
    std::string ascii;
    for (int b = 0; b < 128; ++b) ascii += static_cast<char>(b);
    EXPECT_EQ(cp437_to_utf8(ascii), ascii);
    // A mixed string: escape sequence and backspace survive while the frame bytes between them are
    // translated.
    EXPECT_EQ(cp437_to_utf8("\x1b[1m\xC9\xCD\xBB\b"), "\x1b[1m╔═╗\b");
}

// The whole upper half against the C library's own table.
TEST(CodePage437, AgreesWithIconv) {
    iconv_t cd = iconv_open("UTF-8", "IBM437");
    // Not every C library carries this converter, so its absence skips the test instead of failing
    // it.
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter in the C library";
    for (int b = 128; b < 256; ++b) {
        SCOPED_TRACE(b);
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        // iconv moves both pointers and lowers both counts, so they are set up afresh for each
        // byte. Afterwards op marks the end of the output, and out up to op is the translated
        // character.
        char* ip = in;
        char* op = out;
        std::size_t il = 1, ol = sizeof out;
        ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1));
        EXPECT_EQ(cp437_to_utf8(std::string(1, in[0])), std::string(out, op));
    }
    iconv_close(cd);
}

TEST(CodePage437, CharsetOfTheConsole) {
    const struct {
        Charset cs;
        const char* shown;
    } cases[] = {
        {Charset::Utf8, "\x1b[01;01H╔═╗║\b"},
        {Charset::Cp437, "\x1b[01;01H\xC9\xCD\xBB\xBA\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cs == Charset::Utf8 ? "utf-8" : "cp437");
        Rig rig("", c.cs);
        CURSOR(rig.units, 1, 1);
        // The bytes given are the same for both consoles; the charset decides only how those from
        // 128 up leave. The cursor sequence and the backspace are alike in both.
        rig.units.write(0, "('&',5A1)", '\xC9', '\xCD', '\xBB', '\xBA', '\b');
        EXPECT_EQ(rig.take(), c.shown);
    }
}

TEST(CodePage437, CharsetFromTheEnvironment) {
    const char* saved = std::getenv("ZEF_CHARSET");
    // Copied at once, because the setenv and unsetenv calls below may invalidate the pointer that
    // getenv returned.
    const std::optional<std::string> keep =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    // Letter case does not matter but the whole word must match: cp4370 falls back to UTF-8, as do
    // an empty and a missing value.
    const struct {
        const char* value;  // null: not set
        Charset cs;
    } cases[] = {
        {nullptr, Charset::Utf8},  {"", Charset::Utf8},       {"utf8", Charset::Utf8},
        {"cp437", Charset::Cp437}, {"CP437", Charset::Cp437}, {"cp4370", Charset::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("ZEF_CHARSET", c.value, 1);
        else
            unsetenv("ZEF_CHARSET");
        EXPECT_EQ(charset_from_environment(), c.cs);
    }
    // The environment belongs to the whole process, so tests that run later need the old value
    // back, including the case of no value.
    if (keep)
        setenv("ZEF_CHARSET", keep->c_str(), 1);
    else
        unsetenv("ZEF_CHARSET");
}

TEST(Answers, LinesUpToTheEndOfInput) {
    using Lines = std::vector<std::string>;
    // A line end closes a line and does not open another, so "\n\n" is two empty lines and not
    // three. A last line without one still counts, and the CR of a CR LF is dropped.
    const struct {
        const char* id;
        std::string typed;
        Lines lines;
    } cases[] = {
        {"nothing", "", {}},
        {"one line", "abc\n", {"abc"}},
        {"no final line end", "abc", {"abc"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"RETURN alone", "\n\n", {"", ""}},
        {"blank then text", "\nx", {"", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Rig rig(c.typed);
        // An empty answer is a string of no characters, while the end of input is no value at all.
        // The loop therefore runs past blank lines and stops only at the end.
        Lines got;
        while (auto line = rig.con.get_line()) got.push_back(*line);
        EXPECT_EQ(got, c.lines);
        // The end stays the end.
        EXPECT_FALSE(rig.con.get_line().has_value());
        EXPECT_FALSE(rig.con.get_line().has_value());
    }
}

namespace {

// A terminal that shows output only when it is flushed, and notes what it
// showed whenever the program starts waiting for a line.
class HeldOutput : public std::streambuf {
public:
    // With a put area in place, characters gather in buf_ and reach shown only through sync or
    // overflow.
    HeldOutput() { setp(buf_, buf_ + sizeof buf_); }
    std::string shown;

protected:
    // Reached when the stream is flushed. It moves what has gathered to shown and makes the whole
    // buffer free again.
    int sync() override {
        shown.append(pbase(), pptr());
        setp(buf_, buf_ + sizeof buf_);
        return 0;
    }
    // Called when the 256 bytes are full: it empties them, then stores the character that did not
    // fit. A long output would thus be shown without a flush, so keep prompts tested here shorter
    // than the buffer.
    int_type overflow(int_type c) override {
        sync();
        if (c != traits_type::eof()) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // Stays distinct from eof even when c is eof, since returning eof would report a failure
        // to the stream.
        return traits_type::not_eof(c);
    }

private:
    char buf_[256];
};

class NotingInput : public std::streambuf {
public:
    // Only a reference to the output is kept, so the HeldOutput must outlive this object. The line
    // must not be empty, as underflow hands out its first character.
    NotingInput(const HeldOutput& out, std::string line) : out_(out), line_(std::move(line)) {}
    std::vector<std::string> seen;

protected:
    // The stream calls this when it has no characters left, which on the first read is before the
    // program gets any. Noting the output at that moment captures what a user would see while the
    // program waits.
    int_type underflow() override {
        seen.push_back(out_.shown);
        if (given_) return traits_type::eof();
        given_ = true;
        // The whole line becomes the get area at once, so the next call comes only after it is
        // used up, and that one reports the end.
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(line_[0]);
    }

private:
    const HeldOutput& out_;
    std::string line_;
    bool given_ = false;
};

}  // namespace

TEST(Answers, PromptIsShownBeforeTheRead) {
    HeldOutput held;
    NotingInput typed(held, "7\n");
    std::ostream out(&held);
    std::istream in(&typed);
    Console con(in, out);
    Units units(con);
    CURSOR(units, 5, 5);
    units.write(0, "('&Enter search mask: ')");
    std::string answer;
    ASSERT_TRUE(units.read(0, "(A50)", answer).ok());
    ASSERT_FALSE(typed.seen.empty());
    // The first note is the one that counts. The cursor move and prompt are 27 bytes, far below
    // the buffer size, so they can only be here if the console flushed before reading.
    EXPECT_EQ(typed.seen.front(), "\x1b[05;05HEnter search mask: ");
}

TEST(Answers, PaddedOrCutToTheWidth) {
    // Short answers are filled with blanks to the width of the format and long ones lose their
    // tail. The CR is gone before padding, so "AB\r\n" gives AB and 78 blanks.
    const struct {
        const char* id;
        std::string typed;
        const char* fmt;
        std::string answer;
    } cases[] = {
        {"short A80", "3\n", "(A80)", "3" + std::string(79, ' ')},
        {"RETURN A80", "\n", "(A80)", std::string(80, ' ')},
        {"CR LF A80", "AB\r\n", "(A80)", "AB" + std::string(78, ' ')},
        {"long A1", "abc\n", "(A1)", "a"},
        {"long A50", std::string(60, 'm') + "\n", "(A50)", std::string(50, 'm')},
        {"exact A50", std::string(50, 'n') + "\n", "(A50)", std::string(50, 'n')},
    };
    for (const auto& c : cases) {
        for (int unit : {0, 5}) {
            SCOPED_TRACE(testing::Message() << c.id << " on unit " << unit);
            Rig rig(c.typed);
            std::string answer;
            ASSERT_TRUE(rig.units.read(unit, zef::fortio::FormatText::runtime(c.fmt), answer).ok());
            EXPECT_EQ(answer, c.answer);
        }
    }
}

// Numbers are read from answers with blanks ignored, a blank field being 0.
TEST(Answers, NumbersFromFields) {
    // The width is applied first: "3x" under I1 looks at the 3 alone, and " 3" looks at the blank
    // alone and gives 0. Under I3 "1 2" closes up to 12.
    const struct {
        const char* text;
        const char* fmt;
        bool ok;
        int value;
    } cases[] = {
        {"3x", "(I1)", true, 3},  {" 3", "(I1)", true, 0}, {"1 2", "(I3)", true, 12},
        {"   ", "(I3)", true, 0}, {"A", "(I1)", false, 0}, {"-4", "(I2)", true, -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << c.fmt);
        // A value no row expects, so a read that reports success without storing anything is
        // noticed.
        std::int32_t v = -99;
        const auto st =
            zef::fortio::read_string(c.text, zef::fortio::FormatText::runtime(c.fmt), v);
        EXPECT_EQ(st.ok(), c.ok);
        if (c.ok) EXPECT_EQ(v, c.value);
    }
}
