// Format interpreter.  A walk over the program tree; a Stop is signalled by
// returning false from every level once a data descriptor meets an empty
// list.
#include "fortio/record.h"

#include <cctype>

#include "fortio/edit.h"

namespace zef::fortio {

OutList& OutList::add(const Pieces& p) {
    std::string all(
        p.text.substr(0, std::min(p.text.size(), static_cast<std::size_t>(p.count * p.len))));
    all.resize(static_cast<std::size_t>(p.count * p.len), ' ');
    for (int k = 0; k < p.count; ++k)
        add(std::string_view(all).substr(static_cast<std::size_t>(k * p.len),
                                         static_cast<std::size_t>(p.len)));
    return *this;
}

InList& InList::add(const Pieces& p) {
    if (p.target == nullptr) throw FormatError("read into text that cannot change");
    for (int k = 0; k < p.count; ++k)
        items.push_back(In{In::Char, nullptr, nullptr, p.target, p.len, k > 0});
    return *this;
}

namespace {

class Writer {
public:
    explicit Writer(const OutList& l) : list_(l.items) {}

    std::vector<std::string> run(const Program& p) {
        if (walk(p.items, 0)) {
            while (next_ < list_.size()) {
                if (!p.revert_has_data)
                    throw FormatError("format " + p.text + " has no data descriptor for the list");
                end_record();
                if (!walk(p.items, p.reversion)) break;
            }
        }
        records_.push_back(std::move(cur_));
        return std::move(records_);
    }

private:
    void end_record() {
        records_.push_back(std::move(cur_));
        cur_.clear();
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
                case Op::Lit: cur_ += n.text; break;
                case Op::X: cur_.append(static_cast<std::size_t>(n.w), ' '); break;
                case Op::Slash:
                    for (int r = 0; r < n.repeat; ++r) end_record();
                    break;
                case Op::BN: break;
                default:
                    for (int r = 0; r < n.repeat; ++r) {
                        if (next_ >= list_.size()) return false;
                        edit(n, list_[next_++]);
                    }
            }
        }
        return true;
    }

    void edit(const Node& n, const Out& o) {
        switch (n.op) {
            case Op::I:
                if (o.kind != Out::Int) throw FormatError("I edit of a non-integer item");
                cur_ += edit_int(o.i, n.w);
                break;
            case Op::F:
                if (o.kind != Out::Real) throw FormatError("F edit of a non-real item");
                cur_ += o.fit ? edit_fixed_fit(o.r, n.w, n.d) : edit_fixed(o.r, n.w, n.d);
                break;
            case Op::E:
                if (o.kind != Out::Real) throw FormatError("E edit of a non-real item");
                cur_ += edit_exp(o.r, n.w, n.d);
                break;
            default:
                if (o.kind != Out::Char) throw FormatError("A edit of a non-character item");
                cur_ += n.w == 0 ? o.s : edit_chars(o.s, n.w);
        }
    }

    const std::vector<Out>& list_;
    std::size_t next_ = 0;
    std::vector<std::string> records_;
    std::string cur_;
};

class Reader {
public:
    Reader(InList& l, RecordSource& src) : list_(l.items), src_(src) {}

    ReadStatus run(const Program& p) {
        if (!next_record()) return status_;
        if (walk(p.items, 0)) {
            while (next_ < list_.size()) {
                if (!p.revert_has_data)
                    throw FormatError("format " + p.text + " has no data descriptor for the list");
                if (!next_record()) return status_;
                if (!walk(p.items, p.reversion)) break;
            }
        }
        return status_;
    }

private:
    bool next_record() {
        auto r = src_.next();
        if (!r) {
            status_ = ReadStatus{ReadStatus::End, "end of file"};
            return false;
        }
        rec_ = std::move(*r);
        pos_ = 0;
        return true;
    }

    std::string field(int w) {
        std::string f;
        if (pos_ < rec_.size()) f = rec_.substr(pos_, static_cast<std::size_t>(w));
        f.resize(static_cast<std::size_t>(w), ' ');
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
                case Op::Lit: pos_ += n.text.size(); break;
                case Op::X: pos_ += static_cast<std::size_t>(n.w); break;
                case Op::Slash:
                    for (int r = 0; r < n.repeat; ++r)
                        if (!next_record()) return false;
                    break;
                case Op::BN: break;
                default:
                    for (int r = 0; r < n.repeat; ++r) {
                        if (next_ >= list_.size()) return false;
                        if (!edit(n, list_[next_++])) return false;
                    }
            }
        }
        return true;
    }

    bool edit(const Node& n, In& t) {
        switch (n.op) {
            case Op::I:
                if (t.kind != In::Int) throw FormatError("I edit of a non-integer target");
                if (read_int(field(n.w), *t.i)) return true;
                return fail("cannot read an integer");
            case Op::F:
            case Op::E:
                if (t.kind != In::Real) throw FormatError("F or E edit of a non-real target");
                if (read_real(field(n.w), n.d, *t.r)) return true;
                return fail("cannot read a real number");
            default: {
                if (t.kind != In::Char) throw FormatError("A edit of a non-character target");
                int w = n.w;
                if (w == 0) {
                    if (t.len < 0) throw FormatError("A without width needs a character length");
                    w = t.len;
                }
                std::string f = field(w);
                if (t.len >= 0) {
                    const auto len = static_cast<std::size_t>(t.len);
                    if (f.size() >= len)
                        f = f.substr(f.size() - len);
                    else
                        f.resize(len, ' ');
                }
                if (t.append)
                    *t.s += f;
                else
                    *t.s = f;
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
    std::string rec_;
    std::size_t pos_ = 0;
    ReadStatus status_;
};

}  // namespace

std::vector<std::string> write_records(const Program& p, const OutList& list) {
    if (!list.items.empty() && !p.has_data)
        throw FormatError("format " + p.text + " has no data descriptor for the list");
    return Writer(list).run(p);
}

ReadStatus read_records(const Program& p, InList& list, RecordSource& src) {
    if (!list.items.empty() && !p.has_data)
        throw FormatError("format " + p.text + " has no data descriptor for the list");
    return Reader(list, src).run(p);
}

ReadStatus read_list_int(std::int32_t& v, RecordSource& src) {
    while (true) {
        auto r = src.next();
        if (!r) return ReadStatus{ReadStatus::End, "end of file"};
        std::size_t b = r->find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        std::size_t e = r->find_first_of(" \t,/", b);
        std::string tok = r->substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (tok.empty() || !read_int(tok, v))
            return ReadStatus{ReadStatus::Error, "cannot read an integer"};
        return ReadStatus{};
    }
}

}  // namespace zef::fortio
