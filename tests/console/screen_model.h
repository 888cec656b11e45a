// A 25 by 80 ANSI screen for the tests: the console's bytes go in, the
// cells come out.
//
// It understands what the program's screens are made of and no more:
// ESC [ r ; c H, ESC [ n J (2 clears the screen, the cursor stays), ESC [ n K,
// ESC [ n m (0 resets, any other n adds to the attribute in force), ESC [ n A,
// ESC [ n B (stops at the bottom row, never scrolls), BS, CR, LF and FF
// (both one row down, scrolling at the bottom), UTF-8 characters and
// printable bytes.  Writing into column 80 leaves the cursor there with a
// wrap pending, as terminals do, so the next character starts a new row.
// Anything else is kept in unknown() so that a test can insist on nothing
// strange reaching the terminal.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zef::test {

// Attribute bits: attr_bit(n) is set by ESC [ n m.
constexpr int attr_bit(int n) {
    return 1 << n;
}
inline constexpr int kNormal = 0;
inline constexpr int kBold = attr_bit(1);
inline constexpr int kReverse = attr_bit(7);

struct Cell {
    std::string ch = " ";  // one character, UTF-8
    int attr = kNormal;    // the attribute in force when it was written
    bool written = false;  // false until a character is written to it
};

class ScreenModel {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;

    void feed(std::string_view bytes) {
        for (char c : bytes) byte(static_cast<unsigned char>(c));
    }

    const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
    // n characters from (row, col), as UTF-8.
    std::string text(int row, int col, int n) const {
        std::string s;
        for (int k = 0; k < n && col + k <= kCols; ++k) s += at(row, col + k).ch;
        return s;
    }
    std::string row_text(int row) const { return text(row, 1, kCols); }
    // True when every cell from (row, col) to the end of the row is blank.
    bool blank_from(int row, int col) const {
        for (int c = col; c <= kCols; ++c)
            if (at(row, c).ch != " ") return false;
        return true;
    }

    int row() const { return row_; }
    int col() const { return col_; }
    int attr() const { return attr_; }
    int scrolls() const { return scrolls_; }
    const std::vector<std::string>& unknown() const { return unknown_; }

private:
    enum class State { Text, Esc, Csi, Utf8 };

    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
    }

    void byte(unsigned char b) {
        switch (state_) {
            case State::Esc:
                if (b == '[') {
                    state_ = State::Csi;
                    seq_.clear();
                } else {
                    unknown_.push_back(std::string("ESC ") + static_cast<char>(b));
                    state_ = State::Text;
                }
                return;
            case State::Csi:
                if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::Text;
                    csi(static_cast<char>(b));
                } else {
                    seq_ += static_cast<char>(b);
                }
                return;
            case State::Utf8:
                if ((b & 0xC0) == 0x80) {
                    pending_ += static_cast<char>(b);
                    if (--more_ == 0) {
                        state_ = State::Text;
                        put(pending_);
                    }
                    return;
                }
                unknown_.push_back("broken UTF-8");
                state_ = State::Text;
                break;
            case State::Text: break;
        }
        if (b == 27) {
            state_ = State::Esc;
        } else if (b == '\r') {
            col_ = 1;
            wrap_ = false;
        } else if (b == '\n' || b == '\f') {
            line_feed();
        } else if (b == 8) {
            if (col_ > 1) --col_;
            wrap_ = false;
        } else if (b < 32 || b == 127) {
            unknown_.push_back("control " + std::to_string(b));
        } else if (b < 128) {
            put(std::string(1, static_cast<char>(b)));
        } else if (b >= 0xC2 && b <= 0xF4) {
            state_ = State::Utf8;
            more_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            pending_ = std::string(1, static_cast<char>(b));
        } else {
            unknown_.push_back("byte " + std::to_string(b));
        }
    }

    void put(const std::string& ch) {
        if (wrap_) {
            col_ = 1;
            line_feed();
        }
        Cell& c = cells_[index(row_, col_)];
        c.ch = ch;
        c.attr = attr_;
        c.written = true;
        if (col_ < kCols)
            ++col_;
        else
            wrap_ = true;
    }

    void line_feed() {
        wrap_ = false;
        if (row_ < kRows) {
            ++row_;
            return;
        }
        ++scrolls_;
        for (int r = 1; r < kRows; ++r)
            for (int c = 1; c <= kCols; ++c) cells_[index(r, c)] = cells_[index(r + 1, c)];
        for (int c = 1; c <= kCols; ++c) cells_[index(kRows, c)] = Cell{};
    }

    std::vector<int> params() const {
        std::vector<int> p(1, -1);
        for (char c : seq_) {
            if (c == ';') {
                p.push_back(-1);
            } else if (c >= '0' && c <= '9') {
                p.back() = (p.back() < 0 ? 0 : p.back() * 10) + (c - '0');
            } else {
                return {};
            }
        }
        return p;
    }

    void csi(char final) {
        const std::vector<int> p = params();
        auto arg = [&](std::size_t k, int dflt) { return k < p.size() && p[k] >= 0 ? p[k] : dflt; };
        const bool one = p.size() == 1;
        wrap_ = false;
        if (final == 'H' && !p.empty() && p.size() <= 2) {
            row_ = std::clamp(arg(0, 1), 1, kRows);
            col_ = std::clamp(arg(1, 1), 1, kCols);
        } else if (final == 'J' && one && arg(0, 0) == 2) {
            for (Cell& c : cells_) c = Cell{};
        } else if (final == 'K' && one && arg(0, 0) <= 2) {
            const int n = arg(0, 0);
            for (int c = n == 0 ? col_ : 1; c <= (n == 1 ? col_ : kCols); ++c)
                cells_[index(row_, c)] = Cell{};
        } else if (final == 'm' && one) {
            const int n = arg(0, 0);
            if (n == 0)
                attr_ = kNormal;
            else if (n < 30)
                attr_ |= attr_bit(n);
            else
                unknown_.push_back("ESC [" + seq_ + "m");
        } else if (final == 'A' && one) {
            row_ = std::max(1, row_ - std::max(1, arg(0, 1)));
        } else if (final == 'B' && one) {
            row_ = std::min(kRows, row_ + std::max(1, arg(0, 1)));
        } else {
            unknown_.push_back("ESC [" + seq_ + final);
        }
    }

    std::array<Cell, kRows * kCols> cells_{};
    int row_ = 1;
    int col_ = 1;
    int attr_ = kNormal;
    bool wrap_ = false;
    int scrolls_ = 0;
    State state_ = State::Text;
    std::string seq_;
    std::string pending_;
    int more_ = 0;
    std::vector<std::string> unknown_;
};

}  // namespace zef::test
