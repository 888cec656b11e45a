// Format interpreter.  A walk over the program tree; a Stop is signalled by
// returning false from every level once a data descriptor meets an empty
// list.
#include "fortio/record.h"

#include <algorithm>
#include <cctype>

#include "fortio/edit.h"

namespace zef::fortio {

// Pads or cuts the whole text first and then slices it. "PUMP ROOM" as 3 pieces of 4 becomes the
// items "PUMP", " ROO" and "M   ". Each slice is copied into its item's own string, so the local
// buffer may go when the call returns.
OutList& OutList::add(const Pieces& p) {
    std::string all(
        p.text.substr(0, std::min(p.text.size(), static_cast<std::size_t>(p.count * p.len))));
    all.resize(static_cast<std::size_t>(p.count * p.len), ' ');
    for (int k = 0; k < p.count; ++k)
        add(std::string_view(all).substr(static_cast<std::size_t>(k * p.len),
                                         static_cast<std::size_t>(p.len)));
    return *this;
}

// Every piece points at the same target. The first piece clears it and the later ones append, so
// they must be read in list order.
InList& InList::add(const Pieces& p) {
    if (p.target == nullptr) throw FormatError("read into text that cannot change");
    for (int k = 0; k < p.count; ++k)
        items.push_back(In{In::Char, nullptr, nullptr, p.target, p.len, k > 0});
    return *this;
}

namespace {

// Makes the text of a write in one pass over the items. The position in the list carries over from
// one pass of the format to the next, and what is left after a pass decides whether the format
// reverts.
class Writer {
public:
    Writer(const std::vector<Item>& items, Records& out)
        : list_(items), out_(out.text), ends_(out.ends) {
        out_.clear();
        ends_.clear();
    }

    // A pass that ends with items left starts a new record at the reversion point. With (2I5) and
    // three integers, the first pass writes two, the second writes one and stops at its other I5,
    // giving two records. An empty list still gives one record, holding whatever stands before the
    // first data descriptor.
    void run(const Program& p) {
        if (p.flat_ok ? steps(p, 0) : walk(p.items, 0)) {
            while (next_ < list_.size()) {
                // A pass from the reversion point that takes no item would repeat for ever.
                // (I5,(1X)) has data but reverts to the group without any, so a second integer
                // ends here.
                if (!p.revert_has_data)
                    throw FormatError("format " + p.text + " has no data descriptor for the list");
                end_record();
                if (!(p.flat_ok ? steps(p, p.flat_reversion) : walk(p.items, p.reversion))) break;
            }
        }
        end_record();
    }

private:
    void end_record() {
        // The end is noted before the newline goes in, so it is the offset of that newline and the
        // next record begins one character later.
        ends_.push_back(out_.size());
        out_.push_back('\n');
    }

    // False once the list is exhausted at a data descriptor.
    bool walk(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t k = from; k < nodes.size(); ++k) {
            const Node& n = nodes[k];
            switch (n.op) {
                case Op::Group:
                    for (int r = 0; r < n.repeat; ++r)
                        if (!walk(n.kids, 0)) return false;
                    break;
                case Op::Lit: out_ += n.text; break;
                case Op::X: out_.append(static_cast<std::size_t>(n.w), ' '); break;
                case Op::Slash:
                    for (int r = 0; r < n.repeat; ++r) end_record();
                    break;
                case Op::BN: break;
                default:
                    for (int r = 0; r < n.repeat; ++r) {
                        // Tested before each repetition, so 3I5 with two items writes two fields
                        // and stops. Literals and skips after the last item are still written, up
                        // to the next data descriptor.
                        if (next_ >= list_.size()) return false;
                        edit(n, list_[next_++]);
                    }
            }
        }
        return true;
    }

    // The flat form of walk.
    bool steps(const Program& p, std::size_t from) {
        const Step* st = p.flat.data();
        const std::size_t count = p.flat.size();
        const char* pool = p.pool.data();
        for (std::size_t k = from; k < count; ++k) {
            const Step& n = st[k];
            switch (n.op) {
                // Covers nX too, which the flat layout stores as blanks in the pool.
                case Op::Lit: out_.append(pool + n.at, n.len); break;
                // No repeat loop is needed: the layout has one step for each repetition.
                case Op::Slash: end_record(); break;
                default:
                    if (next_ >= list_.size()) return false;
                    edit(n, list_[next_++]);
            }
        }
        return true;
    }

    // A template because the tree walk passes a Node and the flat walk a Step; both have op, w and
    // d.
    template <class N>
    void edit(const N& n, const Item& o) {
        switch (n.op) {
            case Op::I:
                // Item kinds are not converted: a mismatch throws, while a value too wide for its
                // field is left to the put function.
                if (o.kind != Out::Int) throw FormatError("I edit of a non-integer item");
                put_int(out_, o.i, n.w);
                break;
            case Op::F:
                if (o.kind != Out::Real) throw FormatError("F edit of a non-real item");
                if (o.fit)
                    put_fixed_fit(out_, o.r, n.w, n.d);
                else
                    put_fixed(out_, o.r, n.w, n.d);
                break;
            case Op::E:
                if (o.kind != Out::Real) throw FormatError("E edit of a non-real item");
                put_exp(out_, o.r, n.w, n.d);
                break;
            default:
                if (o.kind != Out::Char) throw FormatError("A edit of a non-character item");
                if (o.len < 0) {
                    if (n.w == 0)
                        out_ += o.s;
                    else
                        put_chars(out_, o.s, n.w);
                } else {
                    put_piece(o.s, static_cast<std::size_t>(o.len), n.w);
                }
        }
    }

    // A piece: s blank-padded to len (s is never longer), then as a
    // character item of that length.
    void put_piece(std::string_view s, std::size_t len, int w) {
        // Unsigned, so it would wrap if s were longer than len; ItemList cuts each piece to its
        // length beforehand.
        const std::size_t pad = len - s.size();
        // For s "AB" and len 4: w of 0 or 4 gives "AB  ", 6 gives "  AB  ", 1 gives "A" and 3
        // gives "AB ".
        if (w == 0 || static_cast<std::size_t>(w) == len) {
            out_ += s;
            out_.append(pad, ' ');
        } else if (static_cast<std::size_t>(w) > len) {
            out_.append(static_cast<std::size_t>(w) - len, ' ');
            out_ += s;
            out_.append(pad, ' ');
        } else if (static_cast<std::size_t>(w) <= s.size()) {
            out_ += s.substr(0, static_cast<std::size_t>(w));
        } else {
            out_ += s;
            out_.append(static_cast<std::size_t>(w) - s.size(), ' ');
        }
    }

    const std::vector<Item>& list_;
    std::size_t next_ = 0;
    std::string& out_;
    std::vector<std::size_t>& ends_;
};

// Fills the targets by the same passes as Writer. False from walk or steps means that the list is
// filled, the input has ended or a field is bad; status_ tells these apart, and its default value
// means success.
class Reader {
public:
    Reader(InList& l, RecordSource& src) : list_(l.items), src_(src) {}

    ReadStatus run(const Program& p) {
        // One record is read even for an empty list.
        if (!next_record()) return status_;
        if (p.flat_ok ? steps(p, 0) : walk(p.items, 0)) {
            while (next_ < list_.size()) {
                if (!p.revert_has_data)
                    throw FormatError("format " + p.text + " has no data descriptor for the list");
                // When the input ends here, targets filled by earlier passes keep their values.
                if (!next_record()) return status_;
                if (!(p.flat_ok ? steps(p, p.flat_reversion) : walk(p.items, p.reversion))) break;
            }
        }
        return status_;
    }

private:
    bool next_record() {
        if (!src_.next_into(rec_)) {
            status_ = ReadStatus{ReadStatus::End, "end of file"};
            return false;
        }
        pos_ = 0;
        return true;
    }

    // The next w columns of the record, as far as the record goes: the
    // rest of the field is blank.
    std::string_view field(int w) {
        std::string_view f;
        if (pos_ < rec_.size())
            f = std::string_view(rec_).substr(pos_, static_cast<std::size_t>(w));
        // Moves on by the full width even past the record's end. With fields of 5 on "12345678"
        // the views are "12345", "678" and then empty, which a numeric edit reads as 0.
        pos_ += static_cast<std::size_t>(w);
        return f;
    }

    bool walk(const std::vector<Node>& nodes, std::size_t from) {
        for (std::size_t k = from; k < nodes.size(); ++k) {
            const Node& n = nodes[k];
            switch (n.op) {
                case Op::Group:
                    for (int r = 0; r < n.repeat; ++r)
                        if (!walk(n.kids, 0)) return false;
                    break;
                // Literal columns are skipped without comparing them with the text.
                case Op::Lit: pos_ += n.text.size(); break;
                case Op::X: pos_ += static_cast<std::size_t>(n.w); break;
                // A slash reads on even when the list is already filled, so (I5/) with one target
                // needs a second record and reports End without it.
                case Op::Slash:
                    for (int r = 0; r < n.repeat; ++r)
                        if (!next_record()) return false;
                    break;
                case Op::BN: break;
                default:
                    for (int r = 0; r < n.repeat; ++r) {
                        // Leaves status_ as it is, so a filled list counts as success.
                        if (next_ >= list_.size()) return false;
                        if (!edit(n, list_[next_++])) return false;
                    }
            }
        }
        return true;
    }

    // The flat form of walk.
    bool steps(const Program& p, std::size_t from) {
        const Step* st = p.flat.data();
        const std::size_t count = p.flat.size();
        for (std::size_t k = from; k < count; ++k) {
            const Step& n = st[k];
            switch (n.op) {
                case Op::Lit: pos_ += n.len; break;
                case Op::Slash:
                    if (!next_record()) return false;
                    break;
                default:
                    if (next_ >= list_.size()) return false;
                    if (!edit(n, list_[next_++])) return false;
            }
        }
        return true;
    }

    template <class N>
    bool edit(const N& n, In& t) {
        switch (n.op) {
            case Op::I:
                if (t.kind != In::Int) throw FormatError("I edit of a non-integer target");
                if (read_int(field(n.w), *t.i)) return true;
                return fail("cannot read an integer");
            // Both share one reader, which accepts a point or an exponent as written; d matters
            // for digits without a point, so 12345 under F5.2 is 123.45.
            case Op::F:
            case Op::E:
                if (t.kind != In::Real) throw FormatError("F or E edit of a non-real target");
                if (read_real(field(n.w), n.d, *t.r)) return true;
                return fail("cannot read a real number");
            default: {
                if (t.kind != In::Char) throw FormatError("A edit of a non-character target");
                int w = n.w;
                if (w == 0) {
                    // A plain string target has length -1, leaving nothing to take the width from.
                    if (t.len < 0) throw FormatError("A without width needs a character length");
                    w = t.len;
                }
                // The field is blank-padded to w; a target of len characters
                // takes its last len, or the field and blanks to len.
                const std::string_view f = field(w);
                const auto width = static_cast<std::size_t>(w);
                const std::size_t len = t.len >= 0 ? static_cast<std::size_t>(t.len) : width;
                // Columns dropped on the left. Width 6 into length 4 gives 2, so "ABCDEF" leaves
                // "CDEF".
                const std::size_t from = len <= width ? width - len : 0;
                std::string& to = *t.s;
                if (!t.append) to.clear();
                // A short record can end before the kept columns begin, and substr would throw for
                // a start beyond the end.
                if (from < f.size()) to.append(f.substr(from));
                // Blanks for kept columns that the record lacks. With width 6, length 4 and field
                // "ABC", "C" is followed by 6 - 3 = 3 blanks.
                to.append(width - std::max(from, f.size()), ' ');
                if (len > width) to.append(len - width, ' ');
                return true;
            }
        }
    }

    bool fail(const char* why) {
        status_ = ReadStatus{ReadStatus::Error, why};
        return false;
    }

    std::vector<In>& list_;
    RecordSource& src_;
    std::size_t next_ = 0;
    // Views from field() point into this buffer, so they must be used before the next record is
    // read.
    std::string rec_;
    std::size_t pos_ = 0;
    ReadStatus status_;
};

}  // namespace

void write_items(const Program& p, const std::vector<Item>& items, Records& out) {
    // Checked before the Writer clears out, so out is untouched when this throws.
    if (!items.empty() && !p.has_data)
        throw FormatError("format " + p.text + " has no data descriptor for the list");
    Writer(items, out).run(p);
}

std::vector<std::string> write_records(const Program& p, const OutList& list) {
    std::vector<Item> items;
    // The items view the strings of list, which outlives the write. Pieces in an OutList are
    // already padded and pass as ordinary character items.
    ItemList(items).add(list);
    Records out;
    write_items(p, items, out);
    std::vector<std::string> recs;
    recs.reserve(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) recs.emplace_back(out.record(k));
    return recs;
}

ReadStatus read_records(const Program& p, InList& list, RecordSource& src) {
    // Thrown before a record is taken from src.
    if (!list.items.empty() && !p.has_data)
        throw FormatError("format " + p.text + " has no data descriptor for the list");
    return Reader(list, src).run(p);
}

// Takes the first token of the first record that is not blank and drops the rest of that record: "
// 42, 7" gives 42, and a second call starts at the following record.
ReadStatus read_list_int(std::int32_t& v, RecordSource& src) {
    while (true) {
        auto r = src.next();
        if (!r) return ReadStatus{ReadStatus::End, "end of file"};
        std::size_t b = r->find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        std::size_t e = r->find_first_of(" \t,/", b);
        std::string tok = r->substr(b, e == std::string::npos ? std::string::npos : e - b);
        // A record that begins with a comma or slash gives an empty token. It is refused here
        // because read_int takes a blank field as 0.
        if (tok.empty() || !read_int(tok, v))
            return ReadStatus{ReadStatus::Error, "cannot read an integer"};
        return ReadStatus{};
    }
}

}  // namespace zef::fortio
