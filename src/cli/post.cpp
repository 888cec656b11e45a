#include "cli/post.h"

#include <stdlib.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/exit.h"
#include "cli/outputs.h"
#include "cli/session.h"
#include "engine/script.h"
#include "export/csv.h"
#include "export/plotdata.h"
#include "export/svg.h"
#include "post/post.h"

namespace zef::cli {

namespace {

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 can have.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Both refusals are printed here, so callers return kExitUsage on false and add no message of
// their own.
bool ranges_of(const PostOptions& o, const char* cmd, std::vector<NodeRange>& r,
               std::ostream& err) {
    std::string why;
    if (o.nodes.empty()) {
        err << "zef1 " << cmd << ": error: --nodes RANGES is required (e.g. --nodes 1-10,20)\n";
        return false;
    }
    if (!parse_ranges(o.nodes, r, why)) {
        err << "zef1 " << cmd << ": error: --nodes " << o.nodes << ": " << why << '\n';
        return false;
    }
    return true;
}

// A plot file as the dialogues take it: its root name, typed with its
// folder.  A folder whose name has a blank or a period cannot be typed that
// way; the run then goes into the folder, and the output names are made to
// point to the same files from there.
struct PlotInput {
    std::string root;  // the answer to "rootname of .PLT file"
    std::string shown;
    // Empty when no change is needed; from_folder and enter_folder both take an empty path as
    // leaving things as they are.
    fs::path enter;  // the folder to run in, when it has to change
};

int plot_input(const std::string& given, const char* cmd, PlotInput& in, std::ostream& err) {
    fs::path p = fs::path(given).lexically_normal();
    std::string root = p.filename().string();
    if (p.has_extension()) {
        if (upper(p.extension().string()) != ".PLT") {
            err << "zef1 " << cmd << ": error: " << given << ": a plot file is a .PLT file\n";
            return kExitUsage;
        }
        root = p.stem().string();
    }
    if (!root_name_ok(root)) {
        err << "zef1 " << cmd << ": error: " << given
            << ": the plot file's root name must have no blank or period\n";
        return kExitUsage;
    }
    const std::optional<fs::path> found = find_file(p.parent_path() / (root + ".PLT"));
    if (!found) {
        err << (p.parent_path() / (root + ".PLT")).string()
            << ": error: the plot file cannot be opened\n";
        return kExitNoInput;
    }
    in.shown = found->string();
    const std::string typed = (p.parent_path() / root).string();
    // The limits are those of root_name_ok, applied here to folder and root together because they
    // are typed as one answer.
    if (typed.find_first_of(" .") == std::string::npos && typed.size() <= 76) {
        in.root = typed;
    } else {
        in.root = root;
        // The parent folder cannot be empty at this point: typed would then equal root, which has
        // already passed the same limits.
        in.enter = p.parent_path();
    }
    return kExitOk;
}

// An output name seen from the folder the run goes into.
std::string from_folder(const std::string& name, const fs::path& enter) {
    // Must run while the current folder is still the starting one, since both names are made
    // absolute against it. With "my runs" as the folder to enter, "out.txt" becomes "../out.txt",
    // which is the same file seen from inside.
    if (enter.empty()) return name;
    std::error_code ec;
    return fs::absolute(name, ec).lexically_relative(fs::absolute(enter, ec)).string();
}

// Changes the folder of the whole process and does not change it back, so any relative name used
// afterwards is taken from the new folder.
bool enter_folder(const fs::path& enter, std::ostream& err) {
    if (enter.empty()) return true;
    std::error_code ec;
    fs::current_path(enter, ec);
    if (ec) err << enter.string() << ": error: cannot enter the folder: " << ec.message() << '\n';
    return !ec;
}

// "... record 12 ..." gives 12.
int record_number(const std::string& msg) {
    // Leaving off the first letter lets both "Record" and "record" match. The result is 0 when the
    // word is absent or no digit follows it.
    const std::size_t at = msg.find("ecord");
    if (at == std::string::npos) return 0;
    std::size_t p = at + 5;
    while (p < msg.size() && msg[p] == ' ') ++p;
    int n = 0;
    while (p < msg.size() && std::isdigit(static_cast<unsigned char>(msg[p])))
        n = n * 10 + (msg[p++] - '0');
    return n;
}

// Runs a post-processor's menu entry on the scripted terminal and reports
// what its screen said went wrong.
int run_entry(ScriptedTerminal& t, void (*entry)(Zef&), const std::string& input,
              std::ostream& err) {
    // The session is declared outside the try block so that its units are still there for
    // close_units after a stop has been caught.
    Session s(t);
    int status = kExitOk;
    // Tells close_units whether to discard unfinished files or to close them normally.
    bool stopped = false;
    try {
        entry(s.z());
    } catch (const fortio::ProgramStop& stop) {
        stopped = true;
        // Nothing is left to do in this branch: signal_stop has already printed the message and
        // set status.
        if (signal_stop(stop, err, status)) {
        } else if (stop.status() == fortio::kStopIoFailure) {
            err << "zef1: error: " << stop_text(stop) << '\n';
            status = kExitWrite;
        } else if (stop.status() == fortio::kStopEndOfInput && !t.messages().empty()) {
            // The dialogue refused what the options said (its message is
            // reported below) and asked again: a usage error.
            status = kExitUsage;
        } else if (stop.status() == fortio::kStopEndOfInput) {
            // Reached when the input ran out without any screen message, so the options were not
            // refused; the prompt that found no answer is shown to help trace it.
            err << "zef1: internal error: the dialogue asked a question the command line cannot "
                   "answer";
            if (!t.unanswered().empty()) err << ": " << t.unanswered();
            err << '\n';
            status = kExitInternal;
        } else {
            // No text is printed for the remaining stops; what the screen said about them is
            // reported by the loop below.
            status = kExitRejected;
        }
    } catch (const std::exception& e) {
        stopped = true;
        err << "zef1: internal error: " << e.what() << '\n';
        status = kExitInternal;
    }
    // Messages are reported even when the entry returned normally, because a dialogue can show an
    // error and carry on.
    for (const std::string& msg : t.messages()) {
        if (msg.rfind("More than 23 nodes", 0) == 0) {
            // A warning skips the status change at the end of the loop, so the run can still
            // succeed.
            diagnostic(err, input, 0, "warning",
                       "more than 23 nodes chosen; only the first 23 are written");
            continue;
        }
        // The prefix "ERROR --> " is ten characters long, blank included.
        std::string text = msg.rfind("ERROR --> ", 0) == 0 ? msg.substr(10) : msg;
        std::string file = input;
        // The comparator names the file it could not take.
        const std::size_t of = text.find(" of ");
        // "Record 12 of B.FIN cannot be read" is split into the file B.FIN and a fixed text: " of
        // " starts at 9 and " cannot be read" at 18, so the name is the 5 characters from 13.
        if (text.rfind("Record", 0) == 0 && of != std::string::npos) {
            const std::size_t end = text.find(" cannot be read");
            file = text.substr(of + 4, end == std::string::npos ? std::string::npos : end - of - 4);
            text = "the record cannot be read";
        } else if (text.find(" holds more than") != std::string::npos) {
            // The name is what stands before " holds more than"; the text then starts one
            // character after it, past the blank.
            file = text.substr(0, text.find(" holds more than"));
            text = text.substr(file.size() + 1);
        } else if (text.find("cannot be read") != std::string::npos) {
            text = "the record cannot be read";
        }
        // The number is taken from msg because text may have lost it by now.
        diagnostic(err, file, record_number(msg), "error", text);
        // A status set by a stop is kept; just a run that looked successful is turned into a
        // rejected one.
        if (status == kExitOk) status = kExitRejected;
    }
    // Closing can itself fail, in which case a successful status becomes a write failure.
    return close_units(s, err, status, stopped);
}

// For names typed whole to a dialogue. The size is counted in bytes, and run_tabulate checks the
// name after from_folder has rewritten it, since that is the text typed.
bool fits(const std::string& name, const char* what, std::ostream& err) {
    if (name.size() <= 80) return true;
    err << "zef1: error: " << what << ' ' << name << " is longer than 80 characters\n";
    return false;
}

// Writes a file under a temporary name and renames it over the old one
// when complete, so a failed write leaves no half file.
bool write_whole(const std::string& path, const std::string& content, std::ostream& err) {
    const int rc = fortio::write_whole_file(path, content);
    if (rc == 0) return true;
    // kLocked has its own wording; the other codes are passed to strerror as error numbers.
    err << path << ": error: cannot be written ("
        << (rc == fortio::kLocked ? "in use by another program" : std::strerror(rc)) << ")\n";
    return false;
}

// Keeps the order and any repeated ranges, as the user typed them.
std::vector<exporter::Range> export_ranges(const std::vector<NodeRange>& r) {
    std::vector<exporter::Range> out;
    for (const NodeRange& n : r) out.push_back({n.low, n.high});
    return out;
}

// A failure that leaves line at 0 counts as missing input; one with a line number counts as
// rejected content.
int read_plot_data(const std::string& path, exporter::PlotData& p, std::ostream& err) {
    int line = 0;
    std::string why;
    if (exporter::read_plot(path, p, line, why)) return kExitOk;
    diagnostic(err, path, line, "error", why);
    return line == 0 ? kExitNoInput : kExitRejected;
}

// A node of --nodes that the file does not hold is an error naming it; so
// is a range that holds none of the file's nodes.
bool nodes_in_file(const std::vector<int>& nodes, const std::vector<NodeRange>& ranges,
                   const std::string& path, const char* file, std::ostream& err) {
    for (const NodeRange& r : ranges) {
        bool any = false;
        for (int n : nodes) any = any || (n >= r.low && n <= r.high);
        if (any) continue;
        if (r.low == r.high)
            err << path << ": error: node " << r.low << " of --nodes is not in the " << file
                << '\n';
        else
            err << path << ": error: none of the nodes " << r.low << '-' << r.high
                << " of --nodes is in the " << file << '\n';
        return false;
    }
    return true;
}

// The plot times a report can hold (the entry's table of times).
constexpr int kReportTimes = 100;

// The plot file a report is made of: the file itself, or, with --from,
// --to or --every, a copy in a scratch folder holding only the times
// chosen (the records of each time as they are).  A file of more times
// than a report holds is refused here, with its count and the way through.
// kExitOk with the root name to answer in root (empty: the file itself),
// as seen from run_in, the folder the entry runs in, and the scratch folder
// to remove in scratch.
int report_times(const PostOptions& o, const std::string& path, const exporter::PlotData& p,
                 const fs::path& run_in, std::string& root, fs::path& scratch, std::ostream& err) {
    const bool choosing = o.from || o.to || o.every > 1;
    const int times = static_cast<int>(p.times.size());
    if (!choosing) {
        if (times <= kReportTimes) return kExitOk;
        err << path << ": error: the plot file has " << times << " times; a report holds at most "
            << kReportTimes << ": choose them with --from T, --to T or --every N\n";
        return kExitRejected;
    }
    std::vector<std::string> lines;
    std::int32_t ntitle = 0;
    if (!read_lines(path, lines) || lines.empty() ||
        !fortio::read_string(lines[0], "(1X,I5)", ntitle).ok()) {
        err << path << ": error: the plot file cannot be read\n";
        return kExitNoInput;
    }
    const std::size_t head = static_cast<std::size_t>(ntitle) + 2;
    const std::size_t block = 1 + (p.nodes.size() + 4) / 5;
    std::string text;
    for (std::size_t i = 0; i < head; ++i) text += lines[i] + '\n';
    int chosen = 0, in_span = 0;
    for (int k = 0; k < times; ++k) {
        const double t = p.times[static_cast<std::size_t>(k)];
        if ((o.from && t < *o.from) || (o.to && t > *o.to)) continue;
        if (in_span++ % o.every != 0) continue;
        ++chosen;
        for (std::size_t i = 0; i < block; ++i)
            text += lines[head + static_cast<std::size_t>(k) * block + i] + '\n';
    }
    if (chosen == 0 || chosen > kReportTimes) {
        err << path << ": error: " << chosen << " of the plot file's " << times
            << " times chosen; a report holds 1 to " << kReportTimes << '\n';
        return kExitUsage;
    }
    // The entry takes the copy by a root name, which has no blank or
    // period: the system's folder for temporary files when its name can be
    // typed so, else a folder in the one the entry runs in.
    std::error_code ec;
    const std::string tmp = fs::temp_directory_path(ec).string();
    const bool typable = !ec && tmp.find_first_of(" .") == std::string::npos && tmp.size() < 50;
    std::string dir = typable ? tmp + "/zef1-tabulate-XXXXXX" : "zef1-tabulate-XXXXXX";
    const fs::path made = run_in / dir;
    std::string path_made = made.string();
    if (mkdtemp(path_made.data()) == nullptr) {
        err << path_made << ": error: cannot make a scratch folder: " << std::strerror(errno)
            << '\n';
        return kExitWrite;
    }
    // Absolute: the entry may run in another folder, and the copy is
    // removed from there.
    scratch = fs::absolute(path_made, ec);
    root = typable ? (scratch / "TIMES").string()
                   : (fs::path(path_made).filename() / "TIMES").string();
    std::ofstream f(scratch / "TIMES.PLT", std::ios::binary);
    f << text;
    if (!f.flush()) {
        err << path_made << ": error: the chosen times cannot be written\n";
        return kExitWrite;
    }
    return kExitOk;
}

// The output checked before anything runs: named, none of the inputs
// (64), and writable (2), each reported against the output's own name.
// The dialogues of tabulate and compare refuse their inputs themselves
// (no inputs are given for them here).
int output_refused(const std::string& output, const std::vector<std::string>& inputs,
                   const char* cmd, std::ostream& err) {
    if (output.empty()) {
        err << "zef1 " << cmd << ": error: -o names no file\n";
        return kExitUsage;
    }
    for (const std::string& in : inputs)
        if (same_file(output, in)) {
            err << "zef1 " << cmd << ": error: -o " << output << " is the input file " << in
                << "; name another output\n";
            return kExitUsage;
        }
    if (const std::string why = unwritable(output); !why.empty()) {
        err << output << ": error: cannot be written (" << why << ")\n";
        return kExitWrite;
    }
    return kExitOk;
}

void done(const PostOptions& o, const char* cmd, const std::string& written, std::ostream& out) {
    if (!o.quiet) out << "zef1 " << cmd << ": wrote " << written << '\n';
}

bool device(const std::string& name) {
    return name.rfind("/dev/", 0) == 0 || name.rfind("/proc/", 0) == 0;
}

int run_lotusref(const PlotInput& in, const std::string& typed,
                 const std::vector<NodeRange>& ranges, bool celsius, std::ostream& err) {
    ScriptedTerminal t;
    t.answer("rootname of .PLT file", in.root);
    t.answer("rootname for output", typed);
    t.answer("FAHR to CENT", celsius ? "Y" : "N");
    answer_pairs(t, ranges);
    return run_entry(t, post::LOTUSREF, in.shown, err);
}

// The column file for a device (-o /dev/stdout): the dialogue names a
// column file by its root name and adds .PRN, so it is written in a
// scratch folder and its bytes then go to the device as they are.
int export_to_device(const PostOptions& o, const PlotInput& in,
                     const std::vector<NodeRange>& ranges, std::ostream& out, std::ostream& err) {
    std::string scratch = "/tmp/zef1-prn-XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) {
        err << scratch << ": error: cannot make a scratch folder: " << std::strerror(errno) << '\n';
        return kExitWrite;
    }
    const fs::path back = fs::current_path();
    int st = enter_folder(in.enter, err) ? kExitOk : kExitNoInput;
    if (st == kExitOk) st = run_lotusref(in, scratch + "/OUT", ranges, o.celsius, err);
    std::error_code ec;
    fs::current_path(back, ec);
    std::string text;
    if (st == kExitOk && fortio::read_text_file(scratch + "/OUT.PRN", text) != 0) st = kExitWrite;
    if (st == kExitOk && !write_whole(o.output, text, err)) st = kExitWrite;
    fs::remove_all(scratch, ec);
    if (st == kExitOk) done(o, "export", o.output, out);
    return st;
}

}  // namespace

int run_tabulate(const PostOptions& o, std::ostream& out, std::ostream& err) {
    std::vector<NodeRange> ranges;
    if (!ranges_of(o, "tabulate", ranges, err)) return kExitUsage;
    if (ranges.size() > 20) {
        err << "zef1 tabulate: error: --nodes: at most 20 ranges\n";
        return kExitUsage;
    }
    PlotInput in;
    if (const int st = plot_input(o.inputs.front(), "tabulate", in, err); st != kExitOk) return st;
    if (const int st = output_refused(o.output, {}, "tabulate", err); st != kExitOk) return st;
    const std::string report = from_folder(o.output, in.enter);
    if (!fits(report, "report", err)) return kExitUsage;
    // A plot file the entry would refuse is left to it, which names its record.
    exporter::PlotData p;
    int bad_line = 0;
    std::string why;
    fs::path scratch;
    if (exporter::read_plot(in.shown, p, bad_line, why)) {
        if (!nodes_in_file(p.nodes, ranges, in.shown, "plot file", err)) return kExitRejected;
        std::string chosen;
        const int st = report_times(o, in.shown, p, in.enter, chosen, scratch, err);
        if (st != kExitOk) {
            std::error_code ec;
            if (!scratch.empty()) fs::remove_all(scratch, ec);
            return st;
        }
        if (!chosen.empty()) in.root = chosen;
    }
    struct Remove {
        fs::path dir;
        ~Remove() {
            std::error_code ec;
            if (!dir.empty()) fs::remove_all(dir, ec);
        }
    } remove{scratch};
    if (!enter_folder(in.enter, err)) return kExitNoInput;
    ScriptedTerminal t;
    t.answer("rootname of .PLT file", in.root);
    t.answer("filename for output", report);
    t.answer("FAHR to CENT", o.celsius ? "Y" : "N");
    answer_pairs(t, ranges);
    const int st = run_entry(t, post::ZEFRFMT, in.shown, err);
    if (st == kExitOk) done(o, "tabulate", o.output, out);
    return st;
}

int run_compare(const PostOptions& o, std::ostream& out, std::ostream& err) {
    std::vector<NodeRange> ranges;
    if (!ranges_of(o, "compare", ranges, err)) return kExitUsage;
    if (ranges.size() > 20) {
        err << "zef1 compare: error: --nodes: at most 20 ranges\n";
        return kExitUsage;
    }
    if (o.inputs.size() > 5) {
        err << "zef1 compare: error: at most 5 final temperatures files\n";
        return kExitUsage;
    }
    if (!fits(o.output, "report", err)) return kExitUsage;
    for (const std::string& f : o.inputs) {
        if (!fits(f, "file", err)) return kExitUsage;
        if (!find_file(f)) {
            err << f << ": error: the final temperatures file cannot be opened\n";
            return kExitNoInput;
        }
    }
    if (const int st = output_refused(o.output, {}, "compare", err); st != kExitOk) return st;
    ScriptedTerminal t;
    t.answer("filename for output", o.output);
    t.answer("FAHR to CENT", o.celsius ? "Y" : "N");
    t.answer("number of files you wish to compare", std::to_string(o.inputs.size()));
    for (const std::string& f : o.inputs) t.answer("FILE NUMBER", f);
    answer_pairs(t, ranges);
    const int st = run_entry(t, post::ZEFCOMP, o.inputs.front(), err);
    if (st == kExitOk) done(o, "compare", o.output, out);
    return st;
}

int run_export(const PostOptions& o, std::ostream& out, std::ostream& err) {
    const std::string& input = o.inputs.front();
    const bool fin = upper(fs::path(input).extension().string()) == ".FIN";
    if (fin && !o.csv) {
        err << "zef1 export: error: " << input
            << ": a final temperatures file is exported with --csv only\n";
        return kExitUsage;
    }
    std::vector<NodeRange> ranges;
    if ((!fin || !o.nodes.empty()) && !ranges_of(o, "export", ranges, err)) return kExitUsage;
    if (o.csv)
        if (const int st = output_refused(o.output, o.inputs, "export", err); st != kExitOk)
            return st;

    if (o.csv) {
        std::ostringstream csv;
        if (fin) {
            exporter::FinData f;
            int line = 0;
            std::string why;
            if (!exporter::read_fin(input, f, line, why)) {
                diagnostic(err, input, line, "error", why);
                return line == 0 ? kExitNoInput : kExitRejected;
            }
            if (!nodes_in_file(f.nodes, ranges, input, "final temperatures file", err))
                return kExitRejected;
            std::vector<int> chosen;
            if (ranges.empty()) {
                for (std::size_t i = 0; i < f.nodes.size(); ++i)
                    chosen.push_back(static_cast<int>(i));
            } else {
                chosen = exporter::choose_columns(f.nodes, export_ranges(ranges));
            }
            exporter::write_fin_csv(csv, f, chosen, o.celsius);
        } else {
            exporter::PlotData p;
            const std::optional<fs::path> found = find_file(input);
            const std::string path = found ? found->string() : input;
            if (const int st = read_plot_data(path, p, err); st != kExitOk) return st;
            if (!nodes_in_file(p.nodes, ranges, path, "plot file", err)) return kExitRejected;
            exporter::write_plot_csv(
                csv, p, exporter::choose_columns(p.nodes, export_ranges(ranges)), o.celsius);
        }
        if (!write_whole(o.output, csv.str(), err)) return kExitWrite;
        done(o, "export", o.output, out);
        return kExitOk;
    }

    PlotInput in;
    if (const int st = plot_input(input, "export", in, err); st != kExitOk) return st;
    {
        exporter::PlotData p;
        int bad_line = 0;
        std::string why;
        if (exporter::read_plot(in.shown, p, bad_line, why) &&
            !nodes_in_file(p.nodes, ranges, in.shown, "plot file", err))
            return kExitRejected;
    }
    if (device(o.output)) return export_to_device(o, in, ranges, out, err);
    fs::path target = fs::path(o.output).lexically_normal();
    if (upper(target.extension().string()) == ".PRN") target.replace_extension();
    const std::string typed = from_folder(target.string(), in.enter);
    if (typed.find_first_of(" .") != std::string::npos || typed.size() > 76) {
        err << "zef1 export: error: -o " << o.output
            << ": the column file is named by a root name (ROOT or ROOT.PRN) without blanks or "
               "periods\n";
        return kExitUsage;
    }
    if (const int st = output_refused(o.output.empty() ? o.output : target.string() + ".PRN",
                                      {in.shown}, "export", err);
        st != kExitOk)
        return st;
    if (!enter_folder(in.enter, err)) return kExitNoInput;
    const int st = run_lotusref(in, typed, ranges, o.celsius, err);
    if (st == kExitOk) done(o, "export", target.string() + ".PRN", out);
    return st;
}

int run_plot(const PostOptions& o, std::ostream& out, std::ostream& err) {
    std::vector<NodeRange> ranges;
    if (!ranges_of(o, "plot", ranges, err)) return kExitUsage;
    if (const int st = output_refused(o.output, o.inputs, "plot", err); st != kExitOk) return st;
    const std::optional<fs::path> found = find_file(o.inputs.front());
    const std::string path = found ? found->string() : o.inputs.front();
    exporter::PlotData p;
    if (const int st = read_plot_data(path, p, err); st != kExitOk) return st;
    if (!nodes_in_file(p.nodes, ranges, path, "plot file", err)) return kExitRejected;
    const std::vector<int> columns = exporter::choose_columns(p.nodes, export_ranges(ranges));
    if (columns.empty()) {
        err << path << ": error: none of the nodes " << o.nodes << " is in the plot file\n";
        return kExitRejected;
    }
    if (p.times.empty()) {
        err << path << ": error: the plot file holds no plot time\n";
        return kExitRejected;
    }
    exporter::SvgWords words;
    words.title = o.title.empty() ? p.title : o.title;
    words.time_unit = o.time_unit;
    words.temperature_unit = o.temperature_unit;
    if (!o.deck.empty()) {
        words.names = exporter::deck_node_names(o.deck);
        if (words.names.empty()) {
            err << o.deck << ": error: the deck's node records cannot be read\n";
            return kExitNoInput;
        }
    } else if (const std::optional<fs::path> beside =
                   find_file(fs::path(path).replace_extension(".INP"))) {
        words.names = exporter::deck_node_names(beside->string());
    }
    std::ostringstream svg;
    exporter::write_svg(svg, p, columns, o.celsius, words);
    if (!write_whole(o.output, svg.str(), err)) return kExitWrite;
    done(o, "plot", o.output, out);
    return kExitOk;
}

}  // namespace zef::cli
