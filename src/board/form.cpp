// Form fields of the board questionnaire.
//
// Every field routine takes its edit descriptor as a short text and builds
// the record format from it while it runs: "(1H&," descriptor ")" to show a
// value (the 1H& is the "&" carriage control, so nothing scrolls), and
// "(" descriptor ")" to read one.  The reads retry by themselves: an answer
// that does not convert, or a Y/N answer that is neither, blanks the answer
// field and is read again, as often as it takes.  The end of the console
// input stops the program from inside the read, so a retry loop always ends.
#include "board/form.h"

#include <string>

#include "console/screen.h"

namespace zef::board {

namespace {

using console::CHGSCR;
using console::CURSOR;
using fortio::FormatText;

constexpr int LUCON = 0;

// Rows 21 to 24 hold the notes of the question being asked.
constexpr int kFirstNoteRow = 21;
constexpr int kLastNoteRow = 24;

std::string show_format(std::string_view descriptor) {
    std::string f = "(1H&," + std::string(descriptor) + ")";
    if (f.size() < 12) f.resize(12, ' ');
    return f;
}

std::string read_format(std::string_view descriptor) {
    return "(" + std::string(descriptor) + ")";
}

// A descriptor text that makes no format is a fault of the caller; it ends
// the program as an I/O failure on the console would.
[[noreturn]] void bad_format(const std::string& format, const fortio::FormatError& e) {
    throw fortio::ProgramStop(fortio::kStopIoFailure,
                              "zef1: format " + format + " (" + e.what() + ") on unit 0");
}

template <class V>
void show(Zef& z, const V& value, int row, int col, std::string_view descriptor) {
    const std::string format = show_format(descriptor);
    CHGSCR(z.units, 1);
    CURSOR(z.units, row, col);
    try {
        z.units.write(LUCON, FormatText::runtime(format), value);
    } catch (const fortio::FormatError& e) {
        bad_format(format, e);
    }
    CHGSCR(z.units, 0);
    CLRNOT(z, kFirstNoteRow, kLastNoteRow);
}

// Reads the answer at (row, col) until it converts and `accept` takes it.
template <class V, class Accept>
void ask(Zef& z, V& value, std::string_view descriptor, int row, int col, Accept accept) {
    const std::string format = read_format(descriptor);
    while (true) {
        CLRANS(z, row, col);
        CURSOR(z.units, row, col);
        V answer{};
        fortio::ReadStatus st;
        try {
            st = z.units.read(LUCON, FormatText::runtime(format), answer);
        } catch (const fortio::FormatError& e) {
            bad_format(format, e);
        }
        if (st.ok() && accept(answer)) {
            value = answer;
            return;
        }
    }
}

}  // namespace

void NOTE(Zef& z, std::string_view text, int row, int col) {
    std::string line(text.substr(0, 60));
    line.resize(60, ' ');
    CURSOR(z.units, row, col);
    z.units.write(LUCON, "('&',A60)", line);
}

void CLRNOT(Zef& z, int first, int last) {
    const std::string blanks(75, ' ');
    for (int row = first; row <= last; ++row) {
        CURSOR(z.units, row, 2);
        z.units.write(LUCON, "('&',A75)", blanks);
    }
}

void CLRANS(Zef& z, int row, int col) {
    CURSOR(z.units, row, col);
    z.units.write(LUCON, "('&',A5)", std::string(5, ' '));
}

void PUTF(Zef& z, model::REAL value, int row, int col, std::string_view format) {
    show(z, value, row, col, format);
}

void PUTI(Zef& z, model::INTEGER value, int row, int col, std::string_view format) {
    show(z, value, row, col, format);
}

// The text is a 13-character field: shorter texts are blank-padded, so an
// Aw descriptor always shows the leading w characters.
void PUTA(Zef& z, std::string_view text, int row, int col, std::string_view format) {
    std::string field(text.substr(0, 13));
    field.resize(13, ' ');
    show(z, field, row, col, format);
}

void GETF(Zef& z, model::REAL& value, std::string_view format, int row, int col) {
    ask(z, value, format, row, col, [](model::REAL) { return true; });
}

void GETI(Zef& z, model::INTEGER& value, std::string_view format, int row, int col) {
    ask(z, value, format, row, col, [](model::INTEGER) { return true; });
}

void GETA(Zef& z, std::string& answer, std::string_view format, int row, int col) {
    ask(z, answer, format, row, col,
        [](const std::string& a) { return a == "Y" || a == "y" || a == "N" || a == "n"; });
}

}  // namespace zef::board
