// Parameter studies: a template deck, a table of cases, the decks made
// from them, the scripts that hand the cases to GNU parallel or Slurm, and
// the table of results.
//
// A placeholder {NAME} stands in the columns of a number field of a deck
// record (NAME: a letter, then letters, digits or underscores).  Which
// field that is comes from the format the deck reader reads the record
// with (fields_of_read lays a read over its records as the record reader
// does); a case's value is written right-justified in the whole field.  A
// value must fit its field and read back as what it says: an integer field
// takes a whole number, a real field any number, and a real without a
// decimal point gets one, so that an implied-decimal field (F10.3) reads
// "25" as 25 and not as 0.025.
//
// The table of cases is CSV (RFC 4180, CR LF or LF record ends): a header
// naming the placeholders, an optional "case" column naming each case's
// folder, one row a case.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format.h"

namespace zef::exporter {

struct Placeholder {
    std::string name;
    int line = 0;    // 0-based line of the template
    int column = 0;  // 0-based column of the opening brace
    int length = 0;  // of "{NAME}"
};

std::vector<Placeholder> find_placeholders(const std::vector<std::string>& lines);

// The template's lines with every placeholder blanked out.
std::vector<std::string> blank_placeholders(std::vector<std::string> lines,
                                            const std::vector<Placeholder>& ps);

// A field of a deck record.
struct DeckField {
    int record = 0;  // counted from the first record of the read
    int column = 0;  // 0-based
    int width = 0;
    fortio::Op op = fortio::Op::A;
    int decimals = 0;
};

// The fields of a read of items list items with format; records is set
// to the count of records the read takes.
std::vector<DeckField> fields_of_read(std::string_view format, std::size_t items, int& records);

// "F10.3" and the like.
std::string descriptor(const DeckField& f);

// The text of a value in its field, right-justified to the field's width;
// false with the reason when the value is no number of the field's kind or
// does not fit.
bool field_text(const std::string& value, const DeckField& f, std::string& text, std::string& why);

// A placeholder and the field it stands in.
struct Slot {
    Placeholder at;
    DeckField field;
};

// The template's lines with each slot's field holding its value
// (values[k] for slots[k]); a line shorter than a field is padded.
std::vector<std::string> fill_template(std::vector<std::string> lines,
                                       const std::vector<Slot>& slots,
                                       const std::vector<std::string>& texts);

// CSV records of a text, with the line each record starts on (1-based);
// false with the line and the reason when the text is not well-formed.
// Blank lines are skipped.
bool read_csv(std::string_view text, std::vector<std::vector<std::string>>& records,
              std::vector<int>& lines, int& bad_line, std::string& why);

// The cases of a study.
struct Cases {
    std::vector<std::string> columns;              // the placeholder columns, in header order
    std::vector<std::string> names;                // each case's folder
    std::vector<std::vector<std::string>> values;  // values[case][column]
    std::vector<int> lines;                        // the CSV line of each case
};

// The cases of a CSV text whose header must name every placeholder in
// wanted (and nothing else but "case"); false with the line (0 for the
// whole file) and the reason.
bool read_cases(std::string_view text, const std::vector<std::string>& wanted, Cases& c, int& line,
                std::string& why);

// A case name usable as a folder on any system: letters, digits, '.', '_'
// and '-', not starting with '.' or '-'.
bool case_name_ok(const std::string& s);

// Whether a name is one of the files a study's folder holds beside its
// cases (summary.csv, slurm and the like), in any case of its letters.
bool study_file_name(const std::string& s);

// A text cell as a spreadsheet shows it as text: one that begins with =,
// +, -, @, a tab or a carriage return would be read as a formula, so it
// gets a leading apostrophe.
std::string spreadsheet_text(const std::string& s);

// A word for a POSIX shell: as it is when it is safe, else single-quoted.
std::string shell_word(const std::string& s);

// One case's result, as the summary shows it.
struct CaseResult {
    bool finished = false;
    int status = 0;
    long count = -1;  // iterations or steps; -1 when not known
    int hottest_node = 0;
    std::string hottest_temperature;        // empty when there are no temperatures
    std::vector<std::string> temperatures;  // one per chosen node, empty when not in the file
    std::string message;                    // the first error line, for a case that did not succeed
    std::string wall_time;                  // seconds the case's run took; empty when not known
    std::string residual;  // the steady listing's largest energy imbalance; empty otherwise
};

// summary.csv: case, the placeholder values, status, iterations or steps,
// the hottest node and its temperature, the chosen nodes' temperatures,
// the message, then the wall time and the heat-balance residual (added
// last, so scripts reading the earlier columns by place still work).  Only
// finished cases have a row.
void write_summary(std::ostream& out, const Cases& c, bool transient, const std::vector<int>& nodes,
                   const std::vector<CaseResult>& results);

// The count of iterations or steps in the summary line that zef1 steady or
// zef1 transient prints; -1 when it is not there.
long run_count(const std::string& stdout_text, bool transient);

// The largest energy imbalance a steady-state listing ends its heat balance
// with; empty when there is none.
std::string largest_imbalance(const std::vector<std::string>& listing);

// The first line of a listing that reports an error, trimmed; empty when
// there is none.
std::string first_error_line(const std::vector<std::string>& listing);

}  // namespace zef::exporter
