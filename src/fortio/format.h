// Format programs.
//
// A format text such as "(1X,I5,2(F10.3,2X),'END')" is parsed once into an
// immutable program: a list of nodes (edit descriptors, literals, record ends
// and parenthesised groups with repeat counts) plus the place where format
// reversion resumes.  The record writer and the record reader walk the same
// program.  Parsed programs are cached by their text, so a format written in
// the code costs one parse per run.
//
// Rules kept: blanks outside literals are insignificant; letters may be upper
// or lower case; commas may be left out next to a slash; reversion resumes at
// the last outermost group (with its repeat count), or at the start of the
// format when it has no group.
#pragma once

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zef::fortio {

// A malformed format or a list item that its edit descriptor cannot take.
// Both are faults of the program, never of the user's data.
class FormatError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class Op : std::uint8_t {
    I,      // Iw      integer
    F,      // Fw.d    real, fixed point
    E,      // Ew.d    real, exponent form
    A,      // A, Aw   characters
    X,      // nX      skip n columns
    Lit,    // 'text' or nHtext
    Slash,  // /       end of record
    BN,     // blanks in numeric input are ignored (always so here)
    Group,  // r( ... )
};

struct Node {
    Op op = Op::Lit;
    int repeat = 1;          // repeat count of a descriptor, a slash or a group
    int w = 0;               // field width; for A, 0 means the item's own length
    int d = 0;               // decimals of F and E
    std::string text;        // literal text
    std::vector<Node> kids;  // group contents
};

constexpr bool is_data(Op op) {
    return op == Op::I || op == Op::F || op == Op::E || op == Op::A;
}

// One step of a format laid out flat: a data descriptor, a slash, or a
// literal (nX as that many blanks, neighbouring literals joined) whose
// text is chars [at, at + len) of the program's literal pool.
struct Step {
    Op op = Op::Lit;
    int w = 0;
    int d = 0;
    std::uint32_t at = 0;
    std::uint32_t len = 0;
};

struct Program {
    std::string text;
    std::vector<Node> items;       // outermost list
    std::size_t reversion = 0;     // index into items where reversion resumes
    bool has_data = false;         // any I, F, E or A anywhere
    bool revert_has_data = false;  // any data descriptor from the reversion point on
    // The same program with its groups and repeat counts written out, in
    // the order the tree is walked, when that stays small: the record writer
    // and reader then run down a list instead of walking the tree.  Joining
    // literals changes nothing, since processing can only stop at a data
    // descriptor; they are not joined across the reversion point.
    bool flat_ok = false;
    std::vector<Step> flat;
    std::size_t flat_reversion = 0;  // index into flat of items[reversion]
    std::string pool;
};

// The limits of a flat layout; a format beyond them is walked as a tree.
inline constexpr std::size_t kMaxFlatSteps = 4096;
inline constexpr std::size_t kMaxFlatPool = 65536;

namespace detail {

[[noreturn]] void format_error(std::string_view text, const char* why);

constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

struct DescriptorRow {
    char letter;
    Op op;
    bool width_required;
    bool decimals_required;
};

// The data edit descriptors the system uses.
inline constexpr DescriptorRow kDescriptors[] = {
    {'I', Op::I, true, false},
    {'F', Op::F, true, true},
    {'E', Op::E, true, true},
    {'A', Op::A, false, false},
};

// The row of a descriptor letter, -1 when there is none.  An index, not a
// pointer: g++ cannot compare a pointer into the table with nullptr in a
// constant expression when it checks for undefined behaviour.
constexpr int find_descriptor(char c) {
    for (int k = 0; k < static_cast<int>(std::size(kDescriptors)); ++k)
        if (kDescriptors[k].letter == c) return k;
    return -1;
}

// What the parser makes: the program's nodes, or, for the check made when
// the program is compiled, nothing at all, so that the check needs no
// allocation in a constant expression.
template <bool Build>
struct Made;

template <>
struct Made<true> {
    using Item = Node;
    using Text = std::string;
    using List = std::vector<Node>;
};

template <>
struct Made<false> {
    struct Text {
        constexpr Text() = default;
        constexpr explicit Text(std::string_view) {}
        constexpr Text& operator+=(char) { return *this; }
    };
    struct List {
        template <class T>
        constexpr void push_back(T&&) {}
    };
    struct Item {
        Op op = Op::Lit;
        int repeat = 1;
        int w = 0;
        int d = 0;
        Text text;
        List kids;
    };
};

template <bool Build>
class Parser {
    using Item = typename Made<Build>::Item;
    using Text = typename Made<Build>::Text;
    using List = typename Made<Build>::List;

public:
    constexpr explicit Parser(std::string_view text) : s_(text) {}

    constexpr Program run() requires Build {
        Program p;
        p.text = std::string(s_);
        p.items = outer();
        p.reversion = 0;
        for (std::size_t i = 0; i < p.items.size(); ++i)
            if (p.items[i].op == Op::Group) p.reversion = i;
        p.has_data = any_data(p.items, 0);
        p.revert_has_data = any_data(p.items, p.reversion);
        p.flat_ok = true;
        bool joinable = false;
        for (std::size_t i = 0; i < p.items.size() && p.flat_ok; ++i) {
            if (i == p.reversion) {
                p.flat_reversion = p.flat.size();
                joinable = false;
            }
            p.flat_ok = lay_out(p, p.items[i], joinable);
        }
        if (!p.flat_ok) {
            p.flat.clear();
            p.pool.clear();
            p.flat_reversion = 0;
        }
        return p;
    }

    constexpr void check() requires(!Build) { outer(); }

private:
    constexpr List outer() {
        skip_blanks();
        if (!eat('(')) fail("format must begin with (");
        List items = list();
        skip_blanks();
        if (pos_ != s_.size()) fail("text after the closing )");
        return items;
    }

    // Throws FormatError.  In a constant expression the call of the
    // throwing function is what stops the build; the empty reason, never
    // passed, only keeps this a function that can be constant.
    constexpr void fail(const char* why) const {
        if (why == nullptr) return;
        format_error(s_, why);
    }

    // Appends node n to p's flat steps; false when they grow too large.
    // joinable: the last step is a literal that more text may extend.
    static constexpr bool lay_out(Program& p, const Node& n, bool& joinable) {
        auto literal = [&](std::string_view text, std::size_t times) {
            const std::size_t len = text.size() * times;
            if (p.pool.size() + len > kMaxFlatPool) return false;
            for (std::size_t r = 0; r < times; ++r) p.pool += text;
            if (joinable) {
                p.flat.back().len += static_cast<std::uint32_t>(len);
            } else {
                Step st;
                st.at = static_cast<std::uint32_t>(p.pool.size() - len);
                st.len = static_cast<std::uint32_t>(len);
                p.flat.push_back(st);
                joinable = true;
            }
            return true;
        };
        switch (n.op) {
            case Op::Group:
                for (int r = 0; r < n.repeat; ++r)
                    for (const Node& k : n.kids)
                        if (!lay_out(p, k, joinable)) return false;
                break;
            case Op::Lit:
                if (!literal(n.text, 1)) return false;
                break;
            case Op::X:
                if (!literal(" ", static_cast<std::size_t>(n.w))) return false;
                break;
            case Op::BN: break;
            default:
                for (int r = 0; r < n.repeat; ++r) {
                    Step st;
                    st.op = n.op;
                    st.w = n.w;
                    st.d = n.d;
                    p.flat.push_back(st);
                    if (p.flat.size() > kMaxFlatSteps) return false;
                }
                joinable = false;
        }
        return p.flat.size() <= kMaxFlatSteps && p.pool.size() <= kMaxFlatPool;
    }

    static constexpr bool any_data(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t i = from; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (is_data(n.op)) return true;
            if (n.op == Op::Group && any_data(n.kids, 0)) return true;
        }
        return false;
    }

    constexpr void skip_blanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    constexpr bool at_end() const { return pos_ >= s_.size(); }
    constexpr char peek() const { return at_end() ? '\0' : s_[pos_]; }
    constexpr char upper() const { return to_upper(peek()); }
    constexpr bool eat(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }

    // Digits with blanks between them, as in "1 2X"; -1 when none.
    constexpr int number() {
        skip_blanks();
        if (!is_digit(peek())) return -1;
        long v = 0;
        while (true) {
            skip_blanks();
            if (!is_digit(peek())) break;
            v = v * 10 + (peek() - '0');
            if (v > 100000) fail("number too large");
            ++pos_;
        }
        return static_cast<int>(v);
    }

    constexpr List list() {
        List out;
        bool need_separator = false;
        bool after_slash = false;
        while (true) {
            skip_blanks();
            if (at_end()) fail("missing )");
            if (eat(')')) return out;
            if (eat(',')) {
                if (!need_separator && !after_slash) fail("misplaced comma");
                need_separator = after_slash = false;
                continue;
            }
            if (need_separator && peek() != '/') fail("missing comma");
            Item n = item();
            // A slash needs no comma on either side.
            after_slash = n.op == Op::Slash;
            need_separator = !after_slash;
            out.push_back(std::move(n));
        }
    }

    constexpr Item item() {
        Item n;
        const int count = number();
        skip_blanks();
        const char c = upper();
        if (c == '(') {
            ++pos_;
            n.op = Op::Group;
            n.repeat = count < 0 ? 1 : count;
            if (n.repeat == 0) fail("zero repeat count");
            n.kids = list();
            return n;
        }
        if (c == '\'' || c == '"') {
            if (count >= 0) fail("repeat count before a literal");
            n.op = Op::Lit;
            n.text = quoted(c);
            return n;
        }
        if (c == 'H') {
            if (count <= 0) fail("H needs a character count");
            ++pos_;
            if (pos_ + static_cast<std::size_t>(count) > s_.size())
                fail("H literal runs past the end");
            n.op = Op::Lit;
            n.text = Text(s_.substr(pos_, static_cast<std::size_t>(count)));
            pos_ += static_cast<std::size_t>(count);
            return n;
        }
        if (c == 'X') {
            ++pos_;
            n.op = Op::X;
            n.w = count < 0 ? 1 : count;
            return n;
        }
        if (c == '/') {
            ++pos_;
            n.op = Op::Slash;
            n.repeat = count < 0 ? 1 : count;
            return n;
        }
        if (c == 'B') {
            if (count >= 0) fail("repeat count before BN");
            ++pos_;
            skip_blanks();
            if (upper() != 'N') fail("only BN is known");
            ++pos_;
            n.op = Op::BN;
            return n;
        }
        const int k = find_descriptor(c);
        if (k < 0) fail("unknown edit descriptor");
        const DescriptorRow* row = &kDescriptors[k];
        ++pos_;
        n.op = row->op;
        n.repeat = count < 0 ? 1 : count;
        if (n.repeat == 0) fail("zero repeat count");
        const int w = number();
        if (w < 0 && row->width_required) fail("field width missing");
        if (w == 0) fail("zero field width");
        n.w = w < 0 ? 0 : w;
        skip_blanks();
        if (row->decimals_required) {
            if (!eat('.')) fail("decimals missing");
            const int d = number();
            if (d < 0) fail("decimals missing");
            if (n.op == Op::E && d == 0) fail("E needs at least one digit");
            n.d = d;
        }
        return n;
    }

    constexpr Text quoted(char q) {
        ++pos_;
        Text t;
        while (true) {
            if (at_end()) fail("unterminated literal");
            char ch = s_[pos_++];
            if (ch == q) {
                if (peek() == q) {
                    t += q;
                    ++pos_;
                    continue;
                }
                return t;
            }
            t += ch;
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace detail

// Parses a format text; throws FormatError with a short message.
constexpr Program parse(std::string_view text) {
    return detail::Parser<true>(text).run();
}

// The same checks as parse, building nothing: usable in constant
// expressions under every compiler, where a malformed format stops the build.
constexpr bool check(std::string_view text) {
    detail::Parser<false>(text).check();
    return true;
}

// A format text of the program.  Built from a literal, it is parsed when
// the program is compiled, so a malformed format in the code does not build;
// runtime() wraps a format text made while the program runs.
//
class FormatText {
public:
    consteval FormatText(const char* text) : text_(text) { (void)check(text_); }
    static FormatText runtime(std::string_view text) { return FormatText(Unchecked{}, text); }
    constexpr std::string_view text() const { return text_; }

private:
    struct Unchecked {};
    constexpr FormatText(Unchecked, std::string_view text) : text_(text) {}
    std::string_view text_;
};

// The cached program for a format text.
const Program& compile(std::string_view text);

}  // namespace zef::fortio
