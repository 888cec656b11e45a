// The steady state file comparator (menu entry 4): the final temperatures
// files of up to five runs side by side, one report row per selected node
// and one column per file.
//
// The node table follows the first file, pair by pair: a node number the
// first file gives twice has two entries, and a later file fills the first
// entry with its number (its last pair of that number wins there).  Numbers
// a later file holds that the first does not are dropped.  Every entry
// starts as the missing value -999.99, converted with the rest when the
// report is in Celsius (-573.328).
//
// The report is asked for first; a file to compare that is the report
// itself, by any spelling or link, is refused at its question (the report
// takes the place of the earlier file only when it is complete).  The
// report is written when at least one node range is given; a file the
// table cannot take (more than 150 nodes in the first file, a record that
// is not a pair list) ends the entry with a message and an empty report.
#include <optional>
#include <string>

#include "console/screen.h"
#include "input/inputt.h"
#include "model/fintemps.h"
#include "model/tab.h"
#include "post/dialogue.h"
#include "post/post.h"

namespace zef::post {

using namespace console;

namespace {

constexpr int kMaxNodes = 150;
constexpr int kMaxFiles = 5;
constexpr int kMaxRanges = 20;
constexpr REAL kMissing = -999.99f;

constexpr int kReportUnit = 7;
constexpr int kFinUnit = 2;
constexpr INTEGER kPageLength = 66;
constexpr INTEGER kTopMargin = 7;

struct CompTables {
    INTEGER nnodes = 0;
    model::Tab<INTEGER, kMaxNodes> node;
    model::Tab2<REAL, kMaxNodes, kMaxFiles> temp;  // (node entry, file)
    INTEGER nfiles = 0;
    model::Tab<std::string, kMaxFiles> name;  // 80 characters, as typed
    INTEGER nranges = 0;
    model::Tab<INTEGER, kMaxRanges> low;
    model::Tab<INTEGER, kMaxRanges> high;
};

std::string trimmed(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void at(Zef& z, int row, int col) {
    CURSOR(z.units, row, col);
}

void blank_row(Zef& z, int row) {
    at(z, row, 5);
    z.units.write(z.m.LUCON, "('&',70(' '))");
}

void entry_screen(Zef& z) {
    Units& u = z.units;
    const int con = z.m.LUCON;
    CLEAR(u);
    CHGSCR(u, 1);
    BOX(u, 2, 0, 0, 0, 0);
    CHGSCR(u, 1);
    at(z, 3, 36);
    u.write(con, "('& Z E F - I ')");
    at(z, 5, 21);
    CHGSCR(u, 0);
    CHGSCR(u, 7);
    u.write(con, "('& *** Steady State File Comparator *** ')");
    at(z, 7, 14);
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    u.write(con, "('&Compares \".FIN\" files from multiple Steady State Runs')");
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    at(z, 9, 16);
    u.write(con, "('&Maximum # of nodes = ',I3,3X,'Maximum # of files = ',I2)", kMaxNodes,
            kMaxFiles);
    CHGSCR(u, 0);
}

// The report's name, asked until the report opens; returns the name.
std::string open_report(Zef& z) {
    std::string name;
    for (;;) {
        at(z, 12, 5);
        z.units.write(z.m.LUCON, "('& Enter filename for output                    : ')");
        z.units.read(z.m.LUCON, "(A80)", name);
        const int st = z.units.open(kReportUnit, name, fortio::Status::Unknown);
        if (st == 0) break;
        at(z, 13, 5);
        input::OPENERR(z, st);
    }
    blank_row(z, 12);
    blank_row(z, 13);
    return name;
}

// A line read with list-directed input, as one record.
class AnswerLine : public fortio::RecordSource {
public:
    explicit AnswerLine(const std::string& line) : line_(line) {}
    std::optional<std::string> next() override {
        if (used_) return std::nullopt;
        used_ = true;
        return line_;
    }

private:
    const std::string& line_;
    bool used_ = false;
};

bool ask_conversion(Zef& z) {
    for (;;) {
        at(z, 12, 5);
        z.units.write(z.m.LUCON, "('&Do you want to convert from FAHR to CENT (Y/N): ')");
        std::string a;
        z.units.read(z.m.LUCON, "(A1)", a);
        if (a == "Y" || a == "y") return true;
        if (a == "N" || a == "n") return false;
    }
}

// The number is read from the one line typed, in free form: RETURN alone,
// or an answer that is not an integer, asks again at the same place (a
// free-form read would go on to the next line, with the cursor below the
// question).  The end of the console input stops the program in the read,
// so this never spins.
INTEGER ask_file_count(Zef& z) {
    for (;;) {
        blank_row(z, 12);
        at(z, 12, 5);
        z.units.write(z.m.LUCON, "('&Enter the number of files you wish to compare: ')");
        std::string line;
        z.units.read(z.m.LUCON, "(A80)", line);
        INTEGER n = 0;
        AnswerLine source(line);
        const fortio::ReadStatus st = fortio::read_list_int(n, source);
        blank_row(z, 11);
        blank_row(z, 12);
        blank_row(z, 13);
        if (!st.ok()) continue;
        if (n > kMaxFiles) {
            at(z, 13, 5);
            z.units.write(z.m.LUCON,
                          "('& ***ERROR --> The maximum number of files is 5 ','TRY AGAIN...')");
            continue;
        }
        blank_row(z, 13);
        return n;
    }
}

// Reads file k into the tables; false, with the message shown at (22, 5),
// when the file cannot be taken.
bool read_file(Zef& z, CompTables& c, int k) {
    model::FinRecord rec;
    for (int n = 1;; ++n) {
        const fortio::ReadStatus st = model::read_fin_record(z.units, kFinUnit, rec);
        if (st.end()) return true;
        if (st.error()) {
            at(z, 22, 5);
            z.units.write(z.m.LUCON, "('&ERROR --> Record',I6,' of ',A,' cannot be read')", n,
                          trimmed(c.name(k)));
            return false;
        }
        for (const model::FinPair& p : rec) {
            if (p.node == 0) continue;
            if (k == 1) {
                if (c.nnodes == kMaxNodes) {
                    at(z, 22, 5);
                    z.units.write(z.m.LUCON, "('&ERROR --> ',A,' holds more than 150 nodes')",
                                  trimmed(c.name(k)));
                    return false;
                }
                c.nnodes += 1;
                c.node(c.nnodes) = p.node;
                c.temp(c.nnodes, 1) = p.temp;
                continue;
            }
            for (int i = 1; i <= c.nnodes; ++i) {
                if (c.node(i) == p.node) {
                    c.temp(i, k) = p.temp;
                    break;
                }
            }
        }
    }
}

bool read_files(Zef& z, CompTables& c, const std::string& report) {
    for (int i = 1; i <= kMaxNodes; ++i)
        for (int k = 1; k <= c.nfiles; ++k) c.temp(i, k) = kMissing;
    c.nnodes = 0;
    at(z, 12, 5);
    z.units.write(z.m.LUCON, "('&Enter the files to be compared:')");
    for (int k = 1; k <= c.nfiles; ++k) {
        for (;;) {
            blank_row(z, 13);
            at(z, 13, 5);
            z.units.write(z.m.LUCON, "('&FILE NUMBER ',I2,' :')", k);
            z.units.read(z.m.LUCON, "(A80)", c.name(k));
            const int st = z.units.open(kFinUnit, c.name(k), fortio::Status::Old);
            if (st == 0 && !same_file(report, z.units.path(kFinUnit))) break;
            if (st == 0) {
                z.units.close(kFinUnit);
                refuse_same_file(z, 14, 70, c.name(k), "report file");
                continue;
            }
            blank_row(z, 14);
            at(z, 14, 5);
            input::OPENERR(z, st);
        }
        blank_row(z, 14);
        const bool ok = read_file(z, c, k);
        z.units.close(kFinUnit);
        if (!ok) return false;
    }
    return true;
}

// (T - 32) / 1.8 in single precision, missing values included.
void to_celsius(CompTables& c) {
    for (int i = 1; i <= kMaxNodes; ++i)
        for (int k = 1; k <= c.nfiles; ++k) c.temp(i, k) = (c.temp(i, k) - 32.0f) / 1.8f;
}

void ask_ranges(Zef& z, CompTables& c) {
    Units& u = z.units;
    const int con = z.m.LUCON;
    blank_row(z, 12);
    blank_row(z, 13);
    at(z, 13, 5);
    u.write(con, "('&Select nodes to be tabulated by specifying pairs of')");
    at(z, 14, 5);
    u.write(con, "('&node numbers. These will be a min and max inclusive.')");
    at(z, 15, 5);
    u.write(con, "('&Press RETURN to start processing the data')");
    const PairScreen screen{18,    12,
                            67,    true,
                            true,  "('&ERROR --> Please enter 1 node pair !!! ')",
                            false, "('&ERROR --> Your min must be smaller than your max !!! ')",
                            false};
    ask_node_pairs(z, screen, [&](INTEGER lo, INTEGER hi) {
        if (c.nranges == kMaxRanges) {
            at(z, 20, 5);
            u.write(con, "('&ERROR --> Maximum of 20 node pairs !!! ')");
            return PairTaken::Refused;
        }
        c.nranges += 1;
        c.low(c.nranges) = lo;
        c.high(c.nranges) = hi;
        return PairTaken::Stored;
    });
}

// WRITE1: the report row of node entry i; the page ends first when it is
// full, without a new heading.
void WRITE1(Zef& z, const CompTables& c, INTEGER i, INTEGER nfiles, INTEGER& LINE, INTEGER LPAGE) {
    if (LINE >= LPAGE - 6) PAGE(z, LINE, LPAGE, kTopMargin, kReportUnit);
    LINE += 1;
    fortio::OutList temps;
    for (int k = 1; k <= nfiles; ++k) temps.add(c.temp(i, k));
    z.units.write(kReportUnit, "(5X,I5,5(2X,F10.3))", c.node(i), temps);
}

void write_report(Zef& z, const CompTables& c) {
    Units& u = z.units;
    at(z, 22, 5);
    u.write(z.m.LUCON, "('&Processing.... Please wait....')");
    INTEGER LINE = kTopMargin;
    fortio::OutList heads;
    for (int k = 1; k <= c.nfiles; ++k) heads.add("FILE").add(k);
    u.write(kReportUnit, "(5X,'NODES',2X,5(3X,A4,I3,2X))", heads);
    u.write(kReportUnit, "(1X,77('-'))");
    LINE += 2;
    for (int r = 1; r <= c.nranges; ++r)
        for (int i = 1; i <= c.nnodes; ++i)
            if (c.low(r) <= c.node(i) && c.node(i) <= c.high(r))
                WRITE1(z, c, i, c.nfiles, LINE, kPageLength);
    u.write(kReportUnit, "(/,/)");
    for (int k = 1; k <= c.nfiles; ++k)
        u.write(kReportUnit, "(' FILE ',I2,' IS ',A60)", k, c.name(k));
}

// The closing prompt; on row 23 after a refused file, so that the message
// on row 22 stays in view.  A refused file leaves no report: an earlier one
// stays as it was.
void close_entry(Zef& z, bool refused) {
    const int row = refused ? 23 : 22;
    if (!refused) blank_row(z, 22);
    at(z, row, 5);
    z.units.write(z.m.LUCON, "('&Press RETURN to continue...')");
    std::string ignored;
    z.units.read_or_blank(z.m.LUCON, "(A1)", ignored);
    if (refused)
        z.units.discard(kReportUnit);
    else
        z.units.close(kReportUnit);
    z.units.close(kFinUnit);
    CLEAR(z.units);
}

}  // namespace

// ZEFCOMP: the whole dialogue of menu entry 4, from the entry screen to the
// report and back to the menu with the screen cleared.
void ZEFCOMP(Zef& z) {
    CompTables c;
    entry_screen(z);
    const std::string report = open_report(z);
    const bool celsius = ask_conversion(z);
    c.nfiles = ask_file_count(z);
    if (!read_files(z, c, report)) {
        close_entry(z, true);
        return;
    }
    if (celsius) to_celsius(c);
    ask_ranges(z, c);
    if (c.nranges > 0) write_report(z, c);
    close_entry(z, false);
}

}  // namespace zef::post
