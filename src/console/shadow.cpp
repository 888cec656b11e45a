// The console's copy of the screen, and the repair after a long answer.
#include "console/shadow.h"

#include <algorithm>

namespace zef::console {

namespace {

constexpr char kEsc = 27;

// The cursor sequence, two digits each as CURSOR writes it.
std::string position(int row, int col) {
    const auto two = [](int v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    return "\x1b[" + two(row) + ";" + two(col) + "H";
}

}  // namespace

void ShadowScreen::feed(std::string_view bytes) {
    // Plain text, most of what comes, goes straight to its cells.
    int scrolls = 0;
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        if (state_ == State::Text && u >= 32 && u != 127)
            put(cells_, row_, col_, wrap_, b, attr_, scrolls);
        else
            byte(b);
    }
}

void ShadowScreen::byte(char b) {
    const auto u = static_cast<unsigned char>(b);
    switch (state_) {
        case State::Esc:
            if (b == '[') {
                state_ = State::Csi;
                csi_ = Csi{};
            } else {
                state_ = State::Text;
            }
            return;
        case State::Csi:
            if (u >= 0x40 && u <= 0x7E) {
                state_ = State::Text;
                sequence(b);
            } else {
                csi_.take(b);
            }
            return;
        case State::Text: break;
    }
    int scrolls = 0;
    if (b == kEsc) {
        state_ = State::Esc;
    } else if (b == '\r') {
        col_ = 1;
        wrap_ = false;
    } else if (b == '\n' || b == '\f') {
        wrap_ = false;
        line_feed(cells_, row_, scrolls);
    } else if (b == 8) {
        if (col_ > 1) --col_;
        wrap_ = false;
    } else if (u >= 32 && u != 127) {
        put(cells_, row_, col_, wrap_, b, attr_, scrolls);
    }
}

void ShadowScreen::sequence(char final) {
    if (!csi_.plain) return;
    const auto arg = [&](std::size_t k, int dflt) { return csi_.p[k] >= 0 ? csi_.p[k] : dflt; };
    wrap_ = false;
    switch (final) {
        case 'H':
            row_ = std::clamp(arg(0, 1), 1, kRows);
            col_ = std::clamp(arg(1, 1), 1, kCols);
            break;
        case 'J':
            if (arg(0, 0) == 2) cells_.fill(Cell{});
            break;
        case 'K': {
            const int n = arg(0, 0);
            for (int c = n == 0 ? col_ : 1; c <= (n == 1 ? col_ : kCols); ++c)
                cells_[index(row_, c)] = Cell{};
            break;
        }
        case 'm': {
            const int n = arg(0, 0);
            attr_ = n == 0 ? 0 : attr_ | (1 << std::min(n, 30));
            break;
        }
        case 'A': row_ = std::max(1, row_ - std::max(1, arg(0, 1))); break;
        case 'B': row_ = std::min(kRows, row_ + std::max(1, arg(0, 1))); break;
        default: break;
    }
}

void ShadowScreen::put(Cells& cells, int& row, int& col, bool& wrap, char ch, int attr,
                       int& scrolls) const {
    if (wrap) {
        col = 1;
        wrap = false;
        line_feed(cells, row, scrolls);
    }
    cells[index(row, col)] = Cell{ch, attr};
    if (col < kCols)
        ++col;
    else
        wrap = true;
}

void ShadowScreen::line_feed(Cells& cells, int& row, int& scrolls) {
    if (row < kRows) {
        ++row;
        return;
    }
    ++scrolls;
    std::copy(cells.begin() + kCols, cells.end(), cells.begin());
    std::fill(cells.end() - kCols, cells.end(), Cell{});
}

std::string ShadowScreen::attribute_bytes(int attr) {
    std::string s = "\x1b[0m";
    for (int n = 1; n < 10; ++n)
        if ((attr & (1 << n)) != 0) s += "\x1b[" + std::to_string(n) + "m";
    return s;
}

std::string ShadowScreen::echoed(std::string_view typed) {
    // The terminal shows one cell for each character typed (UTF-8
    // continuation bytes take none); the kept screen holds a blank-like
    // stand-in where the character is not a plain one.
    const int start_row = row_;
    const int start_col = col_;
    Cells shown = cells_;
    Cells wanted = cells_;
    int row = row_, col = col_;
    bool wrap = wrap_;
    int scrolls = 0;
    bool overflow = false;
    for (char b : typed) {
        const auto u = static_cast<unsigned char>(b);
        if ((u & 0xC0) == 0x80) continue;
        const char ch = u >= 32 && u < 127 ? b : '?';
        if (wrap || row != start_row || col > kLastAnswerColumn) overflow = true;
        if (!overflow) wanted[index(row, col)] = Cell{ch, attr_};
        put(shown, row, col, wrap, ch, attr_, scrolls);
    }
    // The line end: CR LF.
    int wanted_scrolls = 0;
    int wanted_row = start_row;
    line_feed(wanted, wanted_row, wanted_scrolls);
    line_feed(shown, row, scrolls);
    overflow = overflow || scrolls != wanted_scrolls;
    if (!overflow) {
        cells_ = shown;
        row_ = row;
        col_ = 1;
        wrap_ = false;
        return {};
    }

    // Draw again every cell the echo changed, or every cell of the screen
    // after it scrolled.
    std::string out;
    int drawn_attr = -1;
    const auto draw_row = [&](int r, int from, int to) {
        out += position(r, from);
        for (int c = from; c <= to; ++c) {
            const Cell& cell = wanted[index(r, c)];
            if (cell.attr != drawn_attr) {
                out += attribute_bytes(cell.attr);
                drawn_attr = cell.attr;
            }
            out += cell.ch;
        }
    };
    const bool scrolled = scrolls != wanted_scrolls;
    for (int r = 1; r <= kRows; ++r) {
        int from = 0, to = 0;
        for (int c = 1; c <= kCols; ++c) {
            if (!scrolled && wanted[index(r, c)] == shown[index(r, c)]) continue;
            if (from == 0) from = c;
            to = c;
        }
        if (from != 0) draw_row(r, from, to);
    }
    // The cursor goes back to the start of the answer (which also ends the
    // wait to wrap that writing column 80 leaves), with the attribute in
    // force; every screen record is placed with the cursor first anyway.
    out += position(start_row, start_col);
    out += attribute_bytes(attr_);
    cells_ = wanted;
    row_ = start_row;
    col_ = start_col;
    wrap_ = false;
    return out;
}

}  // namespace zef::console
