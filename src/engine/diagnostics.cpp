#include "engine/diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "export/sweep.h"
#include "fortio/edit.h"
#include "fortio/format.h"
#include "fortio/units.h"

namespace zef::engine {

namespace {

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The whole numbers of a text, in order.
std::vector<long> numbers(const std::string& s) {
    std::vector<long> v;
    std::istringstream in(s);
    for (std::string tok; in >> tok;) {
        char* end = nullptr;
        const long n = std::strtol(tok.c_str(), &end, 10);
        if (end != tok.c_str() && *end == '\0') v.push_back(n);
    }
    return v;
}

const char* field_kind(fortio::Op op) {
    return op == fortio::Op::I ? "an integer" : "a real number";
}

}  // namespace

void diagnostic(std::ostream& err, const std::string& file, int line, const char* kind,
                const std::string& message) {
    err << file << ':';
    if (line > 0) err << line << ':';
    err << ' ' << kind << ": " << message << '\n';
}

void DeckDiagnostics::report(int line, const char* kind, const std::string& message,
                             int first_column, int last_column) {
    findings_.push_back({line, first_column, last_column, kind, message});
    if (err_ != nullptr) diagnostic(*err_, file_, line, kind, message);
}

std::vector<std::string> lines_of_text(std::string text) {
    const std::size_t eof = text.find('\x1a');
    if (eof != std::string::npos) text.resize(eof);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    std::string text;
    if (fortio::read_text_file(path, text) != 0) return false;
    lines = lines_of_text(std::move(text));
    return true;
}

int DeckDiagnostics::records_of(std::string_view format, std::size_t items) {
    const auto same = [&](const Span& s) { return s.items == items && s.format == format; };
    if (last_span_ < spans_.size() && same(spans_[last_span_])) return spans_[last_span_].records;
    for (std::size_t k = 0; k < spans_.size(); ++k) {
        if (same(spans_[k])) {
            last_span_ = k;
            return spans_[k].records;
        }
    }
    int records = 1;
    std::vector<exporter::DeckField> fields = exporter::fields_of_read(format, items, records);
    last_span_ = spans_.size();
    spans_.push_back({std::string(format), items, records, std::move(fields)});
    return records;
}

// A field's text as the reader takes it: padded with blanks.
std::string DeckDiagnostics::text_of(int index, const exporter::DeckField& f) const {
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    std::string text =
        line.size() > static_cast<std::size_t>(f.column)
            ? line.substr(static_cast<std::size_t>(f.column), static_cast<std::size_t>(f.width))
            : std::string();
    text.resize(static_cast<std::size_t>(f.width), ' ');
    return text;
}

void DeckDiagnostics::read(std::string_view format, std::size_t items,
                           const fortio::ReadStatus& status) {
    if (status.ok()) {
        const int records = records_of(format, items);
        const int first = record_;
        for (int k = 0; k < records; ++k) reads_.push_back({last_span_, k});
        record_ += records;
        std::int32_t number = 0;
        at_end_ = record_ <= static_cast<int>(lines_.size()) &&
                  fortio::read_int(lines_[record_ - 1].substr(0, 5), number) && number > 22220;
        if (at_end_) {
            ended_block_ = block_start_;
            block_start_ = record_;
            ++block_;
            return;
        }
        for (int k = 0; k < records && first + k < static_cast<int>(lines_.size()); ++k) {
            std::vector<exporter::DeckField> on;
            for (const exporter::DeckField& f : spans_[last_span_].fields)
                if (f.record == k) on.push_back(f);
            check_record(first + k, format, on);
        }
        return;
    }
    read_failed_ = true;
    ++errors_;
    int records = 1;
    const std::vector<exporter::DeckField> fields =
        exporter::fields_of_read(format, items, records);
    const int first = record_;
    for (const exporter::DeckField& f : fields) {
        const int index = first + f.record;
        if (index >= static_cast<int>(lines_.size())) {
            record_ = index;
            report(index + 1, "error",
                   "the deck ends here: the block being read needs more records");
            note_block(index);
            return;
        }
        if (f.op != fortio::Op::I && f.op != fortio::Op::F && f.op != fortio::Op::E) continue;
        const std::string text = text_of(index, f);
        std::int32_t iv = 0;
        float rv = 0.0f;
        const bool ok = f.op == fortio::Op::I ? fortio::read_int(text, iv)
                                              : fortio::read_real(text, f.decimals, rv);
        if (ok) continue;
        record_ = index;
        std::ostringstream msg;
        msg << "read error in columns " << f.column + 1 << '-' << f.column + f.width << ": \""
            << text << "\" is not " << field_kind(f.op);
        report(index + 1, "error", msg.str(), f.column + 1, f.column + f.width);
        note_block(index);
        return;
    }
    record_ = first + records - 1;
    report(record_ + 1, "error", "read error: " + status.what);
    note_block(record_);
}

// A read that fails may be the next block read as this one because an
// end-of-block record is missing: the note names the block being read.
void DeckDiagnostics::note_block(int index) {
    static const char* const kBlocks[] = {
        "title and comment records", "control records",   "nodes",           "heaters",
        "radiation conductors",      "linear conductors", "flow conductors", "variable conductors",
        "property arrays",           "time points",       "heat loads",      "electrical powers"};
    constexpr int kCount = static_cast<int>(sizeof kBlocks / sizeof kBlocks[0]);
    if (block_ < 1 || block_ >= kCount) return;
    report(index + 1, "note",
           std::string("reading the ") + kBlocks[block_] + ", begun at line " +
               std::to_string(block_start_ + 1) + "; is a 2222222222 missing above?");
}

// The records of one listing write: the first that names an error or a
// warning starts the message, and the lines after it carry it on.
void DeckDiagnostics::listed(const std::vector<std::string>& records) {
    std::string message;
    const char* kind = nullptr;
    for (const std::string& r : records) {
        if (kind == nullptr) {
            std::size_t at = std::string::npos;
            for (const char* word : {"ERROR", "WARNING"}) {
                const std::size_t p = r.find(word);
                // The reader's messages: "*** ERROR --->", "***ERROR -->", "*** WARNING --->".
                if (p != std::string::npos && r.find("***") != std::string::npos &&
                    r.find("***") < p && r.compare(p, 6, "ERRORS") != 0 &&
                    r.find("FATAL") == std::string::npos) {
                    at = p;
                    kind = word[0] == 'E' ? "error" : "warning";
                    break;
                }
            }
            if (kind == nullptr) continue;
            std::string rest = r.substr(at);
            const std::size_t arrow = rest.find('>');
            rest = arrow == std::string::npos
                       ? rest.substr(rest.find(' ') == std::string::npos ? rest.size()
                                                                         : rest.find(' '))
                       : rest.substr(arrow + 1);
            // After the arrow a minus sign belongs to the message (a node -5).
            const std::size_t more =
                rest.find_first_not_of(arrow == std::string::npos ? "-> " : " ");
            message = trimmed(more == std::string::npos ? std::string() : rest.substr(more));
        } else {
            const std::string t = trimmed(r);
            if (!t.empty()) message += " " + t;
        }
    }
    if (kind == nullptr) return;
    if (message.size() >= 3 && message.compare(message.size() - 3, 3, "***") == 0)
        message = trimmed(message.substr(0, message.size() - 3));
    if (kind[0] == 'e')
        ++errors_;
    else
        ++warnings_;
    report(located(message), kind, message);
}

int DeckDiagnostics::located(const std::string& message) {
    const int here = record_ > 0 ? record_ : 1;
    long a = 0, b = 0;
    const std::vector<long> n = numbers(message);
    if (message.find("NOT FOUND IN NODE DATA") != std::string::npos && !n.empty()) {
        const int at = number_at(n.front());
        return at > 0 ? at : here;
    }
    if (message.find("IS ISOLATED") != std::string::npos && !n.empty()) {
        const int at = isolated_record(n.front());
        return at >= 0 ? at + 1 : here;
    }
    // The checks of the control block follow its second record; the stop
    // time and the output interval are on the first.
    if (block_ == 1 && record_ > 1 &&
        (message.find("PROBLEM END TIME") != std::string::npos ||
         message.find("OUTPUT INTERVAL") != std::string::npos))
        return record_ - 1;
    if (message.find("TO ITSELF") != std::string::npos && !n.empty()) {
        a = b = n.back();
    } else if (message.rfind("BOUNDARY NODES", 0) == 0 && n.size() >= 2) {
        a = n[0];
        b = n[1];
    } else {
        return here;
    }
    const int last = at_end_ ? record_ - 1 : record_;
    for (int r = at_end_ ? ended_block_ : block_start_;
         r < last && r < static_cast<int>(lines_.size()); ++r) {
        const std::vector<long> v = numbers(lines_[static_cast<std::size_t>(r)]);
        for (std::size_t k = 0; k + 1 < v.size(); ++k)
            if ((v[k] == a && v[k + 1] == b) || (v[k] == b && v[k + 1] == a)) return r + 1;
    }
    return here;
}

}  // namespace zef::engine

namespace zef::engine {

// The line of the record that holds a node number in an integer field: the
// record read last, or else the block's next field holding it that no
// earlier message named (a conductor block is looked up after its end).
// A blank field reads as 0, so 0 is matched only by a field after a node
// that is given, the other end of a conductor.  0 when none holds it.
int DeckDiagnostics::number_at(long number) {
    // The fields of the record that hold the number.
    const auto count = [&](int index) {
        int n = 0;
        if (index < 0 || index >= static_cast<int>(reads_.size()) ||
            index >= static_cast<int>(lines_.size()))
            return n;
        const RecordRead& r = reads_[static_cast<std::size_t>(index)];
        bool after_node = false;
        for (const exporter::DeckField& f : spans_[r.span].fields) {
            if (f.record != r.offset) continue;
            std::int32_t v = 0;
            const bool is_int = f.op == fortio::Op::I && fortio::read_int(text_of(index, f), v);
            if (is_int && v == number && (number != 0 || after_node)) ++n;
            after_node = is_int && v != 0;
        }
        return n;
    };
    if (!at_end_ && count(record_ - 1) > 0) return record_;
    const int from = at_end_ ? ended_block_ : block_start_;
    if (named_block_ != from) {
        named_.clear();
        named_block_ = from;
    }
    int skip = named_[number];
    for (int r = from; r < record_; ++r) {
        skip -= count(r);
        if (skip >= 0) continue;
        ++named_[number];
        return r + 1;
    }
    return 0;
}

}  // namespace zef::engine

namespace zef::engine {

// The node record of an isolated node: of the records of a node number,
// the conductors reach the node the reader built first (diffusion, then
// no-mass, then boundary nodes, each in deck order), so an isolated node
// given twice is the next record in that order.  -1 when none.
int DeckDiagnostics::isolated_record(long number) const {
    const auto it = node_records_.find(number);
    if (it == node_records_.end()) return -1;
    std::vector<NodeRecord> r = it->second;
    std::stable_sort(r.begin(), r.end(),
                     [](const NodeRecord& a, const NodeRecord& b) { return a.kind < b.kind; });
    return r[r.size() > 1 ? 1 : 0].index;
}

}  // namespace zef::engine
