// File units: open statuses, line ends, the DOS end-of-file byte, names
// found without regard to case, failed writes, and the console units.
#include "fortio/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.h"

using namespace zef::fortio;
using zef::testing::contents;
namespace fs = std::filesystem;

namespace {

class Screen : public Terminal {
public:
    std::string shown;
    std::vector<std::string> typed;
    std::size_t next = 0;
    void put(std::string_view b) override { shown += b; }
    std::optional<std::string> get_line() override {
        if (next >= typed.size()) return std::nullopt;
        return typed[next++];
    }
};

class UnitsTest : public ::testing::Test {
protected:
    // A file of the folder with the bytes given; its path.
    std::string file(const std::string& name, const std::string& bytes) {
        return dir.put(name, bytes).string();
    }

    zef::testing::TempFolder dir{"units"};
    Screen screen;
    Units units{screen};
};

}  // namespace

TEST_F(UnitsTest, OpenStatuses) {
    EXPECT_EQ(units.open(6, (dir / "missing.inp").string(), Status::Old), kNotFound);
    EXPECT_EQ(units.open(6, "", Status::Old), kNotFound);
    EXPECT_EQ(units.open(6, dir.path().string(), Status::Old), EISDIR);
    const std::string there = file("there.txt", "x\n");
    EXPECT_EQ(units.open(2, there, Status::New), EEXIST);
    EXPECT_EQ(units.open(2, (dir / "no/such/folder.out").string(), Status::Replace), kNotFound);
    // Trailing blanks of a name read from a fixed-length answer do not count.
    EXPECT_EQ(units.open(6, there + "      ", Status::Old), 0);
    EXPECT_TRUE(units.is_open(6));
    units.close(6);
    units.close(6);  // closing a closed unit is harmless
    EXPECT_FALSE(units.is_open(6));
}

TEST_F(UnitsTest, ReadingLineEndsAndEndOfFileByte) {
    const std::string p = file("deck.inp", "first\r\nsecond\n\nlast no newline\x1aignored\nmore\n");
    ASSERT_EQ(units.open(6, p, Status::Old), 0);
    std::string line;
    std::vector<std::string> got;
    while (units.read(6, "(A20)", line).ok())
        got.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second", "", "last no newline"}));
    // A read at the end stays at the end.
    EXPECT_TRUE(units.read(6, "(A20)", line).end());
}

// Records that cross the unit's buffer, and the longest record there is
// next to one a byte too long, wherever they fall in the file.
TEST_F(UnitsTest, RecordsAcrossTheUnitBuffer) {
    for (const std::size_t lead :
         {std::size_t{0}, kUnitBuffer - 3, kUnitBuffer - 2, kUnitBuffer - 1}) {
        SCOPED_TRACE(lead);
        const std::string longest(kMaxRecord, 'L');
        const std::string text = std::string(lead, 'a') + "\r\nshort\r\n" + longest + "\n" + "X" +
                                 longest + "\nnever read\n";
        const std::string p = file("long.inp", text);
        ASSERT_EQ(units.open(6, p, Status::Old), 0);
        std::string line;
        ASSERT_TRUE(
            units.read(6, FormatText::runtime("(A" + std::to_string(lead + 1) + ")"), line).ok());
        EXPECT_EQ(line, std::string(lead, 'a') + " ");
        ASSERT_TRUE(units.read(6, "(A6)", line).ok());
        EXPECT_EQ(line, "short ");
        ASSERT_TRUE(units.read(6, "(A65536)", line).ok());
        EXPECT_EQ(line, longest);
        const ReadStatus st = units.read(6, "(A1)", line);
        EXPECT_TRUE(st.error());
        EXPECT_TRUE(units.read(6, "(A1)", line).end());
        units.close(6);
    }
}

TEST_F(UnitsTest, FindsNamesWithoutRegardToCase) {
    file("CASE1.INP", "TITLE\n");
    ASSERT_EQ(units.open(6, (dir / "case1.inp").string(), Status::Old), 0);
    std::string line;
    ASSERT_TRUE(units.read(6, "(A5)", line).ok());
    EXPECT_EQ(line, "TITLE");
    // A file written gets exactly the name given: a name that matches
    // another file only without regard to case is a file of its own.
    for (const Status st : {Status::Unknown, Status::Replace, Status::New}) {
        ASSERT_EQ(units.open(2, (dir / "Case1.inp").string(), st), 0);
        units.write(2, "(' NEW')");
        units.close(2);
        EXPECT_EQ(dir.read("Case1.inp"), " NEW\n");
        EXPECT_EQ(dir.read("CASE1.INP"), "TITLE\n");
        fs::remove(dir / "Case1.inp");
    }
    units.close(6);
    EXPECT_EQ(write_whole_file((dir / "case1.INP").string(), "WHOLE\n"), 0);
    EXPECT_EQ(dir.read("case1.INP"), "WHOLE\n");
    EXPECT_EQ(dir.read("CASE1.INP"), "TITLE\n");
}

TEST_F(UnitsTest, RecordsAreStoredAsFormatted) {
    const fs::path p = dir / "run.out";
    ASSERT_EQ(units.open(2, p.string(), Status::Replace), 0);
    units.write(2, "(1X,78('*'),/,'     Release ',F5.2)", 1.4f);
    units.write(2, "('1PAGE')");
    units.close(2);
    EXPECT_EQ(contents(p), " " + std::string(78, '*') + "\n     Release  1.40\n1PAGE\n");
    // Opening again replaces the old contents.
    ASSERT_EQ(units.open(2, p.string(), Status::Unknown), 0);
    units.close(2);
    EXPECT_EQ(contents(p), "");
}

TEST_F(UnitsTest, NeverTruncatesAFileAnotherUnitHasOpen) {
    const std::string p = file("run.plt", "keep\n");
    ASSERT_EQ(units.open(6, p, Status::Old), 0);
    EXPECT_EQ(units.open(2, p, Status::Replace), EBUSY);
    units.close(6);
    EXPECT_EQ(contents(p), "keep\n");
}

TEST_F(UnitsTest, FailedWriteStopsNamingFailureUnitAndFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    ASSERT_EQ(units.open(2, "/dev/full", Status::Replace), 0);
    try {
        // Buffered records fail at the latest when the unit is closed.
        for (int k = 0; k < 10000; ++k) units.write(2, "(1X,A)", std::string(70, 'x'));
        units.close(2);
        FAIL() << "no stop";
    } catch (const ProgramStop& s) {
        EXPECT_EQ(s.status(), kStopIoFailure);
        const std::string m = s.what();
        EXPECT_NE(m.find("No space left on device"), std::string::npos) << m;
        EXPECT_NE(m.find("unit 2"), std::string::npos) << m;
        EXPECT_NE(m.find("/dev/full"), std::string::npos) << m;
    }
    EXPECT_FALSE(units.is_open(2));
}

TEST_F(UnitsTest, WritingToAClosedUnitStops) {
    EXPECT_THROW(units.write(4, "(' X')"), ProgramStop);
    std::string line;
    EXPECT_TRUE(units.read(4, "(A1)", line).error());
}

TEST_F(UnitsTest, ConsoleUnits) {
    units.write(0, "('&AT CURSOR')");
    units.write(5, "(' NEW LINE',/,'0SKIP')");
    EXPECT_EQ(screen.shown, "AT CURSOR\r\nNEW LINE\r\n\nSKIP");
    screen.typed = {"abc", "  42"};
    std::string answer;
    ASSERT_TRUE(units.read(0, "(A80)", answer).ok());
    EXPECT_EQ(answer, "abc" + std::string(77, ' '));
    std::int32_t n = 0;
    ASSERT_TRUE(units.read_free(5, n).ok());
    EXPECT_EQ(n, 42);
    // At the end of input an ignored answer reads blank; a question stops.
    ASSERT_TRUE(units.read_or_blank(0, "(A1)", answer).ok());
    EXPECT_EQ(answer, " ");
    try {
        units.read(0, "(A80)", answer);
        FAIL() << "no stop";
    } catch (const ProgramStop& s) {
        EXPECT_EQ(s.status(), kStopEndOfInput);
    }
}

// A device is shared by every program: two units may write /dev/null at
// once, while a file held by one unit's lock is refused to another.  A pipe
// that nobody reads is refused, never waited on.
TEST_F(UnitsTest, LocksHoldFilesNotDevices) {
    EXPECT_EQ(units.open(2, "/dev/null", Status::Unknown, Writing::InPlace), 0);
    Screen other_screen;
    Units other(other_screen);
    EXPECT_EQ(other.open(2, "/dev/null", Status::Unknown, Writing::InPlace), 0);
    const std::string listing = (dir / "run.out").string();
    EXPECT_EQ(units.open(3, listing, Status::Replace, Writing::InPlace), 0);
    EXPECT_EQ(other.open(3, listing, Status::Replace, Writing::InPlace), kLocked);
    const std::string fin = (dir / "run.fin").string();
    EXPECT_EQ(units.open(4, fin, Status::Replace), 0);
    EXPECT_EQ(other.open(4, fin, Status::Replace), kLocked);
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(units.open(6, fifo, Status::Unknown, Writing::InPlace), ENXIO);
}

// A file written through a symbolic link replaces the file the link names
// and the link stays; the system's own names (here /proc/self/fd, as
// /dev/stdout leads there) are written as they are, after what they hold,
// never renamed over.
TEST_F(UnitsTest, LinksAndTheSystemsOwnNames) {
    const std::string real = file("real.fin", "old\n");
    const fs::path link = dir / "link.fin";
    fs::create_symlink(real, link);
    ASSERT_EQ(units.open(8, link.string(), Status::Replace), 0);
    units.write(8, "('new')");
    units.close(8);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new\n");

    const std::string out = file("stdout.txt", "before\n");
    const int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    struct stat before {
    }, after{};
    ASSERT_EQ(::stat(out.c_str(), &before), 0);
    ASSERT_EQ(units.open(3, name, Status::Replace), 0);
    units.write(3, "('through the descriptor')");
    units.close(3);
    ::close(fd);
    ASSERT_EQ(::stat(out.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(contents(out), "before\nthrough the descriptor\n");
    EXPECT_EQ(write_whole_file(name, "x"), kNotFound);  // the descriptor is closed now
}
