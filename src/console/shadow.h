// What the terminal shows, kept by the console so that it can put right
// what the terminal's own echo of a long answer did to the screen.
//
// The terminal echoes an answer where the cursor stands, character by
// character, wrapping after column 80 and scrolling the whole screen at the
// bottom row; the program does not draw it.  An answer that stays left of
// the frame's right edge (column 79) is left as echoed.  A longer one is
// cut back: its characters in the answer's row up to column 78 stay, and
// every other cell it reached (the frame, the rows below, or the whole
// screen when it scrolled) is drawn again as the program last drew it.
//
// The screen is kept in the bytes the program writes (code page 437 text
// and the ANSI sequences of the screen routines), one byte a cell.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zef::console {

class ShadowScreen {
public:
    static constexpr int kRows = 25;
    static constexpr int kCols = 80;
    // The last column an echoed answer may keep: left of the frame.
    static constexpr int kLastAnswerColumn = 78;

    // Bytes the program sends to the terminal.
    void feed(std::string_view bytes);

    // The terminal has echoed `typed` and the line end.  Returns the bytes
    // that redraw what the echo should not have touched, in code page 437
    // (empty when the answer fitted), and brings the kept screen up to
    // date with what the terminal then shows.
    std::string echoed(std::string_view typed);

private:
    struct Cell {
        char ch = ' ';
        int attr = 0;
        bool operator==(const Cell&) const = default;
    };
    using Cells = std::array<Cell, kRows * kCols>;

    static std::size_t index(int row, int col) {
        return static_cast<std::size_t>((row - 1) * kCols + (col - 1));
    }
    void byte(char b);
    void sequence(char final);
    void put(Cells& cells, int& row, int& col, bool& wrap, char ch, int attr, int& scrolls) const;
    static void line_feed(Cells& cells, int& row, int& scrolls);
    static std::string attribute_bytes(int attr);

    Cells cells_{};
    int row_ = 1;
    int col_ = 1;
    bool wrap_ = false;
    int attr_ = 0;
    enum class State { Text, Esc, Csi } state_ = State::Text;
    // The CSI sequence being read: its first two numbers ("5;24" gives 5
    // and 24), -1 for an empty or missing one, read as its bytes come;
    // plain while it holds only digits and semicolons.  Every sequence the
    // screens use has one or two numbers.
    struct Csi {
        int p[2] = {-1, -1};
        std::size_t k = 0;
        bool plain = true;
        void take(char c) {
            if (c == ';') {
                ++k;
            } else if (c >= '0' && c <= '9') {
                if (k < 2) p[k] = (p[k] < 0 ? 0 : p[k] * 10) + (c - '0');
            } else {
                plain = false;
            }
        }
    } csi_;
};

}  // namespace zef::console
