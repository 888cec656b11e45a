// The spreadsheet plot file generator (menu entry 6): a plot file turned
// into a column file, root.PRN, for import into a spreadsheet.
//
// The first record holds 0 and the chosen node numbers (24I10); then one
// record per plot time holds the time and the temperatures of the chosen
// nodes (24F10.4).  A record is at most 24 fields, so at most 23 nodes go
// into one file.
//
// Rules kept:
// - the plot file is streamed: only the temperatures of the current plot
//   time are held, and each row is written right after its block has been
//   read in full, so the number of plot times is not limited and a row is
//   never written from half a block;
// - a column file that is the plot file itself (a link to it) is refused
//   at its question, and the end of the console input in the node pairs
//   ends the choice as RETURN does;
// - a chosen column is the first plot file column with the node's number,
//   however often the number recurs in the file;
// - Fahrenheit to Celsius is applied once per plot file column per row,
//   also when the column was chosen more than once;
// - the file ending before its first time record writes nothing and ends
//   quietly; a record that does not follow the plot file layout (numbers
//   that cannot be read, a block cut short by the end of the file) is
//   reported with its record number, 1 being the first line of the file,
//   and ends the work with the rows complete so far.
#include <string>

#include "console/screen.h"
#include "input/inputt.h"
#include "model/tab.h"
#include "post/dialogue.h"
#include "post/post.h"

namespace zef::post {

using namespace console;
using model::Tab;

namespace {

constexpr int kPlotUnit = 6;
constexpr int kOutUnit = 2;
constexpr int kMaxNodes = 150;  // columns of a plot file
constexpr int kMaxChosen = 23;  // columns of a column file, the time aside
constexpr INTEGER kConvert = 1;
constexpr INTEGER kAsRead = 3;

// The plot file columns: node numbers, and the temperatures of the current
// plot time.
struct PlotColumns {
    INTEGER count = 0;
    Tab<INTEGER, kMaxNodes> node;
    Tab<REAL, kMaxNodes> temp;
};

using Chosen = Tab<INTEGER, kMaxChosen>;

// The plot file as a sequence of numbered records.
struct PlotReader {
    Zef& z;
    int record = 0;  // records consumed so far

    enum Outcome { Ok, End, Bad };

    template <class... A>
    fortio::ReadStatus next(fortio::FormatText fmt, A&&... a) {
        ++record;
        return z.units.read(kPlotUnit, fmt, a...);
    }

    // One block: the time record, then the node records, five pairs each.
    // The end of the file is a clean end only at the time record.
    Outcome block(REAL& time, PlotColumns& p) {
        const fortio::ReadStatus st = next("(2X,F9.4)", time);
        if (st.end()) return End;
        if (!st.ok()) return Bad;
        for (INTEGER first = 1; first <= p.count; first += 5) {
            fortio::InList pairs;
            for (INTEGER i = first; i <= p.count && i < first + 5; ++i)
                pairs.add(p.node(i)).add(p.temp(i));
            ++record;
            const fortio::ReadStatus line = z.units.read_list(
                kPlotUnit, "(1X,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5)", pairs, false);
            if (!line.ok()) return Bad;
        }
        return Ok;
    }
};

void blank_row(Zef& z, int row) {
    CURSOR(z.units, row, 5);
    z.units.write(z.m.LUCON, "('&',69(' '))");
}

// FNODE2: index becomes the first column (1..count) holding node number
// number; with no such column error becomes 1 and index is left alone.
void FNODE2(const PlotColumns& p, INTEGER number, INTEGER& index, INTEGER count, INTEGER& error) {
    for (INTEGER i = 1; i <= count; ++i) {
        if (p.node(i) == number) {
            index = i;
            return;
        }
    }
    error = 1;
}

// WRITE4: one row of the column file, the time and the temperatures of the
// nchosen chosen columns.  Code 1 converts the temperatures held for those
// columns to Celsius first, each column once; code 3 writes them as read.
// A value too wide for F10.4 keeps its width with fewer decimals or in E
// form, so a spreadsheet reads every field as a number.
void WRITE4(Zef& z, PlotColumns& p, const Chosen& chosen, INTEGER nchosen, REAL time, INTEGER code,
            INTEGER unit) {
    if (code == kConvert) {
        Tab<bool, kMaxNodes> converted;
        for (INTEGER k = 1; k <= nchosen; ++k) {
            const INTEGER c = chosen(k);
            if (converted(c)) continue;
            p.temp(c) = (p.temp(c) - 32.0f) / 1.8f;
            converted(c) = true;
        }
    }
    fortio::OutList row;
    row.add(fortio::fitted(time));
    for (INTEGER k = 1; k <= nchosen; ++k) row.add(fortio::fitted(p.temp(chosen(k))));
    z.units.write_list(unit, "(24F10.4)", row);
}

void entry_screen(Zef& z) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    CLEAR(u);
    BOX(u, 2, 0, 0, 0, 0);
    CHGSCR(u, 1);
    CURSOR(u, 3, 36);
    u.write(LUCON, "('& Z E F - I ')");
    CHGSCR(u, 7);
    CURSOR(u, 5, 20);
    u.write(LUCON, "('& *** Spreadsheet Plot File Generator *** ')");
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    CURSOR(u, 7, 16);
    u.write(LUCON, "('&Generates an \"Import\" Plot File from a .PLT',' file')");
    CHGSCR(u, 0);
}

// Asks for a root name until the file root.extension opens on unit; for
// the column file (status other than Old), a name that is the plot file
// itself is refused.
void ask_and_open(Zef& z, fortio::FormatText prompt, std::string_view extension, int unit,
                  fortio::Status status, std::string& name) {
    while (true) {
        blank_row(z, 12);
        CURSOR(z.units, 12, 5);
        z.units.write(z.m.LUCON, prompt);
        z.units.read(z.m.LUCON, "(A80)", name);
        input::GETNAM(extension, name);
        z.units.close(unit);
        if (status != fortio::Status::Old && same_file(name, z.units.path(kPlotUnit))) {
            refuse_same_file(z, 13, 69, name, "plot file");
            continue;
        }
        const int st = z.units.open(unit, name, status);
        if (st == 0) return;
        blank_row(z, 13);
        CURSOR(z.units, 13, 5);
        input::OPENERR(z, st);
    }
}

INTEGER ask_conversion(Zef& z) {
    while (true) {
        blank_row(z, 12);
        blank_row(z, 13);
        CURSOR(z.units, 12, 5);
        z.units.write(z.m.LUCON, "('&Do you want to convert from FAHR to CENT (Y/N)? ')");
        std::string answer;
        z.units.read(z.m.LUCON, "(A1)", answer);
        if (answer == "Y" || answer == "y") return kConvert;
        if (answer == "N" || answer == "n") return kAsRead;
    }
}

// The head of the plot file: the title lines, the node count and the first
// block.  False when the work ends here; bad is set when the reason is a
// record that does not follow the layout.
bool read_head(Zef& z, PlotReader& r, PlotColumns& p, REAL& time, bool& bad) {
    INTEGER titles = 0;
    fortio::ReadStatus st = r.next("(I5)", titles);
    if (!st.ok()) {
        bad = st.error();
        return false;
    }
    for (INTEGER k = 1; k <= titles; ++k) {
        std::string title;
        st = r.next("(19A4)", fortio::pieces(title, 19, 4));
        if (!st.ok()) {
            bad = st.error();
            return false;
        }
    }
    st = r.next("(2X,I10)", p.count);
    if (!st.ok() || p.count < 0) {
        bad = !st.end();
        return false;
    }
    if (p.count > kMaxNodes) {
        blank_row(z, 20);
        CURSOR(z.units, 20, 5);
        z.units.write(z.m.LUCON, "('&ERROR --> Too many nodes in .PLT file (',I3,' MAX)')",
                      kMaxNodes);
        return false;
    }
    const PlotReader::Outcome o = r.block(time, p);
    bad = o == PlotReader::Bad;
    return o == PlotReader::Ok;
}

// The node choice: pairs of lowest and highest node numbers, each adding
// the plot file columns in its range, in file order.  Returns the number
// chosen; full is set when a 24th node was met and the choice was cut.
INTEGER choose_nodes(Zef& z, const PlotColumns& p, Chosen& chosen, bool& full) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    CURSOR(u, 12, 5);
    u.write(LUCON, "('&Select nodes to be tabulated by specifying pairs of')");
    CURSOR(u, 13, 5);
    u.write(LUCON, "('&nodes numbers. These will be a min and max inclusive.')");
    CURSOR(u, 14, 5);
    u.write(LUCON, "('&A Maximum of 23 nodes can be specified per output file')");
    CURSOR(u, 15, 5);
    u.write(LUCON, "('&do to limitation of current spreadsheets.')");
    CURSOR(u, 16, 5);
    u.write(LUCON, "('&Press RETURN to start processing the data.')");

    const PairScreen screen{18,    10,
                            69,    false,
                            false, "('&ERROR --> Enter 1 node pair please !!! ')",
                            true,  "('&ERROR --> Your min must be smaller than the max !!!')",
                            true};
    INTEGER n = 0;
    ask_node_pairs(z, screen, [&](INTEGER lowest, INTEGER highest) {
        for (INTEGER i = 1; i <= p.count; ++i) {
            if (p.node(i) < lowest || p.node(i) > highest) continue;
            ++n;
            INTEGER column = 0;
            INTEGER missing = 0;
            FNODE2(p, p.node(i), column, p.count, missing);
            if (n > kMaxChosen) {
                CHGSCR(u, 0);
                CURSOR(u, 20, 5);
                u.write(
                    LUCON,
                    "('&More than 23 nodes have been selected, only first',' 23 will be used...')");
                full = true;
                n = kMaxChosen;
                return PairTaken::Last;
            }
            chosen(n) = column;
        }
        return PairTaken::Stored;
    });
    return n;
}

// A record that does not follow the plot file layout: its number, then a
// prompt so that the message can be read before the screen is cleared.
void report_bad_record(Zef& z, int record) {
    blank_row(z, 22);
    CURSOR(z.units, 22, 5);
    z.units.write(z.m.LUCON, "('&ERROR --> Plot file record',I6,' cannot be read')", record);
    blank_row(z, 23);
    CURSOR(z.units, 23, 5);
    z.units.write(z.m.LUCON, "('&Press RETURN to continue...')");
    std::string ignored;
    z.units.read_or_blank(z.m.LUCON, "(A1)", ignored);
}

// The choice made: the node row, then one row per plot time to the end of
// the file.  False when a block could not be read.
bool write_columns(Zef& z, PlotReader& r, PlotColumns& p, const Chosen& chosen, INTEGER n,
                   REAL time, INTEGER code) {
    fortio::OutList head;
    head.add(0);
    for (INTEGER k = 1; k <= n; ++k) head.add(p.node(chosen(k)));
    z.units.write_list(kOutUnit, "(24I10)", head);
    WRITE4(z, p, chosen, n, time, code, kOutUnit);
    while (true) {
        switch (r.block(time, p)) {
            case PlotReader::Ok: WRITE4(z, p, chosen, n, time, code, kOutUnit); break;
            case PlotReader::End: return true;
            case PlotReader::Bad: return false;
        }
    }
}

}  // namespace

// LOTUSREF: the dialogue (plot file, column file, conversion), the head of
// the plot file, the node choice and the rows; every way out closes both
// files and clears the screen.
void LOTUSREF(Zef& z) {
    entry_screen(z);

    std::string plot_name;
    ask_and_open(z, "('&Enter rootname of .PLT file           : ')", "PLT", kPlotUnit,
                 fortio::Status::Old, plot_name);
    blank_row(z, 13);
    std::string out_name;
    ask_and_open(z, "('&Enter rootname for output             : ')", "PRN", kOutUnit,
                 fortio::Status::Unknown, out_name);
    const INTEGER code = ask_conversion(z);
    blank_row(z, 12);

    PlotReader r{z};
    PlotColumns p;
    REAL time = 0.0f;
    bool bad = false;
    if (read_head(z, r, p, time, bad)) {
        Chosen chosen;
        bool full = false;
        const INTEGER n = choose_nodes(z, p, chosen, full);
        if (!full) CHGSCR(z.units, 0);
        if (n > 0) {
            if (!full) {
                CURSOR(z.units, 22, 5);
                z.units.write(z.m.LUCON, "('&Processing ',A30,' please wait...')", plot_name);
            }
            bad = !write_columns(z, r, p, chosen, n, time, code);
        }
    }
    if (bad) report_bad_record(z, r.record);

    z.units.close(kPlotUnit);
    // A plot file that cannot be read leaves no column file: an earlier one
    // stays as it was.
    if (bad)
        z.units.discard(kOutUnit);
    else
        z.units.close(kOutUnit);
    CLEAR(z.units);
}

}  // namespace zef::post
