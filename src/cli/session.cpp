/*
 * Gives the subcommands a program context and the steps around its run. A Session is built on a
 * terminal, for which answer_pairs can queue the node answers beforehand. Afterwards signal_stop
 * tells a stop by a signal from the others by its status, and close_units settles the file units
 * and may change the status to report a failure there.
 */
#include "cli/session.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/exit.h"
#include "engine/run.h"
#include "engine/script.h"

namespace zef::cli {

Session::Session(fortio::Terminal& t) : z_(std::make_unique<Zef>(idle_in_, idle_out_, stops_, t)) {
    model::number_units(z_->m);
}

namespace {

std::string upper(std::string s) {
    // toupper is undefined for a negative char, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

std::optional<fs::path> find_file(const fs::path& p) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    // A bare name has an empty parent path, which cannot be listed, so the current folder stands
    // in for it.
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string want = upper(p.filename().string());
    // The match is returned as spelt on disk: deck.inp finds DECK.INP. Of several matches the
    // first one listed wins, and a folder that cannot be listed counts as no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == want && fs::is_regular_file(it->path(), ec))
            return p.has_parent_path() ? p.parent_path() / it->path().filename()
                                       : it->path().filename();
    }
    return std::nullopt;
}

bool root_name_ok(const std::string& s) {
    return !s.empty() && s.find_first_of(" .") == std::string::npos && s.size() <= 76;
}

std::string stop_text(const fortio::ProgramStop& s) {
    std::string m = s.what();
    if (m.rfind("zef1: ", 0) == 0) m = m.substr(6);
    return m;
}

bool signal_stop(const fortio::ProgramStop& s, std::ostream& err, int& status) {
    if (s.status() < fortio::kStopSignalBase) return false;
    err << "zef1: " << stop_text(s) << '\n';
    status = s.status();
    return true;
}

int close_units(Session& s, std::ostream& err, int status, bool stopped) {
    const std::string failed = stopped ? s.z().units.discard_all() : s.z().units.close_all();
    if (failed.empty()) return status;
    err << "zef1: error: " << (failed.rfind("zef1: ", 0) == 0 ? failed.substr(6) : failed) << '\n';
    return status == kExitOk || status == kExitNotConverged ? kExitWrite : status;
}

void answer_pairs(ScriptedTerminal& t, const std::vector<NodeRange>& ranges) {
    for (const NodeRange& r : ranges)
        t.answer("Enter node pair", std::to_string(r.low) + "," + std::to_string(r.high), true);
    t.answer("Enter node pair", "", true);
}

}  // namespace zef::cli
