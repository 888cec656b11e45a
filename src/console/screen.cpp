// Screen control.  Each piece of a drawing is its own "&" record, as the
// screens were always drawn, so the bytes on the wire are exactly those of
// the records.
#include "console/screen.h"

#include <algorithm>

namespace zef::console {

namespace {

constexpr int LUCON = 0;

constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBackspace = 8;

// The two digits of a coordinate, as writing it with I2 and reading that
// back with 2I1 gives them (a leading blank reads as 0), without the format
// engine: the cursor is placed several times for every screen record.
// Coordinates are screen positions, 0 to 99.
void digits(int v, std::int32_t& d1, std::int32_t& d2) {
    const int c = std::clamp(v, 0, 99);
    d1 = c / 10;
    d2 = c % 10;
}

}  // namespace

void CURSOR(Units& u, int row, int col) {
    std::int32_t r1, r2, c1, c2;
    digits(row, r1, r2);
    digits(col, c1, c2);
    u.write(LUCON, "('&',2A1,2I1,A1,2I1,A1)", ESC, '[', r1, r2, ';', c1, c2, 'H');
}

void CLEAR(Units& u) {
    // ESC [ 2 J erases without moving the cursor, hence the explicit move to (1, 1) afterwards.
    u.write(LUCON, "(1X,4A1)", ESC, '[', '2', 'J');
    CURSOR(u, 1, 1);
}

void CHGSCR(Units& u, int n) {
    // The attribute is written with I1, which has room for a single digit.
    if (n >= 10) {
        u.write(LUCON, "('&  *** ERROR *** IN SUBROUTINE CHGSCR')");
        throw fortio::ProgramStop(fortio::kStopFatal, "");
    }
    u.write(LUCON, "('&',2A1,I1,A1)", ESC, '[', n, 'm');
}

void DLINE(Units& u) {
    u.write(LUCON, "('&',4A1)", ESC, '[', '2', 'K');
}

void MOVE1(Units& u, char c) {
    u.write(LUCON, "('&',3A1)", ESC, '[', c);
}

// Draws in bold and leaves the attribute at normal. The 77 characters of each horizontal line fill
// columns 2 to 78, which leaves columns 1 and 79 to the corners and sides.
void BOX(Units& u, int kind, int, int, int, int) {
    if (kind != 2) return;
    CHGSCR(u, 1);
    const std::string line(77, kHorizontal);
    CURSOR(u, 1, 2);
    u.write(LUCON, "('&',A77)", line);
    CURSOR(u, 25, 2);
    u.write(LUCON, "('&',A77)", line);
    CURSOR(u, 1, 1);
    u.write(LUCON, "('&',A1)", kTopLeft);
    CURSOR(u, 1, 79);
    u.write(LUCON, "('&',A1)", kTopRight);
    CURSOR(u, 25, 79);
    u.write(LUCON, "('&',A1)", kBottomRight);
    CURSOR(u, 25, 1);
    u.write(LUCON, "('&',A1)", kBottomLeft);
    for (int col : {1, 79}) {
        CURSOR(u, 1, col);
        // The cursor steps down before each character, so 23 steps from row 1 fill rows 2 to 24
        // and spare both corners. The backspace undoes the advance made by the character and keeps
        // the next one in the same column.
        for (int k = 0; k < 23; ++k) {
            MOVE1(u, 'B');
            u.write(LUCON, "('&',A1)", kVertical);
            u.write(LUCON, "('&',A1)", kBackspace);
        }
    }
    CHGSCR(u, 0);
}

// Fields are padded with blanks to five characters: "12, 7" gives "12   " and "7    " with count
// 2, and "1,,3" gives count 3 with a blank second field. When a sixth field is met, count is left
// at 6, so error has to be tested before count is used as a limit.
void PARSE(std::string_view line, Fields& fields, int& count, int& error) {
    count = 1;
    error = 0;
    int pos = 0;
    bool seen = false;
    for (auto& f : fields) f = std::string(5, ' ');
    // Characters after the 80th are ignored and raise no error.
    const std::size_t n = std::min<std::size_t>(line.size(), 80);
    for (std::size_t k = 0; k < n; ++k) {
        const char c = line[k];
        if (c == ' ') continue;
        seen = true;
        if (c == ',') {
            ++count;
            if (count > 5) {
                error = 1;
                return;
            }
            pos = 0;
            continue;
        }
        ++pos;
        if (pos > 5) {
            error = 1;
            return;
        }
        fields[static_cast<std::size_t>(count - 1)][static_cast<std::size_t>(pos - 1)] = c;
    }
    // A blank line has count 0, but a lone comma has count 2, two blank fields.
    if (!seen) count = 0;
}

}  // namespace zef::console
