// I/O lists.
//
// An output list is a sequence of values: integers, reals and character
// items.  An input list is a sequence of targets.  A character variable that
// the record layout transfers in several pieces (a 48-character node name by
// 12A4) enters a list as that many items with pieces(); an implied-do list
// (node number and temperature for i = 1..NTOT) is built with add() in a
// loop and passed as one argument.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zef::fortio {

struct Out {
    enum Kind : std::uint8_t { Int, Real, Char };
    Kind kind = Int;
    std::int64_t i = 0;
    double r = 0.0;
    std::string s;
    bool fit = false;  // a real of a data file: F output never gives asterisks
};

// A real written to a file that programs read back (final temperatures, plot
// file, spreadsheet columns): under an F descriptor a value too wide for the
// field is written in the same width with fewer decimals, or in E form when
// even no decimals do not fit, so that the file reads back.
struct Fitted {
    double v;
};
inline Fitted fitted(float v) {
    return Fitted{static_cast<double>(v)};
}

struct In {
    enum Kind : std::uint8_t { Int, Real, Char };
    Kind kind = Int;
    std::int32_t* i = nullptr;
    float* r = nullptr;
    std::string* s = nullptr;
    int len = -1;         // character length; -1 means the field width
    bool append = false;  // a later piece of a character variable
};

// A character variable of count * len characters transferred as count items
// of len characters each (a 48-character node name by 12A4).  Written, the
// text is blank-padded or cut to that length; read, the pieces are joined
// into the target.
struct Pieces {
    std::string* target = nullptr;  // null for text that is only written
    std::string_view text;
    int count = 0;
    int len = 0;
};

inline Pieces pieces(std::string& text, int count, int len) {
    return Pieces{&text, text, count, len};
}
inline Pieces pieces(std::string_view text, int count, int len) {
    return Pieces{nullptr, text, count, len};
}

class OutList {
public:
    std::vector<Out> items;

    OutList& add(int v) { return push(Out{Out::Int, v, 0.0, {}}); }
    OutList& add(long v) { return push(Out{Out::Int, v, 0.0, {}}); }
    OutList& add(long long v) { return push(Out{Out::Int, v, 0.0, {}}); }
    OutList& add(float v) { return push(Out{Out::Real, 0, static_cast<double>(v), {}}); }
    OutList& add(double v) { return push(Out{Out::Real, 0, v, {}}); }
    OutList& add(Fitted v) { return push(Out{Out::Real, 0, v.v, {}, true}); }
    OutList& add(char c) { return push(Out{Out::Char, 0, 0.0, std::string(1, c)}); }
    OutList& add(std::string_view v) { return push(Out{Out::Char, 0, 0.0, std::string(v)}); }
    OutList& add(const char* v) { return add(std::string_view(v)); }
    OutList& add(const std::string& v) { return add(std::string_view(v)); }
    OutList& add(const OutList& v) {
        items.insert(items.end(), v.items.begin(), v.items.end());
        return *this;
    }
    OutList& add(const Pieces& p);
    OutList& add(bool) = delete;

private:
    // Room for a record's worth of items at the first, not a growth by
    // doubling from one.
    OutList& push(Out o) {
        if (items.capacity() == 0) items.reserve(16);
        items.push_back(std::move(o));
        return *this;
    }
};

// A list item as the record writer takes it: the value, or a view of the
// characters, which the caller keeps alive for the write.  len >= 0 is a
// piece of a character variable: the characters blank-padded to len.
struct Item {
    Out::Kind kind = Out::Int;
    bool fit = false;
    int len = -1;
    std::int64_t i = 0;
    double r = 0.0;
    std::string_view s;
};

// The items of a write in a buffer the caller reuses, so a write allocates
// nothing once the buffer has grown; the same items, in the same order, as
// OutList makes of the same arguments.
class ItemList {
public:
    explicit ItemList(std::vector<Item>& v) : v_(v) { v_.clear(); }

    ItemList& add(int v) { return push(Item{Out::Int, false, -1, v, 0.0, {}}); }
    ItemList& add(long v) { return push(Item{Out::Int, false, -1, v, 0.0, {}}); }
    ItemList& add(long long v) { return push(Item{Out::Int, false, -1, v, 0.0, {}}); }
    ItemList& add(float v) {
        return push(Item{Out::Real, false, -1, 0, static_cast<double>(v), {}});
    }
    ItemList& add(double v) { return push(Item{Out::Real, false, -1, 0, v, {}}); }
    ItemList& add(Fitted v) { return push(Item{Out::Real, true, -1, 0, v.v, {}}); }
    // By reference: the view is of the caller's character.
    ItemList& add(const char& c) { return push(Item{Out::Char, false, -1, 0, 0.0, {&c, 1}}); }
    ItemList& add(std::string_view v) { return push(Item{Out::Char, false, -1, 0, 0.0, v}); }
    ItemList& add(const char* v) { return add(std::string_view(v)); }
    ItemList& add(const std::string& v) { return add(std::string_view(v)); }
    ItemList& add(const OutList& l) {
        for (const Out& o : l.items) push(Item{o.kind, o.fit, -1, o.i, o.r, o.s});
        return *this;
    }
    // Piece k is the text from k * len, cut to len; the writer pads it.
    ItemList& add(const Pieces& p) {
        const std::size_t size = p.text.size();
        for (int k = 0; k < p.count; ++k) {
            const auto from = std::min(size, static_cast<std::size_t>(k) * p.len);
            push(Item{Out::Char, false, p.len, 0, 0.0,
                      p.text.substr(from, static_cast<std::size_t>(p.len))});
        }
        return *this;
    }
    ItemList& add(bool) = delete;

    const std::vector<Item>& items() const { return v_; }

private:
    ItemList& push(const Item& t) {
        v_.push_back(t);
        return *this;
    }
    std::vector<Item>& v_;
};

class InList {
public:
    std::vector<In> items;

    InList& add(std::int32_t& v) { return push(In{In::Int, &v, nullptr, nullptr, -1, false}); }
    InList& add(float& v) { return push(In{In::Real, nullptr, &v, nullptr, -1, false}); }
    // A character variable as long as the field that fills it.
    InList& add(std::string& v) { return push(In{In::Char, nullptr, nullptr, &v, -1, false}); }
    InList& add(const InList& v) {
        items.insert(items.end(), v.items.begin(), v.items.end());
        return *this;
    }
    InList& add(const Pieces& p);

private:
    InList& push(In t) {
        if (items.capacity() == 0) items.reserve(16);
        items.push_back(t);
        return *this;
    }
};

}  // namespace zef::fortio
