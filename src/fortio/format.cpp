// Format parser.  One recursive-descent pass over the text; the descriptor
// table below says, for each letter, which fields it needs.
#include "fortio/format.h"

#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace zef::fortio {

namespace {

struct DescriptorRow {
    char letter;
    Op op;
    bool width_required;
    bool decimals_required;
};

// The data edit descriptors the system uses.
constexpr DescriptorRow kDescriptors[] = {
    {'I', Op::I, true, false},
    {'F', Op::F, true, true},
    {'E', Op::E, true, true},
    {'A', Op::A, false, false},
};

const DescriptorRow* find_descriptor(char c) {
    for (const auto& row : kDescriptors)
        if (row.letter == c) return &row;
    return nullptr;
}

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    Program run() {
        Program p;
        p.text = std::string(s_);
        skip_blanks();
        if (!eat('(')) fail("format must begin with (");
        p.items = list();
        skip_blanks();
        if (pos_ != s_.size()) fail("text after the closing )");
        p.reversion = 0;
        for (std::size_t i = 0; i < p.items.size(); ++i)
            if (p.items[i].op == Op::Group) p.reversion = i;
        p.has_data = any_data(p.items, 0);
        p.revert_has_data = any_data(p.items, p.reversion);
        return p;
    }

private:
    [[noreturn]] void fail(const char* why) const {
        throw FormatError(std::string("bad format ") + std::string(s_) + ": " + why);
    }

    static bool any_data(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t i = from; i < nodes.size(); ++i) {
            const Node& n = nodes[i];
            if (is_data(n.op)) return true;
            if (n.op == Op::Group && any_data(n.kids, 0)) return true;
        }
        return false;
    }

    void skip_blanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    bool at_end() const { return pos_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : s_[pos_]; }
    char upper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))); }
    bool eat(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }

    // Digits with blanks between them, as in "1 2X"; -1 when none.
    int number() {
        skip_blanks();
        if (!std::isdigit(static_cast<unsigned char>(peek()))) return -1;
        long v = 0;
        while (true) {
            skip_blanks();
            if (!std::isdigit(static_cast<unsigned char>(peek()))) break;
            v = v * 10 + (peek() - '0');
            if (v > 100000) fail("number too large");
            ++pos_;
        }
        return static_cast<int>(v);
    }

    std::vector<Node> list() {
        std::vector<Node> out;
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
            Node n = item();
            // A slash needs no comma on either side.
            after_slash = n.op == Op::Slash;
            need_separator = !after_slash;
            out.push_back(std::move(n));
        }
    }

    Node item() {
        Node n;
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
            if (pos_ + static_cast<std::size_t>(count) > s_.size()) fail("H literal runs past the end");
            n.op = Op::Lit;
            n.text = std::string(s_.substr(pos_, static_cast<std::size_t>(count)));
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
        const DescriptorRow* row = find_descriptor(c);
        if (row == nullptr) fail("unknown edit descriptor");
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

    std::string quoted(char q) {
        ++pos_;
        std::string t;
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

}  // namespace

bool is_data(Op op) { return op == Op::I || op == Op::F || op == Op::E || op == Op::A; }

Program parse(std::string_view text) { return Parser(text).run(); }

const Program& compile(std::string_view text) {
    static std::mutex mu;
    static std::unordered_map<std::string, std::unique_ptr<Program>> cache;
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(std::string(text));
    if (it != cache.end()) return *it->second;
    auto p = std::make_unique<Program>(parse(text));
    const Program& ref = *p;
    cache.emplace(std::string(text), std::move(p));
    return ref;
}

}  // namespace zef::fortio
