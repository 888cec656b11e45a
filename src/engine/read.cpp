// A deck read for the engine: the classic reader on a context whose
// terminal answers its questions and whose files are in memory.
//
// The reader's questions are answered as the command line answers them
// (the root name, the initial temperatures file), and its findings are
// watched record by record as the command line watches them, so a deck
// gives the same diagnostics either way.  The constant heats of the
// heating data are noted as they are read, for their setter.
#include <sstream>

#include "engine/run.h"
#include "engine/script.h"
#include "fortio/units.h"
#include "input/inputt.h"

namespace zef::engine {

namespace {

// The command line's findings, and the constant heats as they are read.
class ReadWatch : public DeckDiagnostics {
public:
    ReadWatch(const Source& s, Read& r)
        : DeckDiagnostics(s.shown, s.lines), lines_(s.lines), read_(r) {}

    void read(std::string_view format, std::size_t items,
              const fortio::ReadStatus& status) override {
        DeckDiagnostics::read(format, items, status);
        if (!status.ok()) return;
        const bool steady = format == "(I5,2E10.4,8A4)";
        if (!steady && format != "(I5,2E10.4,12A4)") return;
        const int at = record() - 1;
        if (at < 0 || at >= static_cast<int>(lines_.size())) return;
        model::INTEGER node = 0;
        model::REAL mult = 0, heat = 0;
        if (!fortio::read_string(lines_[static_cast<std::size_t>(at)], "(I5,2E10.4)", node, mult,
                                 heat)
                 .ok())
            return;
        // A terminator, or a table-type record (its heat below 0.000001).
        if (node > 22220 || std::abs(heat) < 1.0E-6f) return;
        pending_.push_back({node, mult, heat});
    }

    // The records read, with their node indices, once the node block is known.
    void resolve(Zef& z) {
        for (HeatRecord h : pending_) {
            model::INTEGER index = 0;
            const model::INTEGER number = h.index;
            for (int i = 1; i <= z.m.NTOT; ++i)
                if (z.m.NODNUM(i) == std::abs(number)) index = i;
            if (index == 0) continue;
            h.index = index;
            read_.heats.push_back(h);
        }
    }

private:
    const std::vector<std::string>& lines_;
    Read& read_;
    std::vector<HeatRecord> pending_;
};

}  // namespace

zef1::Diagnostic diagnostic_of(const std::string& file, const Finding& f) {
    zef1::Diagnostic d;
    d.file = file;
    d.line = f.line;
    d.first_column = f.first_column;
    d.last_column = f.last_column;
    d.severity = f.kind[0] == 'e'   ? zef1::Severity::Error
                 : f.kind[0] == 'w' ? zef1::Severity::Warning
                                    : zef1::Severity::Note;
    d.message = f.message;
    return d;
}

void reject(const std::string& summary, const std::string& file,
            const std::vector<Finding>& findings) {
    std::vector<zef1::Diagnostic> ds;
    for (const Finding& f : findings) ds.push_back(diagnostic_of(file, f));
    throw zef1::DeckError(summary, std::move(ds));
}

std::shared_ptr<Read> read(const std::shared_ptr<const Source>& source, int type,
                           std::map<std::string, std::string, std::less<>>* kept) {
    const Source& s = *source;
    auto r = std::make_shared<Read>();
    r->type = type;
    r->root = s.root;
    r->source = source;
    ScriptedTerminal t;
    t.answer("root-name of the INPUT file", s.root);
    if (s.has_init) t.answer("initial temperature FILENAME", s.init_name);
    fortio::MemoryFiles files;
    files.files[s.root + ".INP"] = s.text;
    if (s.has_init) files.files[s.init_name] = s.init_text;
    files.keep = kept != nullptr;
    std::istringstream idle_in;
    std::ostringstream idle_out, stops;
    Zef z(idle_in, idle_out, stops, t, files);
    model::Model& m = z.m;
    model::number_units(m);
    m.ITYPE = type;
    if (s.limits == zef1::Limits::Large) model::set_limits(m, model::kLargeLimits);
    ReadWatch watch(s, *r);
    z.deck_watch = &watch;
    bool stopped = false;
    try {
        input::INPUTT(z, input::kVersion);
    } catch (const fortio::ProgramStop& stop) {
        stopped = true;
        if (stop.status() == fortio::kStopEndOfInput) {
            // The reader asked for a file it was not given.
            std::string what = s.shown + ": the deck asks for a file it was not given";
            if (!t.unanswered().empty()) what += " (" + t.unanswered() + ")";
            throw zef1::DeckError(what, {});
        }
    }
    z.deck_watch = nullptr;
    if (!stopped && m.IERR == 0 && s.has_init && t.left() > 0) {
        z.units.discard_all();
        throw std::invalid_argument(s.shown +
                                    ": an initial temperatures file is given, but the deck asks "
                                    "for none");
    }
    if (stopped || m.IERR != 0) {
        std::ostringstream sum;
        sum << s.shown << " rejected";
        if (watch.read_failed())
            sum << " (read error)";
        else
            sum << " (" << watch.errors() << (watch.errors() == 1 ? " error" : " errors")
                << " listed)";
        z.units.discard_all();
        reject(sum.str(), s.shown, watch.findings());
    }
    watch.resolve(z);
    for (const auto& [ext, unit] :
         {std::pair<const char*, int>{".FIN", m.LUFIN}, {".PLT", m.LUPLT}, {".OUT", m.LUOUT}})
        if (z.units.is_open(unit)) r->open.emplace_back(ext, unit);
    // What the reader wrote (the listing's deck echo) is kept for the
    // files of a solve.
    const std::string failed = z.units.close_all();
    if (!failed.empty()) throw std::runtime_error(failed);
    files.files.erase(s.root + ".INP");
    files.files.erase(s.init_name);
    if (kept != nullptr) *kept = std::move(files.files);
    r->m = std::move(z.m);
    return r;
}

}  // namespace zef::engine
