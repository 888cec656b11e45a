// The main program: the title and limits screen, the selection menu and its
// answers, whole sessions from start to quit, and the directory listing of
// entry 7.  Sessions run on string streams; the screen the user would see
// each time the program waits for a line is rebuilt from the bytes written
// so far, with the typed line echoed as a terminal echoes it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>

#include "console/screen_model.h"
#include "main/direct.h"
#include "main/zefmain.h"
#include "support/temp_folder.h"

using namespace zef::main;
using zef::test::kBold;
using zef::test::kNormal;
using zef::test::kReverse;
using zef::test::ScreenModel;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// A scripted user at a terminal.
class Session {
public:
    // One snapshot is stored for each call of Input::underflow, so the index in reads is the
    // number of the wait: in a full session 0 is the title screen and 1 the first menu.
    struct Read {
        ScreenModel screen;           // the screen while the program waits
        std::size_t offset = 0;       // bytes written before the wait
        // The index is the unit number itself, which is why there are 11 entries for units 0 to
        // 10.
        std::array<bool, 11> open{};  // units 0..10 open at that moment
    };

    explicit Session(Lines typed) : input_(*this, std::move(typed)) {}

    // The last settle feeds what the program wrote after its final wait; without it screen would
    // still show the state at that wait, and the checks of the cleared screen at the end would
    // fail.
    int run() {
        status = MAIN(z);
        settle();
        return status;
    }

    std::string output() const { return out_.str(); }
    std::string errors() const { return err_.str(); }
    // The records written between two waits, split at the line ends.
    Lines records_between(std::size_t from, std::size_t to) const {
        // The offsets count program output only, since the echo of a typed line never enters out_.
        // The answer given at wait from is therefore not part of the records. A wait that did not
        // happen makes at() throw.
        const std::string s =
            output().substr(reads.at(from).offset, reads.at(to).offset - reads.at(from).offset);
        Lines lines;
        std::size_t b = 0;
        // Searching goes on two bytes past each line end, so "a\r\n\r\nb" gives "a", "" and "b";
        // empty records are kept.
        for (std::size_t e; (e = s.find("\r\n", b)) != std::string::npos; b = e + 2)
            lines.push_back(s.substr(b, e - b));
        // The text after the last line end, such as a prompt still waiting for its answer, is a
        // record too, so the result has at least one entry.
        lines.push_back(s.substr(b));
        return lines;
    }

    std::vector<Read> reads;
    ScreenModel screen;  // the screen now
    int status = -1;

private:
    // Stands in for the keyboard. It hands out one typed line per refill, which is what makes a
    // refill the same thing as the program waiting for the user.
    class Input : public std::streambuf {
    public:
        Input(Session& s, Lines typed) : s_(s), typed_(std::move(typed)) {}

    protected:
        // The stream calls this only when the current line is used up. A reader that leaves part
        // of a line behind gets the rest at its next read without a new wait being recorded.
        int_type underflow() override {
            if (next_ >= typed_.size()) {
                // End of input is recorded as a wait as well, with nothing to echo. A session
                // typed as {"", "0"} thus has three waits: title, menu, and the menu again at the
                // end of input.
                s_.waiting(nullptr);
                return traits_type::eof();
            }
            s_.waiting(&typed_[next_]);
            // The added newline keeps the buffer from being empty: RETURN alone is the single byte
            // "\n", so buf_[0] below exists for an empty answer too.
            buf_ = typed_[next_++] + "\n";
            // The stream reads straight from buf_, so the string has to be a member and may change
            // only at the next refill.
            setg(buf_.data(), buf_.data(), buf_.data() + buf_.size());
            // to_int_type keeps a character with its high bit set from being taken for eof.
            return traits_type::to_int_type(buf_[0]);
        }

    private:
        Session& s_;
        Lines typed_;
        std::size_t next_ = 0;
        std::string buf_;
    };

    // Feeds the model only the bytes written since the last call. fed_ marks how far it got;
    // feeding a byte twice would repeat cursor moves and text on the screen.
    void settle() {
        const std::string s = out_.str();
        screen.feed(std::string_view(s).substr(fed_));
        fed_ = s.size();
    }
    // The order matters: settle brings the screen and fed_ up to date, then the snapshot is taken,
    // and the echo comes last. The snapshot therefore lacks the answer being typed, while later
    // ones show it unless the program erased it.
    void waiting(const std::string* line) {
        settle();
        Read r{screen, fed_, {}};
        for (int k = 0; k <= 10; ++k) r.open[static_cast<std::size_t>(k)] = z.units.is_open(k);
        reads.push_back(r);
        // The echo goes to the model alone and not to out_, so it moves the cursor as a terminal
        // would without shifting the offsets.
        if (line != nullptr) screen.feed(*line + "\r\n");
    }

    std::ostringstream out_;
    std::ostringstream err_;
    Input input_;
    std::istream in_{&input_};
    std::size_t fed_ = 0;

public:
    // Declared last because members are built in the order of declaration: the streams, and the
    // Input behind in_, have to exist before z is given references to them.
    zef::Zef z{in_, out_, err_};
};

struct Text {
    int row, col;
    std::string text;
    int attr;
};

// Lengths are taken in bytes and used as columns, so the texts have to be ASCII; the box
// characters of the frame are checked in expect_frame instead.
void expect_texts(const ScreenModel& s, const std::vector<Text>& texts) {
    for (const Text& t : texts) {
        SCOPED_TRACE(testing::Message()
                     << "row " << t.row << " column " << t.col << ": " << t.text);
        EXPECT_EQ(s.text(t.row, t.col, static_cast<int>(t.text.size())), t.text);
        for (int k = 0; k < static_cast<int>(t.text.size()); ++k) {
            // A blank in an expected text must have been written by the program; a cell that
            // merely looks blank because nothing touched it does not pass.
            EXPECT_TRUE(s.at(t.row, t.col + k).written) << "at +" << k;
            EXPECT_EQ(s.at(t.row, t.col + k).attr, t.attr) << "at +" << k;
        }
    }
}

// The frame spans columns 1 to 79 and rows 1 to 25. Column 80 has to stay untouched, since a
// character in the last column of a terminal can make the line wrap.
void expect_frame(const ScreenModel& s) {
    EXPECT_EQ(s.text(1, 1, 3), "╔══");
    EXPECT_EQ(s.text(1, 77, 3), "══╗");
    EXPECT_EQ(s.text(25, 1, 3), "╚══");
    EXPECT_EQ(s.text(25, 77, 3), "══╝");
    for (int r = 2; r <= 24; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(s.at(r, 1).ch, "║");
        EXPECT_EQ(s.at(r, 79).ch, "║");
    }
    for (int r = 1; r <= 25; ++r) EXPECT_FALSE(s.at(r, 80).written) << "row " << r;
}

// The bar on row 5 is 30 + 10 + 34 = 74 columns wide, from column 3 to 76. Several tests compare
// whole menus with this table, also after an error message or a directory listing.
const std::vector<Text> kMenuTexts = {
    {3, 33, " Z E F - 1 ", kBold},
    // The bar's 7 comes on top of the 1 still in force from the title.
    {5, 3, std::string(30, ' ') + "SELECTIONS" + std::string(34, ' '), kBold | kReverse},
    {8, 18, "1.)  Steady State Analyzer", kBold},
    {10, 18, "2.)  Transient Analyzer", kBold},
    {12, 18, "3.)  Circuit Board Model Builder ", kBold},
    {14, 18, "4.)  Steady State Parametric Report Tabulator", kBold},
    {16, 18, "5.)  Transient Plot File Report Tabulator", kBold},
    {18, 18, "6.)  Plot File Translator (for IMPORT to spreadsheets)", kBold},
    {20, 18, "7.)  DOS directory command", kBold},
    {22, 18, "8.)  Quit (Or Press RETURN)", kBold},
    {24, 18, "Enter 1 - 8 : ", kBold},
};

}  // namespace

TEST(Limits, TitleScreen) {
    // The first RETURN leaves the title screen, the second one quits from the menu.
    Session s({"", ""});
    ASSERT_EQ(s.run(), 0);
    ASSERT_GE(s.reads.size(), 1u);
    const ScreenModel& t = s.reads[0].screen;
    EXPECT_TRUE(t.unknown().empty());
    EXPECT_EQ(t.scrolls(), 0);
    expect_frame(t);
    expect_texts(t, {
                        {3, 36, " Z E F - I ", kReverse},
                        {5, 20, " ZEFIRAX I  v1.40", kReverse},
                        {10, 27, "<<<<< PROGRAM LIMITS >>>>>", kBold},
                        {12, 27, "Nodes                = 150", kBold},
                        {13, 27, "Heaters              =  25", kBold},
                        {14, 27, "Radiation Conductors = 900", kBold},
                        {15, 27, "Linear Conductors    = 900", kBold},
                        {16, 27, "Flow Conductors      =  25", kBold},
                        {17, 27, "Variable Conductors  =  50", kBold},
                        {18, 27, "Property Arrays      =  25", kBold},
                        {19, 27, "Flux Tables          = 150", kBold},
                        {20, 27, "Electrical Powers    = 100", kBold},
                        {23, 5, "Press RETURN to continue:", kBold},
                    });
    EXPECT_EQ(t.at(1, 1).attr, kBold);
    // Inside the frame nothing else is written.
    const int used[][3] = {{3, 36, 11},  {5, 20, 17},  {10, 27, 26},
                           {12, 27, 26}, {20, 27, 26}, {23, 5, 25}};
    // Each entry is row, first column and width. Row 23 has text in columns 5 to 29, so columns 2
    // to 4 and 30 to 78 must be unwritten there.
    for (const auto& u : used) {
        SCOPED_TRACE(u[0]);
        for (int c = 2; c <= 78; ++c)
            if (c < u[1] || c >= u[1] + u[2]) EXPECT_FALSE(t.at(u[0], c).written) << "column " << c;
    }
    for (int r : {2, 4, 6, 9, 11, 21, 22, 24})
        EXPECT_EQ(t.text(r, 2, 77), std::string(77, ' ')) << "row " << r;
    EXPECT_EQ(t.row(), 23);
    // The prompt of 25 characters starts in column 5, which leaves the cursor in column 5 + 25 =
    // 30.
    EXPECT_EQ(t.col(), 30);
}

TEST(Limits, VersionInF42) {
    const struct {
        // The value is shown with two decimals and a leading zero below one. The float nearest to
        // 2.345 lies slightly above it, so it rounds up to 2.35.
        float version;
        const char* shown;
    } cases[] = {
        {1.4f, " ZEFIRAX I  v1.40"}, {0.5f, " ZEFIRAX I  v0.50"}, {2.345f, " ZEFIRAX I  v2.35"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        Session s({""});
        LIMITS(s.z, c.version);
        EXPECT_EQ(s.reads.at(0).screen.text(5, 20, 17), c.shown);
    }
}

// The screen shows the limits in force; the large ones widen the field of
// every value beyond it.
TEST(Limits, LargeLimitsInForce) {
    Session s({""});
    zef::model::set_limits(s.z.m, zef::model::kLargeLimits);
    LIMITS(s.z, 1.4f);
    const ScreenModel& t = s.reads.at(0).screen;
    // The widest value, 200000, needs six columns, so 1000 is padded to six as well. With the
    // default limits the field is three wide and 25 gets one blank.
    expect_texts(t, {
                        {12, 27, "Nodes                =  20000", kBold},
                        {13, 27, "Heaters              =   5000", kBold},
                        {14, 27, "Radiation Conductors = 200000", kBold},
                        {15, 27, "Linear Conductors    = 200000", kBold},
                        {16, 27, "Flow Conductors      =   5000", kBold},
                        {17, 27, "Variable Conductors  =   5000", kBold},
                        {18, 27, "Property Arrays      =   1000", kBold},
                        {19, 27, "Flux Tables          =  20000", kBold},
                        {20, 27, "Electrical Powers    =  10000", kBold},
                    });
}

TEST(Menu, Screen) {
    Session s({"", ""});
    ASSERT_EQ(s.run(), 0);
    ASSERT_GE(s.reads.size(), 2u);
    const ScreenModel& m = s.reads[1].screen;
    EXPECT_TRUE(m.unknown().empty());
    EXPECT_EQ(m.scrolls(), 0);
    expect_frame(m);
    expect_texts(m, kMenuTexts);
    // Nothing of the title screen is left.
    EXPECT_TRUE(m.text(10, 27, 26).find("PROGRAM LIMITS") == std::string::npos);
    EXPECT_TRUE(m.text(23, 5, 25).find("Press RETURN") == std::string::npos);
    // The answer is typed at (24, 38), bold.
    EXPECT_EQ(m.row(), 24);
    // The prompt ends in column 31; the answer field starts apart from it, in column 38.
    EXPECT_EQ(m.col(), 38);
    EXPECT_EQ(m.attr(), kBold);
}

// One answer, or an illegal one followed by a valid 5.
TEST(Menu, Answers) {
    // The first character decides: "34" gives 3 and " 3" is illegal, though a wholly blank answer
    // means 8. A comma near the start makes the answer illegal, but one in position 8 is no longer
    // looked at.
    const struct {
        const char* id;
        std::string answer;
        int selection;  // 0: illegal
    } cases[] = {
        {"RETURN", "", 8},
        {"blanks", "     ", 8},
        {"1", "1", 1},
        {"2", "2", 2},
        {"3", "3", 3},
        {"3x", "3x", 3},
        {"34", "34", 3},
        {"7", "7", 7},
        {"8", "8", 8},
        {"3 and blanks", "3   ", 3},
        {"blank then 3", " 3", 0},
        {"1,2", "1,2", 0},
        {"3,", "3,", 0},
        {",", ",", 0},
        {"0", "0", 0},
        {"9", "9", 0},
        {"A", "A", 0},
        {"minus", "-1", 0},
        {"six characters", "123456", 1},
        {"long answer", "1abcdefghijkl", 1},
        {"six letters", "abcdef", 0},
        {"long answer with a late comma", "1234567,2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The 5 after an illegal answer lets MENU return a value of its own; without it the end of
        // input would end the loop with 8.
        Session s(c.selection != 0 ? Lines{c.answer} : Lines{c.answer, "5"});
        const int got = MENU(s.z, 0);
        EXPECT_EQ(got, c.selection != 0 ? c.selection : 5);
        // The number of waits shows whether the answer was taken at once. For RETURN the value
        // alone could not tell, because a rejected answer followed by the end of input gives 8
        // too.
        ASSERT_EQ(s.reads.size(), c.selection != 0 ? 1u : 2u);
        EXPECT_EQ(s.reads[0].screen.text(23, 23, 24), std::string(24, ' '));
        if (c.selection != 0) continue;
        // The message stays on row 23 while the field on row 24 is blanked
        // for the next try.
        const ScreenModel& again = s.reads[1].screen;
        EXPECT_TRUE(again.unknown().empty());
        EXPECT_EQ(again.scrolls(), 0);
        EXPECT_EQ(again.text(23, 23, 24), "ERROR --> ILLEGAL INPUT ");
        // The message fills columns 23 to 46; this and the next check cover the rest of the row
        // inside the frame, columns 2 to 22 and 47 to 78.
        EXPECT_EQ(again.text(23, 2, 21), std::string(21, ' '));
        EXPECT_EQ(again.text(23, 47, 32), std::string(32, ' '));
        EXPECT_EQ(again.text(24, 38, 41), std::string(41, ' '));
        EXPECT_EQ(again.text(24, 18, 14), "Enter 1 - 8 : ");
        EXPECT_EQ(again.row(), 24);
        EXPECT_EQ(again.col(), 38);
    }
}

TEST(Menu, MessageStaysThroughSeveralTries) {
    Session s({"9", "0", "x", "2"});
    EXPECT_EQ(MENU(s.z, 0), 2);
    ASSERT_EQ(s.reads.size(), 4u);
    // Starts at 1 because the screen at wait 0 was drawn before any answer was rejected.
    for (std::size_t k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.reads[k].screen.text(23, 23, 24), "ERROR --> ILLEGAL INPUT ");
        EXPECT_EQ(s.reads[k].screen.text(24, 38, 41), std::string(41, ' '));
        expect_texts(s.reads[k].screen, kMenuTexts);
    }
}

// The field is cleared over its 20 columns; a longer echoed answer beyond
// them stays on the screen.
TEST(Menu, AnswerFieldIsTwentyColumns) {
    // The 25 nines are echoed in columns 38 to 62. Blanking 20 columns clears 38 to 57 and leaves
    // five nines from column 58 on.
    Session s({std::string(25, '9'), "4"});
    EXPECT_EQ(MENU(s.z, 0), 4);
    ASSERT_EQ(s.reads.size(), 2u);
    EXPECT_EQ(s.reads[1].screen.text(24, 38, 20), std::string(20, ' '));
    EXPECT_EQ(s.reads[1].screen.text(24, 58, 5), "99999");
}

TEST(Menu, EndOfInputQuits) {
    Session s({});
    EXPECT_EQ(MENU(s.z, 0), 8);
}

TEST(Main, SessionsThatQuit) {
    const struct {
        const char* id;
        Lines typed;
        // One wait for the title and one for each time the menu asks. When the input already ends
        // at the title, no second wait is expected.
        std::size_t waits;
    } cases[] = {
        {"RETURN, RETURN", {"", ""}, 2},
        {"RETURN, 8", {"", "8"}, 2},
        {"text at the title, then 8", {"go", "8"}, 2},
        {"end of input at the title", {}, 1},
        {"end of input at the menu", {""}, 2},
        {"illegal answers, then RETURN", {"", "9", "1,2", ""}, 4},
        {"illegal answer, then end of input", {"", "0"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Session s(c.typed);
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.errors(), "");
        EXPECT_EQ(s.reads.size(), c.waits);
        // Quitting by RETURN, by 8 or by the end of input has to leave the same selection behind.
        EXPECT_EQ(s.z.m.ITYPE, 8);
        // Normal attribute, cleared screen, cursor home.
        const std::string out = s.output();
        const std::string tail = "\x1b[0m\r\n\x1b[2J\x1b[01;01H";
        // Has to stop the test on failure: with a shorter output the subtraction below would wrap
        // around and substr would throw.
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        for (int r = 1; r <= ScreenModel::kRows; ++r)
            EXPECT_TRUE(s.screen.blank_from(r, 1)) << "row " << r;
        EXPECT_EQ(s.screen.attr(), kNormal);
        EXPECT_TRUE(s.screen.unknown().empty());
    }
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { dir.enter(); }
    // The bytes themselves do not matter; the listing tests look at names and sizes.
    void file(const std::string& name, std::size_t size) { dir.put(name, std::string(size, 'z')); }
    // A set makes the comparison independent of the order in which the folder is read. Subfolders
    // are included by name, but their contents are not.
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir.path()))
            n.insert(e.path().filename().string());
        return n;
    }
    zef::testing::TempFolder dir{"main"};
};

// The units of the tools are closed before every menu; the program closes
// everything, the rest, when it ends.
TEST_F(FilesTest, UnitsClosedBeforeTheMenuAndAtTheEnd) {
    Session s({"", ""});
    // Opened before the run, so they stand for units left over from earlier work when the title
    // appears.
    for (int unit : {1, 2, 3, 4, 6, 7, 8, 9, 10})
        ASSERT_EQ(s.z.units.open(unit, "unit" + std::to_string(unit) + ".txt",
                                 zef::fortio::Status::Replace),
                  0);
    s.z.units.write(10, "('1kept')");
    s.z.units.write(2, "(' listing')");
    EXPECT_EQ(s.run(), 0);
    ASSERT_EQ(s.reads.size(), 2u);
    for (int unit : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(unit);
        EXPECT_TRUE(s.reads[0].open[static_cast<std::size_t>(unit)]) << "at the title";
        EXPECT_EQ(s.reads[1].open[static_cast<std::size_t>(unit)], unit == 10) << "at the menu";
        EXPECT_FALSE(s.z.units.is_open(unit)) << "at the end";
    }
    // The first character, 1 or blank, is stored as plain data and not acted on as carriage
    // control. The session still exists here, so the bytes reached the file through the run and
    // not through a destructor.
    EXPECT_EQ(dir.read("unit10.txt"), "1kept\n");
    EXPECT_EQ(dir.read("unit2.txt"), " listing\n");
}

// The folder D.INP matches *.INP on purpose, to tell what is listed from what is counted as a
// file. A.INP and B.INP add up to 10 + 1234 = 1244 bytes.
class DirectTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        file("A.INP", 10);
        file("B.INP", 1234);
        file("C.OUT", 5);
        file("README", 7);
        fs::create_directory(dir / "D.INP");
        before = names();
    }
    // A session that lists with the mask and quits; the records of the
    // listing.
    Lines listing(const std::string& mask) {
        // The five lines answer the title, the menu, the mask question, the pause after the
        // listing and the menu again. The listing is thus what is written between wait 2 and wait
        // 3.
        Session s({"", "7", mask, "", ""});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.errors(), "");
        // ASSERT macros return without a value and cannot be used in a function that returns one,
        // so the failure is added by hand and an empty listing returned.
        if (s.reads.size() != 5u) {
            ADD_FAILURE() << "waits: " << s.reads.size();
            return {};
        }
        return s.records_between(2, 3);
    }
    // The name has to end the record with a blank before it, so "A.INP" is not found in a record
    // ending in "BA.INP". The size test keeps the position from wrapping below zero.
    static bool lists(const Lines& l, const std::string& name) {
        for (const std::string& r : l)
            if (r.size() > name.size() &&
                r.compare(r.size() - name.size() - 1, std::string::npos, " " + name) == 0)
                return true;
        return false;
    }
    static bool has(const Lines& l, const std::string& text) {
        for (const std::string& r : l)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }
    std::set<std::string> before;
};

TEST_F(DirectTest, Screens) {
    Session s({"", "7", "*.INP", "", ""});
    EXPECT_EQ(s.run(), 0);
    ASSERT_EQ(s.reads.size(), 5u);
    const ScreenModel& ask = s.reads[2].screen;
    EXPECT_EQ(ask.text(5, 5, 19), "Enter search mask: ");
    EXPECT_EQ(ask.row(), 5);
    EXPECT_EQ(ask.col(), 24);
    // Row 5 is left out because it holds the question; the other rows tested show that nothing of
    // the menu is left.
    for (int r : {1, 2, 3, 4, 6, 24, 25}) EXPECT_TRUE(ask.blank_from(r, 1)) << "row " << r;

    // The listing starts on a cleared screen; the prompt follows two empty
    // rows below it.
    const ScreenModel& done = s.reads[3].screen;
    EXPECT_TRUE(done.unknown().empty());
    EXPECT_EQ(done.text(done.row(), 1, 26), "Press ENTER to Continue...");
    EXPECT_EQ(done.col(), 27);
    EXPECT_TRUE(done.blank_from(done.row() - 1, 1));
    EXPECT_TRUE(done.blank_from(done.row() - 2, 1));
    // The third row above the prompt must hold text, which makes the gap exactly two rows.
    EXPECT_FALSE(done.blank_from(done.row() - 3, 1));

    expect_texts(s.reads[4].screen, kMenuTexts);
}

TEST_F(DirectTest, Masks) {
    const struct {
        // "*.*" lists README although wildcard_match finds no dot in it, so the listing treats
        // this mask as all names, like an empty mask and ".". Folders are listed but not counted:
        // *.INP shows three names and counts 2 files.
        const char* mask;
        std::vector<std::string> listed;
        std::string count;  // "" for File Not Found
    } cases[] = {
        {"*.INP", {"A.INP", "B.INP", "D.INP"}, "2 File(s)"},
        {"*.inp", {"A.INP", "B.INP", "D.INP"}, "2 File(s)"},
        {"  *.INP", {"A.INP", "B.INP", "D.INP"}, "2 File(s)"},
        {"?.OUT", {"C.OUT"}, "1 File(s)"},
        {"b.inp", {"B.INP"}, "1 File(s)"},
        {"*.*", {"A.INP", "B.INP", "C.OUT", "D.INP", "README"}, "4 File(s)"},
        {"", {"A.INP", "B.INP", "C.OUT", "D.INP", "README"}, "4 File(s)"},
        {".", {"A.INP", "B.INP", "C.OUT", "D.INP", "README"}, "4 File(s)"},
        {"*.XYZ", {}, ""},
        {"NOSUCH", {}, ""},
        {"nofolder/*.INP", {}, ""},
    };
    const std::vector<std::string> all = {"A.INP", "B.INP", "C.OUT", "D.INP", "README"};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.mask << '"');
        const Lines l = listing(c.mask);
        // Goes through all names and not just the expected ones, so a name listed by mistake fails
        // as well.
        for (const std::string& n : all) {
            const bool want = std::find(c.listed.begin(), c.listed.end(), n) != c.listed.end();
            EXPECT_EQ(lists(l, n), want) << n;
        }
        if (c.count.empty()) {
            EXPECT_TRUE(has(l, "File Not Found"));
            EXPECT_FALSE(has(l, "File(s)"));
        } else {
            EXPECT_FALSE(has(l, "File Not Found"));
            bool counted = false;
            for (const std::string& r : l) {
                // The count has to be the first thing after the leading blanks, so "2 File(s)" is
                // not found in "12 File(s)". A record of blanks gives npos, which compare would
                // reject with an exception.
                const std::size_t b = r.find_first_not_of(' ');
                counted = counted ||
                          (b != std::string::npos && r.compare(b, c.count.size(), c.count) == 0);
            }
            EXPECT_TRUE(counted) << c.count;
        }
    }
}

TEST_F(DirectTest, SizesAndFolders) {
    const Lines l = listing("*.INP");
    auto line_of = [&](const std::string& name) {
        for (const std::string& r : l)
            if (r.size() > name.size() && r.substr(r.size() - name.size() - 1) == " " + name)
                return r;
        return std::string();
    };
    // The size or <DIR> is the last word but one of the record. A name that is not listed gives an
    // empty string, which fails the comparison.
    auto word_before_name = [&](const std::string& name) {
        std::istringstream words(line_of(name));
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        return w.size() >= 2 ? w[w.size() - 2] : std::string();
    };
    EXPECT_EQ(word_before_name("A.INP"), "10");
    EXPECT_EQ(word_before_name("B.INP"), "1,234");
    EXPECT_EQ(word_before_name("D.INP"), "<DIR>");
    EXPECT_TRUE(has(l, "1,244 bytes"));
    EXPECT_TRUE(has(l, "1 Dir(s)"));
}

// The mask is matched against names and nothing else: whatever it holds,
// no command runs and the folder is as it was.
TEST_F(DirectTest, MaskRunsNothing) {
    const char* masks[] = {
        "*.INP; touch x",  "*.INP;touch x",   "$(touch y)",
        "`touch z`",       "*.INP | touch w", "*.INP && touch v",
        "*.INP > out.txt", "; rm -f A.INP",   "*.INP & touch u",
    };
    for (const char* m : masks) {
        SCOPED_TRACE(m);
        // The listing itself is not looked at here, but the helper still checks that the session
        // ends normally after five waits.
        listing(m);
        // A command that ran would show up as a new file such as x or out.txt, or as A.INP
        // missing; the size check after it catches a file that was overwritten.
        EXPECT_EQ(names(), before);
        EXPECT_EQ(fs::file_size(dir / "A.INP"), 10u);
    }
}

// The command line is "DIR " and the answer, cut to 50 characters: only the
// first 46 characters of the mask count.
TEST_F(DirectTest, MaskCutAfter46Characters) {
    const std::string short_name(46, 'x');
    // 50 characters of which the first 46 are short_name, so the cut mask names the other file.
    const std::string long_name = short_name + "yyyy";
    file(short_name, 1);
    file(long_name, 2);
    // With 45 characters the star is the 46th and still counts, so both names match. After 46
    // characters it is the 47th and is cut off, which leaves the plain short name.
    const struct {
        const char* id;
        std::string mask;
        bool short_listed, long_listed;
    } cases[] = {
        {"50 characters", long_name, true, false},
        {"70 characters", short_name + std::string(24, 'y'), true, false},
        {"46 characters, wildcard last", std::string(45, 'x') + "*", true, true},
        {"47 characters, wildcard last", short_name + "*", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Lines l = listing(c.mask);
        EXPECT_EQ(lists(l, short_name), c.short_listed);
        EXPECT_EQ(lists(l, long_name), c.long_listed);
    }
}

TEST_F(DirectTest, EndOfInputAtTheMaskEndsTheProgram) {
    Session s({"", "7"});
    ASSERT_EQ(s.z.units.open(4, "open.txt", zef::fortio::Status::Replace), 0);
    // Only here does the end of input give a stop status and a message; at the title, the menu and
    // the pause after a listing the program ends with 0.
    EXPECT_EQ(s.run(), zef::fortio::kStopEndOfInput);
    EXPECT_NE(s.errors(), "");
    EXPECT_EQ(s.errors().back(), '\n');
    ASSERT_EQ(s.reads.size(), 3u);
    EXPECT_EQ(s.reads[2].screen.text(5, 5, 19), "Enter search mask: ");
    for (int unit = 1; unit <= 10; ++unit)
        if (unit != 5) EXPECT_FALSE(s.z.units.is_open(unit)) << unit;
    EXPECT_EQ(names(),
              (std::set<std::string>{"A.INP", "B.INP", "C.OUT", "D.INP", "README", "open.txt"}));
}

TEST_F(DirectTest, EndOfInputAtPressEnterReturnsToTheMenu) {
    Session s({"", "7", "*.INP"});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.errors(), "");
    // The fourth wait is the pause after the listing. The menu that follows meets the ended stream
    // without a further wait and quits.
    ASSERT_EQ(s.reads.size(), 4u);
    EXPECT_EQ(s.z.m.ITYPE, 8);
}

// Names are compared without regard to case; * stands for any run of
// characters, ? for exactly one.
TEST(WildcardMatch, Table) {
    // Some rows need the star to try again: in "aab" the pattern "*ab" fails at the first a and
    // fits from the second. The dot and the semicolon are ordinary characters, and "*?" needs at
    // least one character.
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.inp", true},
        {"*", "", true},
        {"**", "x", true},
        {"", "", true},
        {"", "a", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"??", "ab", true},
        {"A?C", "abc", true},
        {"A?C", "ac", false},
        {"DECK", "deck", true},
        {"deck", "DECK", true},
        {"DECK", "deck2", false},
        {"*.INP", "deck.inp", true},
        {"*.INP", "DECK.INP", true},
        {"*.INP", ".inp", true},
        {"*.INP", "deck.inpx", false},
        {"*.INP", "deck.out", false},
        {"*.INP", "inp", false},
        {"*.*", "a.b", true},
        {"*.*", "a.", true},
        {"*.*", "README", false},
        {"d*k.?np", "DECK.INP", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a", "banana", true},
        {"*ab", "aab", true},
        {"*ab*", "xxaxabyy", true},
        {"*.INP;", "A.INP", false},
        {"a?", "a", false},
        {"*?", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " : " << c.name);
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match);
    }
}
