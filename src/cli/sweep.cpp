// zef1 sweep.
//
// Where each placeholder stands is learnt from the deck reader itself: the
// template, its placeholders blanked, is read once in a scratch folder
// with a watch on every read, which gives the format of every record and
// so the field under each placeholder.  Then every case is checked (each
// value a number of its field's kind that fits it) before any case folder
// is written, so a bad table leaves nothing behind.
//
// Each case runs as its own process, this program started again in the
// case's folder as "zef1 steady ROOT.INP OPTIONS..." (never through a
// shell), so a case writes exactly the files that command writes; its
// standard output and error go to stdout.txt and stderr.txt beside them,
// and its exit status, once it has ended, to status.txt (written last,
// under a temporary name, so that its presence means the case finished).
// The summary is built from those files alone, the same way after a local
// run and for --collect of a study run elsewhere.
#include "cli/sweep.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "cli/energy.h"
#include "cli/exit.h"
#include "cli/outputs.h"
#include "cli/ranges.h"
#include "cli/session.h"
#include "cli/study.h"
#include "engine/script.h"
#include "export/csv.h"
#include "export/plotdata.h"
#include "export/sweep.h"
#include "fortio/units.h"
#include "input/inputt.h"
#include "main/zefmain.h"

// Handed to posix_spawn so that the cases inherit this process's environment.
extern char** environ;

namespace zef::cli {

namespace {

using exporter::CaseResult;
using exporter::Cases;
using exporter::DeckField;
using exporter::Placeholder;
using exporter::Slot;

// Written by one run and looked up by name in a later --collect, so changing a name here cuts off
// studies already on disk.
const char* const kStudyFile = "study.txt";
const char* const kCasesFile = "cases.csv";
const char* const kStatusFile = "status.txt";

// The word is also passed to the started program as its subcommand and written to study.txt, where
// read_study looks for it.
const char* analysis_name(int a) {
    return a == 2 ? "transient" : "steady";
}

// Every field each read of the deck reader took, by deck line.
class FieldWatch : public DeckWatch {
public:
    void read(std::string_view format, std::size_t items,
              const fortio::ReadStatus& status) override {
        int records = 1;
        const std::vector<DeckField> fields = exporter::fields_of_read(format, items, records);
        for (const DeckField& f : fields) by_line[record_ + f.record].push_back(f);
        if (status.ok()) record_ += records;
        if (status.error()) read_error = true;
    }
    void listed(const std::vector<std::string>&) override {}

    std::map<int, std::vector<DeckField>> by_line;
    bool read_error = false;

private:
    int record_ = 0;
};

// Filled in stages: run_sweep sets the root, lines, placeholders and names, then lay_out adds the
// slots and nodes.
struct Template {
    std::string root;  // the case decks' root name
    std::vector<std::string> lines;
    std::vector<Placeholder> placeholders;
    std::vector<std::string> names;  // of the placeholders, each once, in order of appearance
    // One for each placeholder, in the same order, once lay_out has succeeded.
    std::vector<Slot> slots;
    std::vector<int> nodes;  // the node numbers the reader found, in its order
};

// Reports its own failure, so callers just choose the status to return.
bool write_file(const fs::path& path, const std::string& content, std::ostream& err) {
    const int rc = fortio::write_whole_file(path.string(), content);
    if (rc == 0) return true;
    err << path.string() << ": error: cannot be written ("
        << (rc == fortio::kLocked ? "in use by another program" : std::strerror(rc)) << ")\n";
    return false;
}

// Ends each line with a newline, the last one included.
std::string lines_text(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + '\n';
    return s;
}

// Only a regular file is opened: a FIFO or a device in a study's folder
// would block or never end.
bool regular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string file_text(const fs::path& p) {
    std::string text;
    if (regular(p)) fortio::read_text_file(p.string(), text);
    return text;
}

bool regular_lines(const fs::path& p, std::vector<std::string>& lines) {
    lines.clear();
    return regular(p) && read_lines(p.string(), lines);
}

// Reads the blanked template with the deck reader in a scratch folder
// inside the study's folder, recording the fields of every record and the
// nodes found.
// One reading of a deck by the deck reader in a scratch folder, watched.
bool read_watched(const std::vector<std::string>& deck, const std::string& root, int analysis,
                  FieldWatch& watch, std::vector<int>& nodes, std::ostream& err) {
    // Returns false only when the scratch folder or its files cannot be made. A deck that stops
    // the reader still gives true, with the fields and nodes known up to that point.
    std::error_code ec;
    std::string scratch = (fs::temp_directory_path(ec) / "zef1-sweep-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer and
    // the name is used only afterwards.
    if (mkdtemp(scratch.data()) == nullptr) {
        err << scratch << ": error: cannot make a scratch folder: " << std::strerror(errno) << '\n';
        return false;
    }
    const fs::path folder = scratch;
    // The change of folder affects the whole process; it has to be undone, or relative names from
    // the command line would no longer be found.
    const fs::path back = fs::current_path(ec);
    // The empty INIT.TMP gives the dialogue a file to name if it asks for initial temperatures.
    const bool ok = write_file(folder / (root + ".INP"), lines_text(deck), err) &&
                    write_file(folder / "INIT.TMP", "", err);
    if (ok) {
        fs::current_path(folder, ec);
        // Declared before the session, which keeps using it, so that it is destroyed after it.
        ScriptedTerminal term;
        term.answer("root-name of the INPUT file", root);
        term.answer("initial temperature FILENAME", "INIT.TMP");
        Session s(term);
        s.z().m.ITYPE = analysis;
        // The watch belongs to the caller; the pointer is taken back once the reading is over.
        s.z().deck_watch = &watch;
        try {
            input::INPUTT(s.z(), main::kVersion);
        } catch (const std::exception&) {
            // The fields read up to the stop are known; a placeholder after it is reported.
        }
        s.z().deck_watch = nullptr;
        nodes.clear();
        // Nodes are numbered from 1 in the model. The list is replaced, not extended, so a second
        // reading leaves just its own nodes.
        for (int i = 1; i <= s.z().m.NTOT; ++i) nodes.push_back(s.z().m.NODNUM(i));
        std::ostringstream ignored;
        // Passing true discards unfinished files. Neither the message nor the status matters,
        // because the whole folder is removed next.
        close_units(s, ignored, kExitOk, true);
        fs::current_path(back, ec);
    }
    // Comes after the return to the old folder, so the process is not standing in the folder it
    // deletes.
    fs::remove_all(folder, ec);
    return ok;
}

// The field under a placeholder, if one read took it whole.
const DeckField* field_under(const FieldWatch& watch, const Placeholder& p) {
    // A placeholder at column 10 of length 5 fits a field at column 10 of width 10, since 15 is
    // not beyond 20; one that crosses a field's edge gets null. The pointer refers into watch and
    // holds only while its fields are not changed.
    const auto fields = watch.by_line.find(p.line);
    if (fields == watch.by_line.end()) return nullptr;
    for (const DeckField& f : fields->second)
        if (p.column >= f.column && p.column + p.length <= f.column + f.width) return &f;
    return nullptr;
}

// The template is read twice: with the placeholders blank, then with the
// first case's values in the fields found, so that a value that decides
// how the records after it are read (a node number, a count) is read as
// the cases will have it.
bool lay_out(Template& t, const std::string& shown, int analysis, const Cases& cases,
             std::ostream& err) {
    // This first reading only finds where values can be tried; its fields are not used for the
    // final slots.
    FieldWatch first;
    const std::vector<std::string> blank = exporter::blank_placeholders(t.lines, t.placeholders);
    if (!read_watched(blank, t.root, analysis, first, t.nodes, err)) return false;
    std::vector<Slot> trial;
    std::vector<std::string> texts;
    for (const Placeholder& p : t.placeholders) {
        const DeckField* f = field_under(first, p);
        // Stops at the number of columns when the table has none of this name.
        std::size_t col = 0;
        while (col < cases.columns.size() && cases.columns[col] != p.name) ++col;
        std::string text, why;
        // A placeholder that cannot be filled is skipped without a message; it stays blank in the
        // trial deck, and the checks after the second reading decide whether it is an error.
        if (f == nullptr || f->op == fortio::Op::A || col == cases.columns.size() ||
            !exporter::field_text(cases.values[0][col], *f, text, why))
            continue;
        const std::string& line = blank[static_cast<std::size_t>(p.line)];
        // A field with other text besides the placeholder is left alone too, so the trial does not
        // overwrite it.
        if (line.size() > static_cast<std::size_t>(f->column) &&
            line.substr(static_cast<std::size_t>(f->column), static_cast<std::size_t>(f->width))
                    .find_first_not_of(' ') != std::string::npos)
            continue;
        // trial and texts grow together: entry i of one belongs to entry i of the other.
        trial.push_back(Slot{p, *f});
        texts.push_back(text);
    }
    // A fresh watch starts counting at record 0 again and keeps the first reading's fields out, as
    // they may lie elsewhere once the values are in.
    FieldWatch watch;
    if (!read_watched(exporter::fill_template(blank, trial, texts), t.root, analysis, watch,
                      t.nodes, err))
        return false;

    // Now each placeholder must have a number field to itself, and the first that has none ends
    // the study with a message naming its line and columns.
    for (const Placeholder& p : t.placeholders) {
        const DeckField* under = field_under(watch, p);
        std::ostringstream what;
        // Columns count from 0 inside and from 1 in messages: column 10 with length 5 is shown as
        // 11-15.
        what << '{' << p.name << "} in columns " << p.column + 1 << '-' << p.column + p.length;
        if (under == nullptr) {
            what << " is not inside one field of a record the deck reader reads";
            diagnostic(err, shown, p.line + 1, "error", what.str());
            return false;
        }
        if (under->op == fortio::Op::A) {
            what << " is in a text field (" << exporter::descriptor(*under)
                 << "); placeholders stand in number fields";
            diagnostic(err, shown, p.line + 1, "error", what.str());
            return false;
        }
        std::string field = t.lines[static_cast<std::size_t>(p.line)];
        // Pads a short line so the field exists in full, and cuts a long one at the field's end.
        // For a field at column 10 of width 10 the line becomes 20 long and the last 10 characters
        // are kept; a placeholder at column 12 is then blanked from position 2.
        field.resize(static_cast<std::size_t>(under->column + under->width), ' ');
        field = field.substr(static_cast<std::size_t>(under->column));
        field.replace(static_cast<std::size_t>(p.column - under->column),
                      static_cast<std::size_t>(p.length), static_cast<std::size_t>(p.length), ' ');
        // Anything left besides blanks would be part of the same number, so the value could not be
        // placed in the field alone.
        if (field.find_first_not_of(' ') != std::string::npos) {
            what << ": its field (columns " << under->column + 1 << '-'
                 << under->column + under->width << ", " << exporter::descriptor(*under)
                 << ") holds more than the placeholder";
            diagnostic(err, shown, p.line + 1, "error", what.str());
            return false;
        }
        t.slots.push_back(Slot{p, *under});
    }
    return true;
}

// Whether a value reads as zero in a number field (1E-46 does in single
// precision).
bool reads_zero(const std::string& value) {
    return std::strtof(value.c_str(), nullptr) == 0.0f;
}

// The study as --collect and the case runs need it: the deck's name, the
// analysis, the nodes of the summary and the cases.
struct Study {
    std::string deck;  // ROOT.INP, in each case's folder
    // 1 is steady and 2 is transient.
    int analysis = 1;
    // Empty when --nodes was not given.
    std::vector<int> nodes;
    Cases cases;
};

std::string cases_text(const Study& st) {
    std::ostringstream c;
    std::vector<std::string> row{"case"};
    row.insert(row.end(), st.cases.columns.begin(), st.cases.columns.end());
    exporter::csv_record(c, row);
    for (std::size_t k = 0; k < st.cases.names.size(); ++k) {
        row.assign(1, st.cases.names[k]);
        row.insert(row.end(), st.cases.values[k].begin(), st.cases.values[k].end());
        exporter::csv_record(c, row);
    }
    return c.str();
}

// Whether a table of cases reads back, as --collect reads the study's
// cases.csv, as these cases: its first column names them, the others are
// the placeholders in the order the study keeps.
bool reads_as_study(const std::string& text, const Study& st) {
    std::vector<std::vector<std::string>> records;
    std::vector<int> at;
    int line = 0;
    std::string why;
    if (!exporter::read_csv(text, records, at, line, why) || records.empty()) return false;
    std::vector<std::string> header{"case"};
    header.insert(header.end(), st.cases.columns.begin(), st.cases.columns.end());
    return records[0] == header;
}

// The study's record; cases.csv only when it is not the table given (which
// then already says the same).
bool write_study(const fs::path& dir, const Study& st, bool cases_given_here, std::ostream& err) {
    std::ostringstream s;
    s << "deck " << st.deck << "\nanalysis " << analysis_name(st.analysis) << "\nnodes";
    for (int n : st.nodes) s << ' ' << n;
    s << '\n';
    return (cases_given_here || write_file(dir / kCasesFile, cases_text(st), err)) &&
           write_file(dir / kStudyFile, s.str(), err);
}

bool read_study(const fs::path& dir, Study& st, std::ostream& err) {
    const fs::path file = dir / kStudyFile;
    std::vector<std::string> lines;
    if (!regular_lines(file, lines)) {
        err << file.string()
            << ": error: cannot be opened: not the folder of a study written by zef1 sweep\n";
        return false;
    }
    for (const std::string& l : lines) {
        std::istringstream in(l);
        std::string key;
        in >> key;
        if (key == "deck") in >> st.deck;
        if (key == "analysis") {
            std::string a;
            in >> a;
            st.analysis = a == "transient" ? 2 : 1;
        }
        if (key == "nodes")
            for (int n; in >> n;) st.nodes.push_back(n);
    }
    if (!root_name_ok(fs::path(st.deck).stem().string())) {
        err << file.string() << ": error: names no deck\n";
        return false;
    }
    int line = 0;
    std::string why;
    std::vector<std::vector<std::string>> records;
    std::vector<int> at;
    if (!regular(dir / kCasesFile)) {
        err << (dir / kCasesFile).string()
            << ": error: the study's table of cases cannot be opened\n";
        return false;
    }
    const std::string text = file_text(dir / kCasesFile);
    if (!exporter::read_csv(text, records, at, line, why) || records.empty()) {
        diagnostic(err, (dir / kCasesFile).string(), line, "error",
                   why.empty() ? "no header" : why);
        return false;
    }
    std::vector<std::string> wanted(records[0].begin() + 1, records[0].end());
    if (!exporter::read_cases(text, wanted, st.cases, line, why)) {
        diagnostic(err, (dir / kCasesFile).string(), line, "error", why);
        return false;
    }
    return true;
}

// One case's result from the files its run left.
CaseResult result_of(const fs::path& folder, const Study& st) {
    CaseResult r;
    std::vector<std::string> lines;
    if (!regular_lines(folder / kStatusFile, lines) || lines.empty()) return r;
    try {
        r.status = std::stoi(lines[0]);
    } catch (const std::exception&) {
        return r;
    }
    r.finished = true;
    const bool transient = st.analysis == 2;
    r.count = exporter::run_count(file_text(folder / "stdout.txt"), transient);
    if (lines.size() > 1) r.wall_time = lines[1];
    const std::string root = fs::path(st.deck).stem().string();
    const bool results = r.status == kExitOk || r.status == kExitNotConverged;
    if (results) {
        // A transient's heat balance is its run's own account; a steady
        // state's is the listing's.
        std::vector<std::string> listing;
        if (transient)
            r.residual = lines.size() > 2 ? lines[2] : std::string();
        else if (read_lines((folder / (root + ".OUT")).string(), listing))
            r.residual = exporter::largest_imbalance(listing);
        exporter::FinData f;
        int line = 0;
        std::string why;
        const std::optional<fs::path> fin = find_file(folder / (root + ".FIN"));
        if (!fin || !exporter::read_fin(fin->string(), f, line, why) || f.nodes.empty()) {
            // A run that says it succeeded without its results has failed.
            r.status = kExitNoInput;
            r.message = (folder / (root + ".FIN")).string() +
                        ": error: the final temperatures file is missing or cannot be read" +
                        (why.empty() ? std::string() : ": " + why);
            return r;
        }
        std::size_t hot = 0;
        for (std::size_t i = 1; i < f.temps.size(); ++i)
            if (f.temps[i] > f.temps[hot]) hot = i;
        r.hottest_node = f.nodes[hot];
        r.hottest_temperature = exporter::shortest(f.temps[hot]);
        for (int n : st.nodes) {
            std::string t;
            for (std::size_t i = 0; i < f.nodes.size(); ++i)
                if (f.nodes[i] == n) {
                    t = exporter::shortest(f.temps[i]);
                    break;
                }
            r.temperatures.push_back(t);
        }
    }
    if (r.status == kExitOk) return r;
    std::vector<std::string> listing;
    if (!results && regular_lines(folder / (root + ".OUT"), listing))
        r.message = exporter::first_error_line(listing);
    if (r.message.empty()) {
        std::vector<std::string> said;
        regular_lines(folder / "stderr.txt", said);
        for (const std::string& l : said)
            if (l.find(": error: ") != std::string::npos ||
                l.find(": warning: ") != std::string::npos) {
                r.message = l;
                break;
            }
        if (r.message.empty() && !said.empty()) r.message = said.front();
    }
    return r;
}

// The sweep's exit status from its cases: 0 when every case succeeded, 6
// when the others only did not converge, 1 when any failed, 66 when any
// has not finished.
int study_status(const std::vector<CaseResult>& results) {
    // The order of the tests below ranks the outcomes: one unfinished case outweighs failures, and
    // one failure outweighs cases that did not converge.
    bool missing = false, failed = false, unconverged = false;
    for (const CaseResult& r : results) {
        if (!r.finished)
            missing = true;
        else if (r.status == kExitNotConverged)
            unconverged = true;
        else if (r.status != kExitOk)
            failed = true;
    }
    if (missing) return kExitNoInput;
    if (failed) return kExitRejected;
    return unconverged ? kExitNotConverged : kExitOk;
}

// Builds summary.csv from the case folders and says how the cases ended.
int summarise(const fs::path& dir, const Study& st, bool quiet, std::ostream& out,
              std::ostream& err) {
    // Results stand in the order of st.cases.names, so index k means the same case in both lists.
    std::vector<CaseResult> results;
    for (const std::string& name : st.cases.names) results.push_back(result_of(dir / name, st));
    std::ostringstream csv;
    exporter::write_summary(csv, st.cases, st.analysis == 2, st.nodes, results);
    const fs::path summary = dir / "summary.csv";
    // Written even when cases are missing, so a study can be collected while part of it is still
    // to run.
    if (!write_file(summary, csv.str(), err)) return kExitWrite;
    int ok = 0, unconverged = 0, failed = 0;
    std::vector<std::string> missing;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const CaseResult& r = results[k];
        if (!r.finished)
            missing.push_back(st.cases.names[k]);
        else if (r.status == kExitOk)
            ++ok;
        else if (r.status == kExitNotConverged)
            ++unconverged;
        else
            ++failed;
    }
    // Goes to err whether or not quiet is set; quiet silences just the closing line on out.
    if (!missing.empty()) {
        err << "zef1 sweep: " << missing.size() << " of " << results.size()
            << " cases have not finished:";
        std::size_t shown = 0;
        for (const std::string& m : missing) {
            // The first 20 names are listed and the rest are shown as "...".
            if (++shown > 20) {
                err << " ...";
                break;
            }
            err << ' ' << m;
        }
        err << '\n';
    }
    if (!quiet) {
        // With 10 cases and 1 missing this reads "9 of 10 cases finished"; the succeeded,
        // unconverged and failed counts add up to the 9.
        out << "zef1 sweep: " << results.size() - missing.size() << " of " << results.size()
            << " cases finished: " << ok << " succeeded";
        if (unconverged > 0) out << ", " << unconverged << " did not converge";
        out << ", " << failed << " failed; wrote " << summary.string() << '\n';
    }
    return study_status(results);
}

// The pipe whose write end is descriptor 3 of a case: the case writes its
// heat-balance residual there.  Both ends -1 when none can be made (the
// case runs, and its residual is left out).
struct ResidualPipe {
    int read = -1, write = -1;
    ResidualPipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        // Above the descriptors the case is given, so that its dup to 3
        // never meets them.
        read = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
        write = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
        close(fds[0]);
        close(fds[1]);
        if (read < 0 || write < 0) {
            if (read >= 0) close(read);
            if (write >= 0) close(write);
            read = write = -1;
        }
    }
};

// What a case that has ended wrote to its pipe, one short line or nothing;
// the pipe is closed.
std::string residual_from(int fd) {
    if (fd < 0) return {};
    std::string text;
    char buf[64];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0 && text.size() < 64) {
            text.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(fd);
    return text.size() < 64 && text.find_first_of("\n\r,") == std::string::npos ? text
                                                                                : std::string();
}

// Starts one case: this program in the case's folder, its output in files
// there, and the read end of its residual's pipe in residual (-1 when it
// has none).  Returns the process, or -1 with the reason.
pid_t start_case(const fs::path& folder, const Study& st, const std::vector<std::string>& pass,
                 std::string& why, int& residual) {
    std::error_code ec;
    fs::remove(folder / kStatusFile, ec);
    std::vector<std::string> args{"zef1", analysis_name(st.analysis), st.deck};
    args.insert(args.end(), pass.begin(), pass.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const ResidualPipe pipe;
    const std::string asked = residual_environment(3);
    const std::string name = asked.substr(0, asked.find('=') + 1);
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, name.c_str(), name.size()) != 0) entries.emplace_back(*e);
    if (pipe.write >= 0) entries.push_back(asked);
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (pipe.write >= 0) posix_spawn_file_actions_adddup2(&fa, pipe.write, 3);
    posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The case's own signal handling starts from the defaults.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (pipe.write >= 0) close(pipe.write);
    if (rc != 0) {
        if (pipe.read >= 0) close(pipe.read);
        why = std::strerror(rc);
        return -1;
    }
    residual = pipe.read;
    return pid;
}

// Folds both kinds of ending into one number: a normal exit gives its own code, and a case killed
// by signal 9 gives 128 + 9 = 137.
int wait_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return fortio::kStopSignalBase + WTERMSIG(raw);
    return kExitInternal;
}

// status.txt: the exit status, then the seconds the case ran, then the
// heat-balance residual of a transient case when its run reported one (a
// status file of one or two lines, written before those were kept, still
// reads).
bool end_case(const fs::path& folder, int status, std::chrono::steady_clock::time_point began,
              std::ostream& err, const std::string& residual = {}) {
    const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - began;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", ran.count());
    std::string text = std::to_string(status) + "\n" + seconds + "\n";
    if (!residual.empty()) text += residual + "\n";
    return write_file(folder / kStatusFile, text, err);
}

// The affinity mask is asked first, so a process confined to a few processors does not start more
// cases than it may run; the count of online processors is the fallback, and 1 the last resort.
int processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// The bar of a local run on standard error: cases done of all, failed,
// cases a second and the time left, redrawn at most ten times a second.
class Bar {
public:
    Bar(std::ostream& err, bool draw, std::size_t total) : err_(err), draw_(draw), total_(total) {}
    ~Bar() { clear(); }
    // force draws even within the 100 ms limit, which run_here uses so that the last count is not
    // skipped.
    void update(std::size_t done, std::size_t failed, bool force = false) {
        if (!draw_) return;
        const auto now = std::chrono::steady_clock::now();
        if (!force && shown_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
        // Lies between 0 and 1 as long as done does not exceed total_; an empty total counts as
        // complete and avoids a division by zero.
        const double f = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1.0;
        constexpr int kWidth = 30;
        std::string bar(static_cast<std::size_t>(f * kWidth), '#');
        bar.resize(kWidth, '.');
        // Kept while no case is done, when no rate is known yet.
        char left[32] = "--:--";
        if (rate > 0.0) {
            // Adding 0.5 rounds to the nearest second: with 60 cases left at 2 a second the sum is
            // 30.5, shown as 0:30.
            const long s = static_cast<long>(static_cast<double>(total_ - done) / rate + 0.5);
            std::snprintf(left, sizeof left, "%ld:%02ld", s / 60, s % 60);
        }
        char line[200];
        std::snprintf(line, sizeof line, "\r[%s] %zu/%zu cases  %zu failed  %.1f/s  %s left\x1b[K",
                      bar.c_str(), done, total_, failed, rate, left);
        err_ << line << std::flush;
        shown_ = true;
    }
    void clear() {
        if (!shown_) return;
        err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

private:
    std::ostream& err_;
    bool draw_;
    std::size_t total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

// What the cases of a study run here came to, counted as each ends.
struct Tally {
    std::size_t done = 0, failed = 0;
    std::string usage;  // the first line of a case that was wrong usage
    int write_failed = 0;

    // A case begun at began that ended with status (not one ended by the
    // stopping signal).
    void ended(const fs::path& folder, int status, std::chrono::steady_clock::time_point began,
               const std::string& residual, std::ostream& err) {
        if (!end_case(folder, status, began, err, residual)) write_failed = kExitWrite;
        ++done;
        if (status != kExitOk && status != kExitNotConverged) ++failed;
        if (status == kExitUsage && usage.empty()) {
            std::vector<std::string> said;
            read_lines((folder / "stderr.txt").string(), said);
            usage = said.empty() ? std::string("(no message)") : said.front();
        }
    }
    // The run's status once every case has ended, after a signal sig if not 0.
    int status(int sig, std::size_t total, std::ostream& err) const {
        if (sig != 0) {
            err << "zef1 sweep: stopped by signal " << sig << "; " << total - done << " of "
                << total << " cases not run or not finished\n";
            return fortio::kStopSignalBase + sig;
        }
        if (!usage.empty()) {
            err << "zef1 sweep: error: the case command line is wrong usage, the study is "
                   "stopped: "
                << usage << '\n';
            return kExitUsage;
        }
        return write_failed;
    }
};

// Runs one case in a thread of this program as start_case runs it in a
// process: the case's command line in its folder, its standard output and
// error stream in files there, its residual in residual.  Returns its exit
// status.
int run_case_here(const fs::path& folder, const Study& st, const std::vector<std::string>& pass,
                  std::string& residual) {
    std::error_code ec;
    fs::remove(folder / kStatusFile, ec);
    std::vector<std::string> args{"zef1", analysis_name(st.analysis), st.deck};
    args.insert(args.end(), pass.begin(), pass.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const ResidualAsked asked(residual);
    const int status =
        run_in(folder.string(), static_cast<int>(args.size()), argv.data(), out, err);
    std::ofstream(folder / "stdout.txt", std::ios::binary) << out.str();
    std::ofstream(folder / "stderr.txt", std::ios::binary) << err.str();
    return status;
}

// Runs the cases here, jobs at a time, in threads of this program.  A
// signal ends the running cases and stops the start of new ones; a case
// whose command line is wrong usage stops the study, as every case would
// fail the same way.
int run_in_threads(const fs::path& dir, const Study& st, const SweepOptions& o,
                   const std::function<bool(std::size_t)>& write_case, std::ostream& err) {
    const std::size_t total = st.cases.names.size();
    const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : processors());
    Bar bar(err, !o.quiet && isatty(STDERR_FILENO) == 1, total);
    std::mutex mu;
    std::size_t next = 0;
    Tally tally;
    const auto work = [&] {
        std::unique_lock lock(mu);
        while (next < total && fortio::pending_signal() == 0 && tally.usage.empty() &&
               tally.write_failed == 0) {
            const std::size_t k = next++;
            const fs::path folder = dir / st.cases.names[k];
            if (!write_case(k)) {
                tally.write_failed = kExitWrite;
                break;
            }
            lock.unlock();
            const auto began = std::chrono::steady_clock::now();
            std::string residual;
            const int status = run_case_here(folder, st, o.pass, residual);
            lock.lock();
            // A case ended by the signal that stops the study has not finished.
            if (const int sig = fortio::pending_signal();
                sig != 0 && status == fortio::kStopSignalBase + sig)
                continue;
            tally.ended(folder, status, began, residual, err);
            bar.update(tally.done, tally.failed, tally.done == total);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t j = 0; j < std::min(jobs, total); ++j) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    bar.clear();
    return tally.status(fortio::pending_signal(), total, err);
}

// Runs the cases here, jobs at a time, each in a process of its own.  A
// signal stops the start of new cases and is passed on to the running
// ones; a case whose command line is wrong usage stops the study, as every
// case would fail the same way.
int run_here(const fs::path& dir, const Study& st, const SweepOptions& o,
             const std::function<bool(std::size_t)>& write_case, std::ostream& err) {
    const std::size_t total = st.cases.names.size();
    const std::size_t jobs = static_cast<std::size_t>(o.jobs > 0 ? o.jobs : processors());
    Bar bar(err, !o.quiet && isatty(STDERR_FILENO) == 1, total);
    std::map<pid_t, std::size_t> running;
    std::map<pid_t, std::chrono::steady_clock::time_point> started;
    std::map<pid_t, int> residuals;  // the read ends of the cases' pipes
    std::size_t next = 0;
    int stop = 0;
    Tally tally;
    int asked = 0;  // the signals noted when the study was stopped
    // A signal is passed on to the running cases; asked again, the study
    // ends them at once (SIGKILL): a case may be deaf to the first.
    const auto obey = [&] {
        const int sig = fortio::pending_signal();
        if (sig == 0) return;
        if (stop == 0) {
            stop = sig;
            asked = fortio::signals_noted();
            for (const auto& [p, k] : running) kill(p, sig);
        } else if (fortio::signals_noted() > asked) {
            asked = fortio::signals_noted();
            for (const auto& [p, k] : running) kill(p, SIGKILL);
        }
    };
    const auto may_start = [&] {
        return next < total && stop == 0 && tally.usage.empty() && tally.write_failed == 0;
    };
    while (may_start() || !running.empty()) {
        while (running.size() < jobs && may_start()) {
            const fs::path folder = dir / st.cases.names[next];
            if (!write_case(next)) {
                tally.write_failed = kExitWrite;
                break;
            }
            std::string why;
            int residual = -1;
            const pid_t pid = start_case(folder, st, o.pass, why, residual);
            if (pid < 0) {
                bar.clear();
                err << "zef1 sweep: error: case " << st.cases.names[next]
                    << " cannot be started: " << why << '\n';
                std::ofstream(folder / "stderr.txt")
                    << "zef1 sweep: the case cannot be started: " << why << '\n';
                if (!end_case(folder, kExitInternal, std::chrono::steady_clock::now(), err))
                    tally.write_failed = kExitWrite;
                ++tally.done;
                ++tally.failed;
            } else {
                running[pid] = next;
                started[pid] = std::chrono::steady_clock::now();
                residuals[pid] = residual;
            }
            ++next;
        }
        bar.update(tally.done, tally.failed);
        if (running.empty()) continue;
        obey();
        int raw = 0;
        const pid_t pid = waitpid(-1, &raw, 0);
        if (pid < 0) {
            if (errno != EINTR) break;
            obey();
            continue;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        const std::size_t k = it->second;
        running.erase(it);
        const int status = wait_status(raw);
        const std::string residual = residual_from(residuals[pid]);
        residuals.erase(pid);
        // A case ended by the signal that stops the study has not finished.
        if (stop != 0 && (status == fortio::kStopSignalBase + stop ||
                          status == fortio::kStopSignalBase + SIGKILL))
            continue;
        tally.ended(dir / st.cases.names[k], status, started[pid], residual, err);
        started.erase(pid);
        bar.update(tally.done, tally.failed, tally.done == total);
    }
    bar.clear();
    return tally.status(stop != 0 ? stop : fortio::pending_signal(), total, err);
}

// The command line of one case for jobs.txt and the scripts.
std::string case_command(const std::string& program, const fs::path& deck, const Study& st,
                         const std::vector<std::string>& pass) {
    // The --case option has to stand before the analysis word, since split_sweep_arguments hands
    // everything after that word to the case. Each variable word is quoted for the shell.
    std::string s = exporter::shell_word(program) + " sweep --case " +
                    exporter::shell_word(deck.string()) + " --" + analysis_name(st.analysis);
    for (const std::string& a : pass) s += " " + exporter::shell_word(a);
    return s;
}

// A Slurm job name of the study folder's name: its letters, digits, '.',
// '_' and '-', every other byte '_' (the line is read by sbatch, not a shell).
std::string job_name(std::string s) {
    for (char& c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '_' && c != '-')
            c = '_';
    return s;
}

// The zef1 the emitted jobs run.
std::string emitted_program(const SweepOptions& o) {
    std::error_code ec;
    std::string program = o.program;
    if (program.empty()) program = fs::read_symlink("/proc/self/exe", ec).string();
    if (program.empty()) program = "zef1";
    return program;
}

// Every text emitted into jobs.txt and the scripts is one line: a control
// character (a newline above all) would split a job or end a comment, and
// the rest would run as code.
bool emit_texts_ok(const fs::path& dir, const SweepOptions& o, std::ostream& err) {
    std::vector<std::pair<std::string, std::string>> texts{{"the study's folder", dir.string()},
                                                           {"--program", emitted_program(o)},
                                                           {"--sshloginfile", o.sshloginfile}};
    for (const std::string& a : o.pass) texts.emplace_back("the case option", a);
    for (const auto& [what, text] : texts)
        if (control_character(text) != std::string::npos) {
            err << "zef1 sweep: error: " << what << " holds a control character (byte "
                << static_cast<int>(static_cast<unsigned char>(text[control_character(text)]))
                << "); jobs and scripts cannot carry it\n";
            return false;
        }
    return true;
}

bool emit(const fs::path& dir, const Study& st, const SweepOptions& o, std::ostream& err) {
    std::error_code ec;
    const std::string program = emitted_program(o);
    std::string jobs, names;
    for (const std::string& name : st.cases.names) {
        jobs += case_command(program, dir / name / st.deck, st, o.pass) + '\n';
        names += name + '\n';
    }
    std::string par =
        "#!/usr/bin/env bash\n"
        "# The cases of this study through GNU parallel: one job a line of jobs.txt, on\n"
        "# this host or on the hosts of an --sshloginfile (each must see this folder at\n"
        "# the same path).  The joblog lets a re-run resume: the cases it records as run\n"
        "# are not run again.  Options given to this script go to parallel.\n"
        "# Then: zef1 sweep --collect " +
        exporter::shell_word(dir.string()) +
        "\n"
        "set -euo pipefail\n"
        "cd " +
        exporter::shell_word(dir.string()) + "\nexec parallel --joblog parallel.joblog --resume";
    if (o.jobs > 0) par += " --jobs " + std::to_string(o.jobs);
    if (!o.sshloginfile.empty())
        par += " --sshloginfile " +
               exporter::shell_word(fs::absolute(o.sshloginfile, ec).lexically_normal().string());
    par += " \"$@\" :::: jobs.txt\n";

    const std::size_t n = st.cases.names.size();
    std::string sb =
        "#!/bin/bash\n"
        "# The cases of this study as a Slurm job array, one task a case: task N runs\n"
        "# the case on line N of cases.txt, at most " +
        std::to_string(o.throttle) + " at once.  Submit with: sbatch " +
        exporter::shell_word((dir / "slurm.sbatch").string()) + "\n# Then: zef1 sweep --collect " +
        exporter::shell_word(dir.string()) +
        "\n"
        "#SBATCH --job-name=zef1-" +
        job_name(dir.filename().string()) + "\n#SBATCH --array=1-" + std::to_string(n) + "%" +
        std::to_string(o.throttle) +
        "\n"
        "#SBATCH --ntasks=1\n"
        "#SBATCH --cpus-per-task=1\n"
        "#SBATCH --output=" +
        (dir / "slurm" / "%a.out").string() +
        "\n"
        "set -euo pipefail\n"
        "dir=" +
        exporter::shell_word(dir.string()) +
        "\n"
        "case=$(sed -n \"${SLURM_ARRAY_TASK_ID}p\" \"$dir/cases.txt\")\n"
        "[ -n \"$case\" ] || { echo \"no case $SLURM_ARRAY_TASK_ID in $dir/cases.txt\" >&2; exit "
        "64; }\n"
        "exec " +
        exporter::shell_word(program) + " sweep --case \"$dir/$case/\"" +
        exporter::shell_word(st.deck) + " --" + analysis_name(st.analysis);
    for (const std::string& a : o.pass) sb += " " + exporter::shell_word(a);
    sb += '\n';
    fs::create_directories(dir / "slurm", ec);
    if (!write_file(dir / "jobs.txt", jobs, err) || !write_file(dir / "cases.txt", names, err) ||
        !write_file(dir / "parallel.sh", par, err) || !write_file(dir / "slurm.sbatch", sb, err))
        return false;
    for (const char* script : {"parallel.sh", "slurm.sbatch"})
        fs::permissions(dir / script,
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
    return true;
}

// --case DECK: one case of an emitted study, as a job runs it.
int run_one(const SweepOptions& o, std::ostream& err) {
    const fs::path deck = fs::absolute(o.run_case).lexically_normal();
    Study st;
    st.deck = deck.filename().string();
    st.analysis = o.analysis;
    std::error_code ec;
    if (!fs::is_regular_file(deck, ec)) {
        err << deck.string() << ": error: the case's deck cannot be opened\n";
        return kExitNoInput;
    }
    std::string why;
    const auto began = std::chrono::steady_clock::now();
    int residual = -1;
    const pid_t pid = start_case(deck.parent_path(), st, o.pass, why, residual);
    if (pid < 0) {
        err << "zef1 sweep: error: " << deck.string() << ": the case cannot be started: " << why
            << '\n';
        return kExitInternal;
    }
    int raw = 0;
    int asked = 0;
    while (waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) {
            err << "zef1 sweep: internal error: the case's process is lost\n";
            residual_from(residual);
            return kExitInternal;
        }
        // Passed on once; asked again, the case is ended at once.
        if (const int sig = fortio::pending_signal(); sig != 0) {
            kill(pid, asked == 0 ? sig : SIGKILL);
            asked = fortio::signals_noted();
        }
    }
    const int status = wait_status(raw);
    const std::string text = residual_from(residual);
    if (const int sig = fortio::pending_signal(); sig != 0) return fortio::kStopSignalBase + sig;
    if (!end_case(deck.parent_path(), status, began, err, text)) return kExitWrite;
    if (status != kExitOk && !o.quiet) {
        std::vector<std::string> said;
        read_lines((deck.parent_path() / "stderr.txt").string(), said);
        err << "zef1 sweep: " << deck.parent_path().string() << ": status " << status;
        if (!said.empty()) err << ": " << said.front();
        err << '\n';
    }
    return status;
}

// The folder holds nothing of another's: its own files are no links, and
// every case folder is new or one of this study's.
bool folder_is_the_studys(const fs::path& dir, const Study& st, std::ostream& err) {
    for (const char* own : {kStudyFile, kCasesFile, "summary.csv", "jobs.txt", "cases.txt",
                            "parallel.sh", "slurm.sbatch", "parallel.joblog"})
        if (const std::string why = study_file_refused(dir / own); !why.empty()) {
            err << (dir / own).string() << ": error: the study's file cannot be written: " << why
                << '\n';
            return false;
        }
    if (fs::is_symlink(dir / "slurm")) {
        err << (dir / "slurm").string() << ": error: the study's folder of Slurm logs is a link\n";
        return false;
    }
    std::vector<std::string> record;
    regular_lines(dir / kStudyFile, record);
    const bool earlier = std::find(record.begin(), record.end(), "deck " + st.deck) != record.end();
    for (const std::string& name : st.cases.names)
        if (const std::string why = case_folder_refused(dir / name, st.deck, earlier);
            !why.empty()) {
            err << (dir / name).string() << ": error: the case's folder cannot be written: " << why
                << '\n';
            return false;
        }
    return true;
}

// A heat that reads as zero tells the deck reader that a heat table
// follows, so the record after it would be read as a table.  The deck of a
// case with a value that reads as zero in a real field is read; when the
// reader meets a record it cannot read, and reads the deck with 1 in that
// field without one, the value is refused before anything is written.
int layout_changed(const Template& t, const Cases& cases, std::size_t k,
                   const std::vector<std::string>& texts, const SweepOptions& o,
                   std::ostream& err) {
    const auto read_error = [&](const std::vector<std::string>& values, bool& failed) {
        FieldWatch watch;
        std::vector<int> nodes;
        const bool ok = read_watched(exporter::fill_template(t.lines, t.slots, values), t.root,
                                     o.analysis, watch, nodes, err);
        failed = watch.read_error;
        return ok;
    };
    for (std::size_t n = 0; n < t.slots.size(); ++n) {
        const Slot& s = t.slots[n];
        std::size_t col = 0;
        while (cases.columns[col] != s.at.name) ++col;
        if (s.field.op == fortio::Op::I || !reads_zero(cases.values[k][col])) continue;
        std::vector<std::string> one = texts;
        std::string why;
        bool zero_fails = false, one_fails = false;
        if (!exporter::field_text("1", s.field, one[n], why) || !read_error(texts, zero_fails) ||
            !read_error(one, one_fails))
            return kExitWrite;
        if (!zero_fails || one_fails) continue;
        std::ostringstream msg;
        msg << "case " << cases.names[k] << ", column " << s.at.name << ": the value "
            << cases.values[k][col] << " reads as zero, and a zero in this field changes how the "
            << "records after it are read (a zero heat there means a heat table follows) at "
            << o.templ << ':' << s.at.line + 1 << ", columns " << s.field.column + 1 << '-'
            << s.field.column + s.field.width;
        diagnostic(err, o.cases, cases.lines[k], "error", msg.str());
        return kExitRejected;
    }
    return kExitOk;
}

}  // namespace

// Returns the index at which the sweep's own arguments end, or argc when nothing is to be cut off.
// For "zef1 sweep t.inp c.csv -o d --steady --celsius" it returns 6, sets the analysis to 1 and
// puts "--celsius" in o.pass.
int split_sweep_arguments(int argc, const char* const* argv, SweepOptions& o) {
    int i = 1;
    while (i < argc) {
        const std::string a = argv[i];
        // This form takes the next argument as its value, so both are skipped; "-Cdir" is a single
        // argument.
        if (a == "-C") {
            i += 2;
        } else if (a == "-q" || a == "--quiet" || (a.size() > 2 && a.rfind("-C", 0) == 0)) {
            ++i;
        } else {
            break;
        }
    }
    // For any other subcommand the arguments are left whole and o is not touched.
    if (i >= argc || std::strcmp(argv[i], "sweep") != 0) return argc;
    for (int j = i + 1; j < argc; ++j) {
        const std::string a = argv[j];
        int from = -1;
        if (a == "--steady" || a == "--transient") {
            o.analysis = a == "--steady" ? 1 : 2;
            from = j + 1;
            // A "--" directly after the analysis word is just a separator and is not handed on.
            if (from < argc && std::strcmp(argv[from], "--") == 0) ++from;
        } else if (a == "--" && j + 1 < argc &&
                   (std::strcmp(argv[j + 1], "steady") == 0 ||
                    std::strcmp(argv[j + 1], "transient") == 0)) {
            // The second spelling, "-- steady OPTIONS...", starts the case's options two places
            // on.
            o.analysis = std::strcmp(argv[j + 1], "steady") == 0 ? 1 : 2;
            from = j + 2;
        }
        if (from < 0) continue;
        // The first analysis word wins: whatever follows, even another one, belongs to the case.
        // The list is empty when the word came last.
        o.pass.assign(argv + from, argv + argc);
        return j;
    }
    return argc;
}

int run_sweep(const SweepOptions& o, std::ostream& out, std::ostream& err) {
    if (!o.collect.empty()) {
        if (!o.templ.empty() || o.analysis != 0 || o.emit || !o.run_case.empty()) {
            err << "zef1 sweep: error: --collect DIR takes no template, cases, analysis or "
                   "--emit\n";
            return kExitUsage;
        }
        Study st;
        const fs::path dir = fs::path(o.collect);
        if (!read_study(dir, st, err)) return kExitNoInput;
        StudyLock lock;
        if (std::string why_not; !lock.take(dir, why_not)) {
            err << dir.string() << ": error: the study's folder cannot be held: " << why_not
                << '\n';
            return kExitWrite;
        }
        return summarise(dir, st, o.quiet, out, err);
    }
    if (o.analysis == 0) {
        err << "zef1 sweep: error: name the analysis: --steady or --transient, then any option of "
               "that subcommand\n";
        return kExitUsage;
    }
    if (o.check_case) {
        std::vector<std::string> args{"zef1", analysis_name(o.analysis), "CASE.INP"};
        args.insert(args.end(), o.pass.begin(), o.pass.end());
        std::string why;
        if (!o.check_case(args, why)) {
            err << "zef1 sweep: error: the case command line is wrong usage: " << why << '\n';
            return kExitUsage;
        }
    }
    if (!o.run_case.empty()) return run_one(o, err);
    if (o.templ.empty() || o.cases.empty() || o.dir.empty()) {
        err << "zef1 sweep: error: a study needs TEMPLATE CASES -o DIR (or --collect DIR)\n";
        return kExitUsage;
    }

    Template t;
    t.root = fs::path(o.templ).stem().string();
    if (!root_name_ok(t.root)) {
        err << "zef1 sweep: error: " << o.templ
            << ": the template's root name names the case decks; it must have no blank or period\n";
        return kExitUsage;
    }
    for (char& c : t.root) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!read_lines(o.templ, t.lines)) {
        err << o.templ << ": error: the template cannot be opened\n";
        return kExitNoInput;
    }
    t.placeholders = exporter::find_placeholders(t.lines);
    if (t.placeholders.empty()) {
        err << o.templ << ": error: the template holds no placeholder {NAME}\n";
        return kExitRejected;
    }
    for (const Placeholder& p : t.placeholders) {
        bool seen = false;
        for (const std::string& n : t.names) seen = seen || n == p.name;
        if (!seen) t.names.push_back(p.name);
    }
    if (!std::ifstream(o.cases, std::ios::binary)) {
        err << o.cases << ": error: the table of cases cannot be opened\n";
        return kExitNoInput;
    }
    Study st;
    st.deck = t.root + ".INP";
    st.analysis = o.analysis;
    int line = 0;
    std::string why;
    if (!exporter::read_cases(file_text(o.cases), t.names, st.cases, line, why)) {
        diagnostic(err, o.cases, line, "error", why);
        return kExitRejected;
    }
    std::vector<NodeRange> ranges;
    if (!o.nodes.empty() && !parse_ranges(o.nodes, ranges, why)) {
        err << "zef1 sweep: error: --nodes " << o.nodes << ": " << why << '\n';
        return kExitUsage;
    }

    if (!lay_out(t, o.templ, o.analysis, st.cases, err)) return kExitRejected;
    if (!ranges.empty()) {
        std::vector<exporter::Range> r;
        for (const NodeRange& n : ranges) r.push_back({n.low, n.high});
        for (int c : exporter::choose_columns(t.nodes, r))
            st.nodes.push_back(t.nodes[static_cast<std::size_t>(c)]);
        if (st.nodes.empty()) {
            err << "zef1 sweep: error: --nodes " << o.nodes
                << ": none of these nodes is in the template deck\n";
            return kExitUsage;
        }
    }

    // Every value of every case checked before anything is written.
    std::vector<std::vector<std::string>> decks;
    for (std::size_t k = 0; k < st.cases.names.size(); ++k) {
        std::vector<std::string> texts;
        for (const Slot& s : t.slots) {
            std::size_t col = 0;
            while (st.cases.columns[col] != s.at.name) ++col;
            std::string text;
            if (!exporter::field_text(st.cases.values[k][col], s.field, text, why)) {
                std::ostringstream msg;
                msg << "case " << st.cases.names[k] << ", column " << s.at.name << ": " << why
                    << " at " << o.templ << ':' << s.at.line + 1 << ", columns "
                    << s.field.column + 1 << '-' << s.field.column + s.field.width;
                diagnostic(err, o.cases, st.cases.lines[k], "error", msg.str());
                return kExitRejected;
            }
            texts.push_back(text);
        }
        decks.push_back(exporter::fill_template(t.lines, t.slots, texts));
        if (const int zero = layout_changed(t, st.cases, k, texts, o, err); zero != kExitOk)
            return zero;
    }
    const fs::path dir = fs::absolute(o.dir).lexically_normal();
    if (o.emit && !emit_texts_ok(dir, o, err)) return kExitUsage;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        err << o.dir << ": error: the study's folder cannot be made: " << ec.message() << '\n';
        return kExitWrite;
    }
    StudyLock lock;
    if (std::string why_not; !lock.take(dir, why_not)) {
        err << dir.string() << ": error: the study's folder cannot be held: " << why_not << '\n';
        return kExitWrite;
    }
    if (!folder_is_the_studys(dir, st, err)) return kExitWrite;
    // The table given may be the study's own cases.csv: it is never rewritten.
    const bool cases_here = same_file(o.cases, dir / kCasesFile);
    if (cases_here && !reads_as_study(file_text(o.cases), st)) {
        err << o.cases
            << ": error: the table of cases is the study's own cases.csv, which the study writes "
               "in its own form; give a copy of it or another folder\n";
        return kExitUsage;
    }
    // A case's results are those of this study only.
    for (const std::string& name : st.cases.names) fs::remove(dir / name / kStatusFile, ec);
    if (!write_study(dir, st, cases_here, err)) return kExitWrite;
    const auto write_case = [&](std::size_t k) {
        const fs::path folder = dir / st.cases.names[k];
        std::error_code made;
        fs::create_directories(folder, made);
        if (made) {
            err << folder.string() << ": error: cannot be made: " << made.message() << '\n';
            return false;
        }
        return write_file(folder / st.deck, lines_text(decks[k]), err);
    };

    if (o.emit) {
        for (std::size_t k = 0; k < decks.size(); ++k)
            if (!write_case(k)) return kExitWrite;
        if (!emit(dir, st, o, err)) return kExitWrite;
        if (!o.quiet)
            out << "zef1 sweep: " << st.cases.names.size() << " cases in " << dir.string()
                << ": jobs.txt, parallel.sh, slurm.sbatch; then zef1 sweep --collect "
                << dir.string() << '\n';
        return kExitOk;
    }
    const int ran = o.processes ? run_here(dir, st, o, write_case, err)
                                : run_in_threads(dir, st, o, write_case, err);
    if (ran >= fortio::kStopSignalBase || ran == kExitUsage) {
        summarise(dir, st, true, out, err);
        return ran;
    }
    const int status = summarise(dir, st, o.quiet, out, err);
    return ran != kExitOk ? ran : status;
}

}  // namespace zef::cli
