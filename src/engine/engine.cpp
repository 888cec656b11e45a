// The engine's decks: read, looked at, changed in place and solved.
//
// A deck keeps its text and the models its readers made: the steady-state
// reading at once (it is the one whose findings a bad deck reports), the
// transient one when a transient is first asked for.  Models are shared
// with the results made from them and copied before they are changed, so a
// result's files stay those of its own solve.  Changes are kept too, and
// made again on a model read later.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/run.h"
#ifdef ZEF_HAVE_EXTENDED
#include "extended/extended.h"
#endif
#include "fortio/units.h"

namespace zef1 {

using zef::engine::Read;
namespace fs = std::filesystem;

namespace {

enum class What { Conductor, Capacitance, Heat };
struct Change {
    What what;
    int index;
    double value;
};

zef::model::REAL single(double v, const char* what) {
    const auto f = static_cast<float>(v);
    if (!std::isfinite(v) || !std::isfinite(f))
        throw std::invalid_argument(std::string(what) + " is not a finite single precision number");
    return f;
}

int node_index(const zef::model::Model& m, int number) {
    for (int i = 1; i <= m.NTOT; ++i)
        if (m.NODNUM(i) == number) return i;
    throw std::invalid_argument("no node " + std::to_string(number) + " in the deck");
}

void apply(Read& r, const Change& c) {
    zef::model::Model& m = r.m;
    switch (c.what) {
        case What::Conductor: {
            const zef::model::REAL v = single(c.value, "a conductor's value");
            int k = c.index;
            if (k < 1) break;
            if (k <= m.NRAD) {
                m.GRAD(k) = v * m.SIGMA;
                r.sums_stale = true;
                return;
            }
            k -= m.NRAD;
            if (k <= m.NLIN) {
                m.GLIN(k) = v;
                r.sums_stale = true;
                return;
            }
            k -= m.NLIN;
            if (k <= m.NFLOW) {
                m.FLG(k) = v;
                return;
            }
            break;
        }
        case What::Capacitance: {
            const int i = node_index(m, c.index);
            if (i > m.NDIFF)
                throw std::invalid_argument("node " + std::to_string(c.index) +
                                            " is not a diffusion node: it has no capacitance");
            m.CAP(i) = single(c.value, "a capacitance");
            return;
        }
        case What::Heat: {
            if (c.index < 1 || c.index > static_cast<int>(r.heats.size())) break;
            zef::engine::HeatRecord& h = r.heats[static_cast<std::size_t>(c.index - 1)];
            const zef::model::REAL v = single(c.value, "a heat load");
            // The node's sum loses the old heat and gains the new one.
            auto& q = r.type == 1 ? m.Q : m.QCON;
            q(h.index) = q(h.index) - h.heat * h.mult + v * h.mult;
            h.heat = v;
            return;
        }
    }
    throw std::invalid_argument(
        "no " + std::string(c.what == What::Conductor ? "conductor " : "heat load ") +
        std::to_string(c.index) + " in the deck");
}

}  // namespace

struct Deck::Impl {
    std::shared_ptr<zef::engine::Source> source = std::make_shared<zef::engine::Source>();
    std::shared_ptr<const Read> steady;
    std::shared_ptr<const DeckError> steady_error;  // when the steady-state reader rejected it
    std::vector<Change> changes;
    // The transient reading, made once when first asked for.
    struct Lazy {
        std::mutex mu;
        std::shared_ptr<const Read> read;
    };
    std::unique_ptr<Lazy> transient = std::make_unique<Lazy>();

    Impl() = default;
    Impl(const Impl& o)
        : source(o.source), steady(o.steady), steady_error(o.steady_error), changes(o.changes) {
        std::lock_guard lock(o.transient->mu);
        transient->read = o.transient->read;
    }

    // The model of the steady-state reader, or the reader's error.
    const Read& steady_read() const {
        if (!steady) throw *steady_error;
        return *steady;
    }
    // The model for looking at the deck: either reading's.
    const Read& any() const { return steady ? *steady : *transient_read(); }

    std::shared_ptr<const Read> transient_read() const {
        std::lock_guard lock(transient->mu);
        if (!transient->read) {
            auto r = zef::engine::read(source, 2);
            for (const Change& c : changes) apply(*r, c);
            transient->read = std::move(r);
        }
        return transient->read;
    }

    // A change made to every model read, each copied first when a result
    // shares it: a run of changes between two solves copies a model once.
    // A model no result holds is this deck's alone, and its setters are
    // not to race its solves, so it is changed in place.
    void change(const Change& c) {
        const auto changed = [&](std::shared_ptr<const Read>& r) {
            if (!r) return;
            if (r.use_count() == 1) {
                apply(const_cast<Read&>(*r), c);
                return;
            }
            auto copy = std::make_shared<Read>(*r);
            apply(*copy, c);
            r = std::move(copy);
        };
        changed(steady);
        {
            std::lock_guard lock(transient->mu);
            changed(transient->read);
        }
        changes.push_back(c);
    }
};

Deck::Deck(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Deck::Deck(const Deck& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Deck& Deck::operator=(const Deck& o) {
    if (this != &o) impl_ = std::make_unique<Impl>(*o.impl_);
    return *this;
}
Deck::Deck(Deck&&) noexcept = default;
Deck& Deck::operator=(Deck&&) noexcept = default;
Deck::~Deck() = default;

namespace {

// The root name of a deck's path: its file name less a .INP extension.
std::string root_of(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string file_text(const std::string& path, const char* what) {
    std::string text;
    const int rc = zef::fortio::read_text_file(path, text);
    if (rc != 0)
        throw DeckError(path + ": " + what + " cannot be opened (" + std::strerror(rc) + ")", {});
    return text;
}

}  // namespace

namespace {

Deck::Impl* read_deck(std::unique_ptr<Deck::Impl>& impl, const std::string& text,
                      const std::string& name, Limits limits, const std::string& init,
                      const std::string& init_name);

}  // namespace

Deck Deck::from_text(const std::string& text, const std::string& name, Limits limits,
                     const std::string& init) {
    std::unique_ptr<Impl> impl;
    read_deck(impl, text, name, limits, init, init);
    return Deck(std::move(impl));
}

Deck Deck::read_file(const std::string& path, Limits limits, const std::string& init) {
    // The initial temperatures file is named to the reader as the command
    // line names it: from the deck's folder.
    std::string init_name = init;
    if (!init.empty()) {
        std::error_code ec;
        const fs::path dir = fs::path(path).parent_path();
        const fs::path base = fs::absolute(dir.empty() ? fs::path(".") : dir, ec);
        init_name = fs::absolute(init, ec).lexically_relative(base).string();
        if (init_name.empty() || init_name.size() > 80) init_name = fs::absolute(init, ec).string();
    }
    std::unique_ptr<Impl> impl;
    read_deck(impl, file_text(path, "the deck"), root_of(path), limits, init, init_name);
    return Deck(std::move(impl));
}

namespace {

// A deck rejected by the steady-state reader may still be one for the
// transient reader (and the other way round): it is refused only when
// both reject it, with the steady-state reader's findings.
Deck::Impl* read_deck(std::unique_ptr<Deck::Impl>& impl, const std::string& text,
                      const std::string& name, Limits limits, const std::string& init,
                      const std::string& init_name) {
    if (name.empty() || name.find_first_of(" ./") != std::string::npos || name.size() > 76)
        throw std::invalid_argument(
            "a deck's name must be a root name: no blank, period or "
            "slash, at most 76 characters");
    impl = std::make_unique<Deck::Impl>();
    zef::engine::Source& s = *impl->source;
    s.root = name;
    s.shown = name;
    s.text = text;
    s.lines = zef::engine::lines_of_text(text);
    s.limits = limits;
    if (!init.empty()) {
        s.init_text = file_text(init, "the initial temperatures file");
        s.init_name = init_name;
        if (s.init_name.size() > 80)
            throw std::invalid_argument(init +
                                        ": the initial temperatures file's path is longer "
                                        "than 80 characters");
        s.has_init = true;
    }
    try {
        impl->steady = zef::engine::read(impl->source, 1);
    } catch (const DeckError& e) {
        impl->steady_error = std::make_shared<DeckError>(e);
        try {
            impl->transient_read();
        } catch (const DeckError&) {
            throw e;
        }
    }
    return impl.get();
}

}  // namespace

std::string Deck::name() const {
    return impl_->source->root;
}

std::vector<Node> Deck::nodes() const {
    const zef::model::Model& m = impl_->any().m;
    std::vector<Node> v;
    for (int i = 1; i <= m.NTOT; ++i) {
        Node n;
        n.number = m.NODNUM(i);
        n.kind = i <= m.NDIFF  ? NodeKind::Diffusion
                 : i <= m.NACT ? NodeKind::NoMass
                               : NodeKind::Boundary;
        n.capacitance = i <= m.NDIFF ? m.CAP(i) : 0.0;
        n.initial = static_cast<double>(m.T(i)) + m.TABS;
        v.push_back(n);
    }
    return v;
}

std::vector<Conductor> Deck::conductors() const {
    const zef::model::Model& m = impl_->any().m;
    std::vector<Conductor> v;
    int index = 0;
    for (int k = 1; k <= m.NRAD; ++k)
        v.push_back({++index, m.NODNUM(m.RADA(k)), m.NODNUM(m.RADB(k)), ConductorKind::Radiation,
                     m.GRAD(k) / m.SIGMA});
    for (int k = 1; k <= m.NLIN; ++k)
        v.push_back(
            {++index, m.NODNUM(m.LINA(k)), m.NODNUM(m.LINB(k)), ConductorKind::Linear, m.GLIN(k)});
    for (int k = 1; k <= m.NFLOW; ++k)
        v.push_back(
            {++index, m.NODNUM(m.FLA(k)), m.NODNUM(m.FLB(k)), ConductorKind::Flow, m.FLG(k)});
    return v;
}

std::vector<HeatLoad> Deck::heat_loads() const {
    const Read& r = impl_->any();
    std::vector<HeatLoad> v;
    int index = 0;
    for (const zef::engine::HeatRecord& h : r.heats)
        v.push_back({++index, r.m.NODNUM(h.index), h.heat});
    return v;
}

void Deck::set_conductor(int index, double value) {
    impl_->change({What::Conductor, index, value});
}
void Deck::set_capacitance(int node_number, double value) {
    impl_->change({What::Capacitance, node_number, value});
}
void Deck::set_heat_load(int index, double value) {
    impl_->change({What::Heat, index, value});
}

Result Deck::steady(const SteadyOptions& o, Control* c) const {
    zef::engine::Solve how;
    how.steady = o;
    impl_->steady_read();
    return zef::engine::solve(impl_->steady, how, c);
}

#ifdef ZEF_HAVE_EXTENDED
namespace {

// A deck value as the Newton system's: false where it is not one of its
// fixed conductances or loads.
bool slope_of(const Read& r, const ValueTerm& t, zef::extended::Direction& out) {
    using Kind = zef::extended::ValueSlope::Kind;
    const zef::model::Model& m = r.m;
    if (t.kind == ValueKind::Capacitance) return true;
    if (t.kind == ValueKind::HeatLoad) {
        if (t.index < 1 || t.index > static_cast<int>(r.heats.size())) return false;
        const zef::engine::HeatRecord& h = r.heats[static_cast<std::size_t>(t.index - 1)];
        out.push_back({Kind::load, h.index, t.factor * h.mult});
        return true;
    }
    const int k = t.index;
    if (k >= 1 && k <= m.NRAD) {
        for (int v = 1; v <= m.NVARR; ++v)
            if (m.VRSLOT(v) == k) return false;
        out.push_back({Kind::radiation, k, t.factor * m.SIGMA});
        return true;
    }
    if (k > m.NRAD && k <= m.NRAD + m.NLIN) {
        for (int v = 1; v <= m.NVARG; ++v)
            if (m.VGSLOT(v) == k - m.NRAD) return false;
        out.push_back({Kind::linear, k - m.NRAD, t.factor});
        return true;
    }
    return false;
}

}  // namespace
#endif

Result Deck::steady_derivatives(const SteadyOptions& o,
                                const std::vector<ValueDirection>& directions,
                                std::vector<double>& d, Control* c) const {
    d.clear();
    zef::engine::Solve how;
    how.steady = o;
    const Read& r = impl_->steady_read();
#ifdef ZEF_HAVE_EXTENDED
    zef::extended::SteadyDerivatives want;
    bool can = o.newton;
    for (const ValueDirection& dir : directions) {
        want.directions.emplace_back();
        for (const ValueTerm& t : dir) can = can && slope_of(r, t, want.directions.back());
    }
    if (can) {
        Result res;
        if (c == nullptr && r.m.NFLOW == 0) {
            res = zef::engine::newton_direct(impl_->steady, how, want);
        } else {
            zef::extended::SteadyExtras extras;
            extras.derivatives = &want;
            res = zef::engine::solve(impl_->steady, how, c, "", "", &extras);
        }
        if (want.done && res.status == Status::Converged) d = std::move(want.d);
        return res;
    }
#else
    static_cast<void>(r);
    static_cast<void>(directions);
#endif
    return zef::engine::solve(impl_->steady, how, c);
}

Result Deck::transient(const TransientOptions& o, Control* c) const {
    zef::engine::Solve how;
    how.transient = o;
    return zef::engine::solve(impl_->transient_read(), how, c);
}

}  // namespace zef1
