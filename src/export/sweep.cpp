/*
 * Serves a parameter study over one deck template: it finds the {name} marks, works out which
 * columns a Fortran read gives its items, checks and formats the values, and fills them in. A CSV
 * reader supplies the table of cases, which is checked against the template's placeholder names
 * before use. After the runs, figures and messages are picked out of the program's output and
 * gathered in a summary CSV. Nothing is kept between calls; checks that fail return false with a
 * reason. The text put into a slot must come from field_text for the same field, since the filling
 * relies on its width.
 */
#include "export/sweep.h"

#include <cctype>
#include <ostream>
#include <set>

#include "export/csv.h"
#include "fortio/edit.h"

namespace zef::exporter {

namespace {

bool name_start(char c) {
    // The cast is needed because isalpha is undefined for negative values, which bytes above 127
    // have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Lays the items of a read over its records as the record reader does:
// format reversion starts a new record, a slash ends one.
class Layout {
public:
    // Keeps a reference to the program, which must outlive this object. An object serves one run,
    // since fields and position are not reset.
    Layout(const fortio::Program& p, std::size_t items) : p_(p), items_(items) {}

    std::vector<DeckField> run(int& records) {
        bool more = walk(p_.items, 0);
        // After the first walk the format repeats from its reversion point, each round on a new
        // record: (I5,F10.3) with four items gives two records with fields at columns 0 and 5.
        // Without the revert_has_data test, a round that adds no field would repeat forever.
        while (more && fields_.size() < items_ && p_.revert_has_data) {
            next_record();
            more = walk(p_.items, p_.reversion);
        }
        // record_ counts from zero and also moves on slashes, so the total includes records that
        // hold no field.
        records = record_ + 1;
        return fields_;
    }

private:
    void next_record() {
        ++record_;
        column_ = 0;
    }
    // Returns false once a field is due and the items are used up; the false passes up through the
    // groups and ends the whole walk. Literals, skips and slashes before that point still move the
    // position, as in a Fortran read.
    bool walk(const std::vector<fortio::Node>& nodes, std::size_t from) {
        for (std::size_t k = from; k < nodes.size(); ++k) {
            const fortio::Node& n = nodes[k];
            switch (n.op) {
                case fortio::Op::Group:
                    for (int r = 0; r < n.repeat; ++r)
                        if (!walk(n.kids, 0)) return false;
                    break;
                case fortio::Op::Lit: column_ += static_cast<int>(n.text.size()); break;
                case fortio::Op::X: column_ += n.w; break;
                case fortio::Op::Slash:
                    for (int r = 0; r < n.repeat; ++r) next_record();
                    break;
                case fortio::Op::BN: break;
                default:
                    // Ops not named above count as data, one field per repeat: 3F10.2 at column 0
                    // gives fields at 0, 10 and 20.
                    for (int r = 0; r < n.repeat; ++r) {
                        if (fields_.size() >= items_) return false;
                        // A piece without a width is four characters in the deck's layouts.
                        const int w = n.w == 0 ? 4 : n.w;
                        fields_.push_back(DeckField{record_, column_, w, n.op, n.d});
                        column_ += w;
                    }
            }
        }
        return true;
    }

    const fortio::Program& p_;
    std::size_t items_;
    std::vector<DeckField> fields_;
    int record_ = 0;
    int column_ = 0;
};

std::string trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

bool is_integer(const std::string& v) {
    // The value must not be empty, which field_text ensures. A sign alone is refused.
    std::size_t k = v[0] == '+' || v[0] == '-' ? 1 : 0;
    if (k == v.size()) return false;
    for (; k < v.size(); ++k)
        if (std::isdigit(static_cast<unsigned char>(v[k])) == 0) return false;
    return true;
}

// A real number as a deck writes it: sign, digits with at most one point,
// then an optional exponent (E or D, sign, digits).
bool is_real(const std::string& v, std::size_t& exponent) {
    std::size_t k = v[0] == '+' || v[0] == '-' ? 1 : 0;
    int digits = 0, points = 0;
    for (; k < v.size() && (std::isdigit(static_cast<unsigned char>(v[k])) != 0 || v[k] == '.');
         ++k)
        (v[k] == '.' ? points : digits) += 1;
    if (digits == 0 || points > 1) return false;
    // The end of the mantissa, where field_text can insert a missing point: 2 for 12E3, and the
    // full length when there is no exponent.
    exponent = k;
    if (k == v.size()) return true;
    const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(v[k])));
    if (e != 'E' && e != 'D') return false;
    ++k;
    if (k < v.size() && (v[k] == '+' || v[k] == '-')) ++k;
    if (k == v.size()) return false;
    for (; k < v.size(); ++k)
        if (std::isdigit(static_cast<unsigned char>(v[k])) == 0) return false;
    return true;
}

}  // namespace

std::vector<Placeholder> find_placeholders(const std::vector<std::string>& lines) {
    std::vector<Placeholder> out;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& s = lines[l];
        // The search resumes one character after each brace, so {a{b} still yields b. Braces that
        // enclose no valid name are left as plain text.
        for (std::size_t p = s.find('{'); p != std::string::npos; p = s.find('{', p + 1)) {
            std::size_t e = p + 1;
            if (e >= s.size() || !name_start(s[e])) continue;
            while (e < s.size() && name_char(s[e])) ++e;
            if (e >= s.size() || s[e] != '}') continue;
            // Line and column count from zero and the length includes the braces: {k1} at column
            // 10 gives name k1, column 10, length 4.
            out.push_back(Placeholder{s.substr(p + 1, e - p - 1), static_cast<int>(l),
                                      static_cast<int>(p), static_cast<int>(e - p + 1)});
        }
    }
    return out;
}

// Each mark is replaced by as many spaces, so the columns after it do not move and the positions
// of other marks on the line stay valid.
std::vector<std::string> blank_placeholders(std::vector<std::string> lines,
                                            const std::vector<Placeholder>& ps) {
    for (const Placeholder& p : ps)
        lines[static_cast<std::size_t>(p.line)].replace(static_cast<std::size_t>(p.column),
                                                        static_cast<std::size_t>(p.length),
                                                        static_cast<std::size_t>(p.length), ' ');
    return lines;
}

std::vector<DeckField> fields_of_read(std::string_view format, std::size_t items, int& records) {
    // The compiled program is a temporary that lives until this whole expression is done, long
    // enough for the reference Layout keeps.
    return Layout(fortio::compile(format), items).run(records);
}

std::string descriptor(const DeckField& f) {
    switch (f.op) {
        case fortio::Op::I: return "I" + std::to_string(f.width);
        case fortio::Op::F: return "F" + std::to_string(f.width) + "." + std::to_string(f.decimals);
        case fortio::Op::E: return "E" + std::to_string(f.width) + "." + std::to_string(f.decimals);
        default: return "A" + std::to_string(f.width);
    }
}

// Trims the value, checks its form, pads it to the field's width and reads it back. text is
// already set when the last check fails, so callers must go by the result.
bool field_text(const std::string& value, const DeckField& f, std::string& text, std::string& why) {
    std::string v = trimmed(value);
    if (v.empty()) {
        why = "no value";
        return false;
    }
    std::size_t exponent = 0;
    if (f.op == fortio::Op::I) {
        if (!is_integer(v)) {
            why = "\"" + v + "\" is not a whole number (the field is " + descriptor(f) + ")";
            return false;
        }
    } else if (!is_real(v, exponent)) {
        why = "\"" + v + "\" is not a number";
        return false;
    } else if (v.find('.') == std::string::npos) {
        // Without a point, a Fortran read takes the last digits as decimals: 250 in F10.3 would
        // become 0.250. The point goes before any exponent, so 25E3 turns into 25.E3.
        v.insert(exponent, ".");
    }
    // Tested after the point is added, because it takes a column too: 12345 for F5.1 has become
    // six characters and is refused.
    if (static_cast<int>(v.size()) > f.width) {
        why = v + " does not fit the " + std::to_string(f.width) + " columns of its field (" +
              descriptor(f) + ")";
        return false;
    }
    // Padding on the left leaves no trailing blanks, which some Fortran reads take as zeros.
    text = std::string(static_cast<std::size_t>(f.width) - v.size(), ' ') + v;
    std::int32_t i = 0;
    float r = 0.0f;
    const bool reads =
        f.op == fortio::Op::I ? fortio::read_int(text, i) : fortio::read_real(text, f.decimals, r);
    if (!reads) {
        why = v + " cannot be read in its field (" + descriptor(f) + ")";
        return false;
    }
    return true;
}

std::vector<std::string> fill_template(std::vector<std::string> lines,
                                       const std::vector<Slot>& slots,
                                       const std::vector<std::string>& texts) {
    // slots and texts run in parallel. The placeholder supplies only the line; the columns are
    // those of the field, so a mark narrower than its field has the whole field overwritten. A
    // text of another length would shift everything after it.
    for (std::size_t k = 0; k < slots.size(); ++k) {
        std::string& line = lines[static_cast<std::size_t>(slots[k].at.line)];
        const auto end = static_cast<std::size_t>(slots[k].field.column + slots[k].field.width);
        // A line may end before its field does; without the padding, replace would throw for a
        // column past the end or write over too few characters.
        if (line.size() < end) line.resize(end, ' ');
        line.replace(static_cast<std::size_t>(slots[k].field.column),
                     static_cast<std::size_t>(slots[k].field.width), texts[k]);
    }
    return lines;
}

// Returns the records together with the line each one starts on, which is not the record's index
// once blank lines or quoted line breaks occur. After a failure the records read so far remain in
// the output.
bool read_csv(std::string_view text, std::vector<std::vector<std::string>>& records,
              std::vector<int>& lines, int& bad_line, std::string& why) {
    records.clear();
    lines.clear();
    // Drops a UTF-8 byte order mark, which would otherwise become part of the first header name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    int line = 1;
    // A CR ends a record only when LF follows; a lone CR is ordinary field text. This is why the
    // code below can step over two characters whenever it sees CR here.
    const auto at_end_of_record = [&] {
        return i >= text.size() || text[i] == '\n' || text.substr(i, 2) == "\r\n";
    };
    while (i < text.size()) {
        if (at_end_of_record()) {  // a blank line
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        const int first = line;
        std::vector<std::string> rec;
        while (true) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                ++i;
                while (true) {
                    if (i >= text.size()) {
                        // An unclosed quote swallows the rest of the text, so the line where the
                        // record starts is reported rather than the last one.
                        bad_line = first;
                        why = "a quoted field is not closed";
                        return false;
                    }
                    if (text[i] == '"') {
                        // A doubled quote stands for one quote, and a single one closes the field.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // Line breaks inside quotes belong to the field but still count, so later line
                    // numbers stay right.
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (!at_end_of_record() && text[i] != ',') {
                    bad_line = line;
                    why = "text after a quoted field";
                    return false;
                }
            } else {
                while (!at_end_of_record() && text[i] != ',') {
                    if (text[i] == '"') {
                        bad_line = line;
                        why = "a quote inside a field that is not quoted";
                        return false;
                    }
                    field += text[i++];
                }
            }
            rec.push_back(std::move(field));
            // A comma always announces another field, so a record ending in a comma has an empty
            // last field, even at the end of the text.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size()) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
        }
        records.push_back(std::move(rec));
        lines.push_back(first);
    }
    return true;
}

// The name becomes a folder: a leading '.' would allow "..", a leading '-' would look like an
// option to commands, and the character test keeps out slashes and spaces.
bool case_name_ok(const std::string& s) {
    if (s.empty() || s[0] == '.' || s[0] == '-' || s.size() > 64) return false;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool study_file_name(const std::string& s) {
    // Compared in lower case because some file systems ignore case, where Summary.CSV and
    // summary.csv are one file.
    std::string low = s;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* own : {"summary.csv", "cases.csv", "study.txt", "jobs.txt", "parallel.sh",
                            "slurm.sbatch", "cases.txt", "parallel.joblog", "slurm"})
        if (low == own) return true;
    return false;
}

// Spreadsheet programs may take a cell that begins with one of these characters as a formula; the
// apostrophe in front makes it text.
std::string spreadsheet_text(const std::string& s) {
    if (!s.empty() && std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos)
        return "'" + s;
    return s;
}

// Checks the header first, then the cases in file order, stopping at the first fault. c is
// appended to and must arrive empty; after a failure it may be partly filled. line is 0 when no
// single line is to blame.
bool read_cases(std::string_view text, const std::vector<std::string>& wanted, Cases& c, int& line,
                std::string& why) {
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    line = 0;
    if (!read_csv(text, records, lines, line, why)) return false;
    if (records.empty()) {
        why = "no header";
        return false;
    }
    line = lines[0];
    const std::vector<std::string>& header = records[0];
    int case_column = -1;
    std::vector<int> value_columns;
    std::set<std::string> seen;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string name = trimmed(header[k]);
        // The case column goes through this test too, so it cannot appear twice either.
        if (!seen.insert(name).second) {
            why = "column " + name + " is named twice";
            return false;
        }
        if (name == "case") {
            case_column = static_cast<int>(k);
            continue;
        }
        bool known = false;
        for (const std::string& w : wanted) known = known || w == name;
        if (!known) {
            why = "column \"" + name + "\" names no placeholder of the template";
            return false;
        }
        c.columns.push_back(name);
        value_columns.push_back(static_cast<int>(k));
    }
    // The loop above refused columns without a placeholder; this one refuses placeholders without
    // a column.
    for (const std::string& w : wanted) {
        if (seen.count(w) == 0) {
            why = "no column for the placeholder {" + w + "}";
            return false;
        }
    }
    if (records.size() == 1) {
        line = 0;
        why = "no case: the file holds only its header";
        return false;
    }
    const std::size_t count = records.size() - 1;
    // Unnamed cases are numbered from 1 and padded with zeros to the width of the count, so that
    // names sort in case order: the seventh of 120 is 007.
    const std::size_t digits = std::to_string(count).size();
    std::set<std::string> names;
    for (std::size_t r = 1; r < records.size(); ++r) {
        line = lines[r];
        const std::vector<std::string>& rec = records[r];
        // With exactly as many fields as the header, the column positions taken from it are valid
        // indices into this record.
        if (rec.size() != header.size()) {
            why = "case " + std::to_string(r) + " has " + std::to_string(rec.size()) +
                  " fields, the header " + std::to_string(header.size());
            return false;
        }
        std::string name = std::to_string(r);
        if (case_column >= 0) {
            name = trimmed(rec[static_cast<std::size_t>(case_column)]);
        } else if (name.size() < digits) {
            name.insert(0, digits - name.size(), '0');
        }
        if (!case_name_ok(name)) {
            why = "case name \"" + name +
                  "\" cannot be a folder name (letters, digits, '.', '_' and '-', at most 64, not "
                  "starting with '.' or "
                  "'-')";
            return false;
        }
        if (study_file_name(name)) {
            why = "case name " + name + " is the name of one of the study's own files";
            return false;
        }
        if (!names.insert(name).second) {
            why = "case name " + name + " is used twice";
            return false;
        }
        // names, values and lines stay parallel, one entry per case, and the values follow the
        // order of c.columns.
        c.names.push_back(name);
        std::vector<std::string> v;
        for (int k : value_columns) v.push_back(trimmed(rec[static_cast<std::size_t>(k)]));
        c.values.push_back(std::move(v));
        c.lines.push_back(lines[r]);
    }
    line = 0;
    return true;
}

// A word made only of the listed characters stays as it is; others, the empty one included, go in
// single quotes, where the shell expands nothing. A quote inside closes the string, is escaped and
// opens it again: it's becomes 'it'\''s'.
std::string shell_word(const std::string& s) {
    bool safe = !s.empty();
    for (char c : s)
        safe = safe && (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                        std::string_view("_-./=:,+@%").find(c) != std::string_view::npos);
    if (safe) return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The header and the rows are built by separate pushes that must keep the same order and number of
// cells.
void write_summary(std::ostream& out, const Cases& c, bool transient, const std::vector<int>& nodes,
                   const std::vector<CaseResult>& results) {
    std::vector<std::string> row{"case"};
    row.insert(row.end(), c.columns.begin(), c.columns.end());
    for (const char* h :
         {"status", transient ? "steps" : "iterations", "hottest_node", "hottest_temperature"})
        row.emplace_back(h);
    for (int n : nodes) row.push_back(std::to_string(n));
    row.emplace_back("message");
    row.emplace_back("wall_time_s");
    row.emplace_back("heat_balance_residual");
    csv_record(out, row);
    // Results and cases are matched by index. A case that has not finished gets no row, so row
    // numbers do not give case numbers.
    for (std::size_t k = 0; k < results.size() && k < c.names.size(); ++k) {
        const CaseResult& r = results[k];
        if (!r.finished) continue;
        row.assign(1, c.names[k]);
        row.insert(row.end(), c.values[k].begin(), c.values[k].end());
        row.push_back(std::to_string(r.status));
        // A negative count, which run_count returns when it finds none, becomes an empty cell.
        row.push_back(r.count >= 0 ? std::to_string(r.count) : std::string());
        row.push_back(r.hottest_temperature.empty() ? std::string()
                                                    : std::to_string(r.hottest_node));
        row.push_back(r.hottest_temperature);
        // Missing temperatures are written as empty cells; otherwise the message and the columns
        // after it would slide to the left.
        for (std::size_t n = 0; n < nodes.size(); ++n)
            row.push_back(n < r.temperatures.size() ? r.temperatures[n] : std::string());
        row.push_back(spreadsheet_text(r.message));
        row.push_back(r.wall_time);
        row.push_back(r.residual);
        csv_record(out, row);
    }
}

// Takes the digits directly before the first occurrence of the word: "after 12 iterations" gives
// 12. If no digit stands there the result is -1, and later occurrences are not tried.
long run_count(const std::string& stdout_text, bool transient) {
    const std::string word = transient ? " steps" : " iterations";
    const std::size_t at = stdout_text.find(word);
    if (at == std::string::npos) return -1;
    std::size_t b = at;
    while (b > 0 && std::isdigit(static_cast<unsigned char>(stdout_text[b - 1])) != 0) --b;
    if (b == at) return -1;
    return std::stol(stdout_text.substr(b, at - b));
}

std::string largest_imbalance(const std::vector<std::string>& listing) {
    // The spelling is part of the text being matched; changing it here would change which lines
    // are found.
    const std::string word = "LARGEST ENERGY INBALANCE IS";
    for (const std::string& l : listing) {
        const std::size_t at = l.find(word);
        if (at == std::string::npos) continue;
        const std::size_t b = at + word.size();
        // Keeps what stands between the phrase and " ON NODE", or the rest of the line when that
        // is absent. The first matching line decides.
        return trimmed(l.substr(b, l.find(" ON NODE", b) - b));
    }
    return {};
}

std::string first_error_line(const std::vector<std::string>& listing) {
    for (const std::string& l : listing) {
        const std::size_t p = l.find("ERROR");
        // Passes over lines whose first ERROR is really ERRORS or ERROR(. Only that first
        // occurrence is looked at, so a plain ERROR later on the same line does not count.
        if (p == std::string::npos || l.compare(p, 6, "ERRORS") == 0 ||
            l.compare(p, 6, "ERROR(") == 0)
            continue;
        return trimmed(l);
    }
    return {};
}

}  // namespace zef::exporter
