// Menu entry 5: the plot file of a transient run turned into a report of
// chosen nodes, five nodes side by side per table, one row per plot time,
// on pages of 66 lines.
//
// Rules kept:
// - the plot file is read whole before any table is written; the tables
//   hold up to 150 nodes and 100 times, and a file with more is refused
//   with the file and title records alone in the report;
// - a record that does not follow the plot file layout (a number that
//   cannot be read, a block cut short by the end of the file) is reported
//   with its line number on row 22, and no table is written: the report
//   never holds a partial table; the closing prompt then stands on row 23,
//   so that the message stays in sight;
// - a report that is the plot file itself, by any spelling or link, is
//   refused at its question; the end of the console input in the node
//   ranges ends them as RETURN does, and the report is written;
// - a node inside several ranges is tabulated once for each range, in the
//   order the ranges were entered, and columns of the file in file order;
// - LINE counts the lines of the current page from the top margin (7); a
//   heading counts 4 lines, even when a short table writes only 3, and is
//   not repeated when a page ends inside its table;
// - pages are made of records of two blanks; the report has no form feed.
#include <algorithm>
#include <string>

#include "console/screen.h"
#include "input/inputt.h"
#include "post/dialogue.h"
#include "post/post.h"

namespace zef::post {

using namespace console;
using model::Tab;
using model::Tab2;

namespace {

constexpr INTEGER kMaxNodes = 150;
constexpr INTEGER kMaxTimes = 100;
constexpr INTEGER kMaxRanges = 20;
constexpr INTEGER kPageLength = 66;
constexpr INTEGER kTopMargin = 7;
constexpr int kPlotUnit = 6;
constexpr int kReportUnit = 2;

// The plot file as read: node numbers in file order, the plot times, and
// the temperature of every column at every time.
struct PlotTables {
    INTEGER NNODE = 0;
    INTEGER NPTIME = 0;
    Tab<INTEGER, kMaxNodes> NODE;
    Tab<REAL, kMaxTimes> PTIME;
    Tab2<REAL, kMaxNodes, kMaxTimes> TEMP;
};

// How reading the plot file ended.
enum class PlotRead { Complete, TooManyNodes, TooManyTimes, BadRecord };

// Writes 67 blanks over a row of the dialogue.
void blank_row(Zef& z, int row) {
    CURSOR(z.units, row, 5);
    z.units.write(z.m.LUCON, "('&',67(' '))");
}

// The entry screen: frame, titles and the capacities of the tables.
void entry_screen(Zef& z) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    CLEAR(u);
    BOX(u, 2, 0, 0, 0, 0);
    CHGSCR(u, 1);
    CURSOR(u, 3, 36);
    u.write(LUCON, "('& Z E F - I ')");
    CHGSCR(u, 7);
    CURSOR(u, 5, 21);
    u.write(LUCON, "('& *** Transient Plot File Reformater *** ')");
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    CURSOR(u, 7, 19);
    u.write(LUCON, "('&Reformats \".PLT\" files from Transient runs')");
    CURSOR(u, 9, 19);
    u.write(LUCON, "('&Maximum Time Hacks = ',I3,' Maximum Nodes= ',I3)", kMaxTimes, kMaxNodes);
    CHGSCR(u, 0);
}

// Asks for the plot file's root name until root.PLT opens on the plot
// unit; name is the file name formed.
void open_plot_file(Zef& z, std::string& name) {
    while (true) {
        blank_row(z, 12);
        CURSOR(z.units, 12, 5);
        z.units.write(z.m.LUCON, "('& Enter rootname of .PLT file           : ')");
        z.units.read(z.m.LUCON, "(A80)", name);
        input::GETNAM("PLT", name);
        z.units.close(kPlotUnit);
        const int st = z.units.open(kPlotUnit, name, fortio::Status::Old);
        if (st == 0) break;
        CURSOR(z.units, 13, 5);
        input::OPENERR(z, st);
    }
    blank_row(z, 13);
}

// Asks for the report file's name, taken as typed, until it opens on the
// report unit.
void open_report_file(Zef& z, std::string& name) {
    while (true) {
        blank_row(z, 12);
        CURSOR(z.units, 12, 5);
        z.units.write(z.m.LUCON, "('& Enter filename for output             : ')");
        z.units.read(z.m.LUCON, "(A80)", name);
        z.units.close(kReportUnit);
        if (same_file(name, z.units.path(kPlotUnit))) {
            refuse_same_file(z, 13, 67, name, "plot file");
            continue;
        }
        const int st = z.units.open(kReportUnit, name, fortio::Status::Unknown);
        if (st == 0) break;
        blank_row(z, 13);
        CURSOR(z.units, 13, 5);
        input::OPENERR(z, st);
    }
    blank_row(z, 12);
    blank_row(z, 13);
}

// Y or y turns the conversion to Celsius on, N or n leaves it off; any
// other answer asks again at the same place.
bool ask_conversion(Zef& z) {
    while (true) {
        CURSOR(z.units, 12, 5);
        z.units.write(z.m.LUCON, "('& Do you want to convert from FAHR to CENT (Y/N): ')");
        std::string answer;
        z.units.read(z.m.LUCON, "(A1)", answer);
        const char c = answer.empty() ? ' ' : answer[0];
        if (c == 'Y' || c == 'y') return true;
        if (c == 'N' || c == 'n') return false;
    }
}

// The node ranges, pairs of lowest and highest node number, until a blank
// answer or 0,0.  Illegal answers are asked again; a 21st range is refused.
INTEGER ask_ranges(Zef& z, Tab2<INTEGER, 2, kMaxRanges>& range) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    blank_row(z, 12);
    CURSOR(u, 12, 5);
    u.write(LUCON, "('&Select nodes to be tabulated by specifying pairs of')");
    CURSOR(u, 13, 5);
    u.write(LUCON, "('&nodes numbers. These will be a min and max inclusive.')");
    CURSOR(u, 14, 5);
    u.write(LUCON, "('&Press RETURN to start processing the data.')");

    const PairScreen screen{17,    10,
                            67,    false,
                            true,  "('&ERROR --> Please enter 1 node pair !!! ')",
                            false, "('&ERROR --> Your min must be smaller than your max !!! ')",
                            false};
    INTEGER NRANGE = 0;
    ask_node_pairs(z, screen, [&](INTEGER low, INTEGER high) {
        if (NRANGE == kMaxRanges) {
            CURSOR(u, 20, 5);
            u.write(LUCON, "('&ERROR --> Maximum of 20 node pairs !!! ')");
            return PairTaken::Refused;
        }
        ++NRANGE;
        range(1, NRANGE) = low;
        range(2, NRANGE) = high;
        return PairTaken::Stored;
    });
    return NRANGE;
}

// Reads the plot file: the title lines go to the report as they are read,
// the node numbers, times and temperatures into the tables.  rec is the
// line number of the last record asked for, the bad one when the reading
// ends on a bad record.
PlotRead read_plot_file(Zef& z, PlotTables& p, INTEGER& rec) {
    Units& u = z.units;
    rec = 0;
    INTEGER ntitle = 0;
    ++rec;
    if (!u.read(kPlotUnit, "(1X,I5)", ntitle).ok()) return PlotRead::BadRecord;
    for (INTEGER k = 1; k <= ntitle; ++k) {
        std::string title;
        ++rec;
        if (!u.read(kPlotUnit, "(19A4)", fortio::pieces(title, 19, 4)).ok())
            return PlotRead::BadRecord;
        u.write(kReportUnit, "(1X,19A4)", fortio::pieces(std::string_view(title), 19, 4));
    }
    ++rec;
    if (!u.read(kPlotUnit, "(2X,I10)", p.NNODE).ok() || p.NNODE < 0) return PlotRead::BadRecord;
    if (p.NNODE > kMaxNodes) return PlotRead::TooManyNodes;

    p.NPTIME = 0;
    while (true) {
        REAL time = 0.0f;
        ++rec;
        const fortio::ReadStatus st = u.read(kPlotUnit, "(2X,F9.4)", time);
        if (st.end()) return PlotRead::Complete;
        if (!st.ok()) return PlotRead::BadRecord;
        if (p.NPTIME == kMaxTimes) return PlotRead::TooManyTimes;
        ++p.NPTIME;
        p.PTIME(p.NPTIME) = time;
        for (INTEGER first = 1; first <= p.NNODE; first += 5) {
            const INTEGER last = std::min(first + 4, p.NNODE);
            fortio::InList pairs;
            for (INTEGER i = first; i <= last; ++i) pairs.add(p.NODE(i)).add(p.TEMP(i, p.NPTIME));
            ++rec;
            if (!u.read_list(kPlotUnit, "(1X,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5)", pairs,
                             false)
                     .ok())
                return PlotRead::BadRecord;
        }
    }
}

// WRITE2: writes one table of NCOL (1 to 5) plot file columns ICOL, its
// heading and one row for each of the NPTIME times, paging as it goes;
// NCOL is 0 on return.
void WRITE2(Zef& z, const PlotTables& p, INTEGER& NCOL, INTEGER& LINE, INTEGER IUNIT,
            const Tab<INTEGER, 5>& ICOL) {
    fortio::OutList nodes;
    for (INTEGER k = 1; k <= NCOL; ++k) nodes.add(p.NODE(ICOL(k)));
    if (LINE >= kPageLength - 9) PAGE(z, LINE, kPageLength, kTopMargin, IUNIT);
    LINE += 4;
    z.units.write_list(IUNIT, "(1X,/,80('-'),/,'        TIME ',5(I12),/)", nodes);
    for (INTEGER j = 1; j <= p.NPTIME; ++j) {
        if (LINE >= kPageLength - 6) PAGE(z, LINE, kPageLength, kTopMargin, IUNIT);
        ++LINE;
        fortio::OutList row;
        row.add(p.PTIME(j));
        for (INTEGER k = 1; k <= NCOL; ++k) row.add(p.TEMP(ICOL(k), j));
        z.units.write_list(IUNIT, "(3X,F12.4,5(F12.2))", row);
    }
    NCOL = 0;
}

// The tables of the report: for each range, the columns whose node lies in
// it, five to a table, and a last table with what remains.
void write_tables(Zef& z, const PlotTables& p, const Tab2<INTEGER, 2, kMaxRanges>& range,
                  INTEGER NRANGE, INTEGER& LINE) {
    Tab<INTEGER, 5> ICOL;
    INTEGER NCOL = 0;
    for (INTEGER r = 1; r <= NRANGE; ++r) {
        for (INTEGER i = 1; i <= p.NNODE; ++i) {
            if (p.NODE(i) < range(1, r) || p.NODE(i) > range(2, r)) continue;
            ++NCOL;
            ICOL(NCOL) = i;
            if (NCOL == 5) WRITE2(z, p, NCOL, LINE, kReportUnit, ICOL);
        }
    }
    if (NCOL > 0) WRITE2(z, p, NCOL, LINE, kReportUnit, ICOL);
}

// A refusal of the whole file on row 19.
void refuse(Zef& z, fortio::FormatText message, INTEGER count) {
    blank_row(z, 19);
    CURSOR(z.units, 19, 5);
    z.units.write(z.m.LUCON, message, count);
}

}  // namespace

// PAGE: ends the page with records of two blanks, as many as bring LINE to
// the page length past the top margin, and starts the next page at LTOP.
void PAGE(Zef& z, INTEGER& LINE, INTEGER LPAGE, INTEGER LTOP, INTEGER IUNIT) {
    for (INTEGER k = 1; k <= LPAGE - LINE + LTOP; ++k) z.units.write(IUNIT, "('  ')");
    LINE = LTOP;
}

// ZEFRFMT: the dialogue (plot file, report file, conversion, node ranges),
// the reading of the plot file and the report; both files are closed on
// return.
void ZEFRFMT(Zef& z) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    entry_screen(z);

    std::string plot_name;
    open_plot_file(z, plot_name);
    std::string report_name;
    open_report_file(z, report_name);
    const bool convert = ask_conversion(z);

    Tab2<INTEGER, 2, kMaxRanges> range;
    const INTEGER NRANGE = ask_ranges(z, range);

    int prompt_row = 22;
    bool refused = false;
    if (NRANGE > 0) {
        CURSOR(u, 22, 5);
        u.write(LUCON, "('&Processing ',A30,' please wait...')", plot_name);
        INTEGER LINE = kTopMargin;
        u.write(kReportUnit, "(5X,'File= ',A69)", report_name);
        LINE += 2;

        PlotTables p;
        INTEGER rec = 0;
        const PlotRead read = read_plot_file(z, p, rec);
        refused = read != PlotRead::Complete;
        switch (read) {
            case PlotRead::TooManyNodes:
                refuse(z, "('&THE .PLT FILE HAS',I5,' NODES...TOO MANY !')", p.NNODE);
                break;
            case PlotRead::TooManyTimes:
                refuse(z, "('&THE .PLT FILE HAS',I5,' TIMES...TOO MANY !')", kMaxTimes + 1);
                break;
            case PlotRead::BadRecord:
                blank_row(z, 22);
                CURSOR(u, 22, 5);
                u.write(LUCON, "('&ERROR --> Plot file record',I6,' cannot be read')", rec);
                prompt_row = 23;
                break;
            case PlotRead::Complete:
                if (convert) {
                    for (INTEGER j = 1; j <= p.NPTIME; ++j)
                        for (INTEGER i = 1; i <= p.NNODE; ++i)
                            p.TEMP(i, j) = (p.TEMP(i, j) - 32.0f) / 1.8f;
                }
                write_tables(z, p, range, NRANGE, LINE);
                break;
        }
    }

    blank_row(z, prompt_row);
    CURSOR(u, prompt_row, 5);
    u.write(LUCON, "('&Press RETURN to continue...')");
    std::string ignored;
    u.read_or_blank(LUCON, "(A1)", ignored);
    // A refused plot file leaves no report: an earlier one stays as it was.
    if (refused)
        u.discard(kReportUnit);
    else
        u.close(kReportUnit);
    u.close(kPlotUnit);
    CLEAR(u);
}

}  // namespace zef::post
