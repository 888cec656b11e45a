// A solve of a read deck, on a copy of its model in a context of its own.
//
// The solve makes the same calls in the same order as zef1 steady and zef1
// transient after their reader (the solver, then the heat balance of a
// steady state), so the files it writes when asked are theirs byte for
// byte: the listing is the reader's deck echo followed by what the solver
// and the output routines write.  Without a folder the files are dropped
// before they are formatted.  A transient's results are taken at every
// printout; the extra output times are interpolated linearly between the
// steps around them, so that the run's steps stay the classic ones (a time
// outside the run gives no row).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <sstream>

#include "engine/run.h"
#include "engine/script.h"
#include "output/output.h"
#include "solver/solver.h"
#ifdef ZEF_HAVE_EXTENDED
#include "extended/extended.h"
#endif

namespace zef::engine {

namespace {

struct Cancelled {};

// Results gathered while the solver runs: progress and cancelling, the
// rows of the printouts and of the extra output times.
class SolveWatch : public RunWatch {
public:
    SolveWatch(zef1::Control* c, zef1::Result& r, std::vector<double> extra)
        : control_(c), result_(r), extra_(std::move(extra)) {}

    void advanced(Zef& z) override {
        const model::Model& m = z.m;
        if (m.ITYPE == 2) {
            ++steps_;
            interpolate(m);
        }
        poll(m);
    }

    // A cancel, and the progress callback at most every 50 ms.
    void poll(const model::Model& m) {
        if (m.ITYPE == 2)
            poll(m.TIME, transient_fraction(m, m.TORB));
        else
            poll(m.ITER, static_cast<double>(m.ITER) / m.MAXIT);
    }
    // An implicit run's after a step of its integrator ending at orbit
    // time t, between the printouts that set the model's time.
    void poll_step(const model::Model& m, double t) {
        poll(static_cast<double>(m.TIME) - m.TORB + t, transient_fraction(m, t));
    }
    // The Newton steady state's, by the iterations it has made.
    void poll_newton(const model::Model& m, long iterations) {
        poll(static_cast<double>(iterations), static_cast<double>(iterations) / m.MAXIT);
    }

    // A printout of the transient: a row of results at its time.
    void printed(Zef& z) override {
        const model::Model& m = z.m;
        rows_.push_back({m.TIME, user_scale(m)});
        if (!have_prev_) remember(m);
    }

    void warned(Zef&, const std::string& what) override { result_.warnings.push_back(what); }
    void solved(Zef&, const std::vector<double>& x) override { solution_ = x; }

    long steps() const { return steps_; }
    // The double precision steady solution, when the solver gave one.
    const std::vector<double>& solution() const { return solution_; }

    // The rows in time order (a printout and an extra time at one time
    // give one row).
    void finish() {
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const Row& a, const Row& b) { return a.time < b.time; });
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            if (k > 0 && rows_[k].time == rows_[k - 1].time) continue;
            result_.times.push_back(rows_[k].time);
            result_.temperatures.insert(result_.temperatures.end(), rows_[k].t.begin(),
                                        rows_[k].t.end());
        }
    }

private:
    void poll(double value, double fraction) {
        if (control_ == nullptr) return;
        if (control_->cancel.load(std::memory_order_relaxed)) throw Cancelled{};
        if (!control_->progress) return;
        const auto now = std::chrono::steady_clock::now();
        if (called_ && now - last_ < std::chrono::milliseconds(50)) return;
        called_ = true;
        last_ = now;
        if (!control_->progress(value, std::min(1.0, fraction))) throw Cancelled{};
    }

    struct Row {
        double time;
        std::vector<double> t;
    };
    static std::vector<double> user_scale(const model::Model& m) {
        std::vector<double> t(static_cast<std::size_t>(m.NTOT));
        for (int i = 1; i <= m.NTOT; ++i)
            t[static_cast<std::size_t>(i - 1)] = static_cast<double>(m.T(i)) + m.TABS;
        return t;
    }
    void remember(const model::Model& m) {
        prev_time_ = m.TIME;
        prev_ = user_scale(m);
        have_prev_ = true;
    }
    void interpolate(const model::Model& m) {
        if (next_ >= extra_.size()) return;
        if (!have_prev_) {
            remember(m);
            return;
        }
        const double now = m.TIME;
        // A time before the run's start has no temperatures.
        while (next_ < extra_.size() && extra_[next_] < prev_time_) ++next_;
        if (next_ < extra_.size() && extra_[next_] <= now) {
            const std::vector<double> t = user_scale(m);
            while (next_ < extra_.size() && extra_[next_] <= now) {
                const double at = extra_[next_++];
                const double w = now > prev_time_ ? (at - prev_time_) / (now - prev_time_) : 1.0;
                std::vector<double> row(t.size());
                for (std::size_t i = 0; i < t.size(); ++i)
                    row[i] = prev_[i] + std::clamp(w, 0.0, 1.0) * (t[i] - prev_[i]);
                rows_.push_back({at, std::move(row)});
            }
        }
        remember(m);
    }

    zef1::Control* control_;
    zef1::Result& result_;
    std::vector<double> extra_;
    std::vector<double> solution_;
    std::size_t next_ = 0;
    std::vector<Row> rows_;
    std::vector<double> prev_;
    double prev_time_ = 0;
    bool have_prev_ = false;
    long steps_ = 0;
    bool called_ = false;
    std::chrono::steady_clock::time_point last_{};
};

void print(Zef& z) {
    output::PRINT(z);
    if (z.run_watch != nullptr) z.run_watch->printed(z);
}

void step(Zef& z) {
    if (z.run_watch != nullptr) z.run_watch->advanced(z);
}

void warn(Zef& z, const std::string& what) {
    if (z.run_watch != nullptr) z.run_watch->warned(z, what);
}

// The node number a solver's stop names ("... NODE     12 ..."), or 0.
int node_named(const std::string& message) {
    const std::size_t at = message.find("NODE");
    if (at == std::string::npos) return 0;
    std::istringstream in(message.substr(at + 4));
    int n = 0;
    return in >> n ? n : 0;
}

// The heat through every conductor (a to b) and each node's balance at
// absolute temperatures t (by node index), with the flow conductors' heats
// and the heater powers of a steady state given.
template <class Temperature, class Flow, class Heater>
void heats(const Read& r, const model::Model& m, const Temperature& t, const Flow& flow,
           const Heater& heater, zef1::Result& res) {
    res.balance.assign(static_cast<std::size_t>(m.NTOT), 0.0);
    const auto add = [&](int a, int b, double q) {
        res.heat_flows.push_back(q);
        res.balance[static_cast<std::size_t>(a - 1)] -= q;
        res.balance[static_cast<std::size_t>(b - 1)] += q;
    };
    for (int k = 1; k <= m.NRAD; ++k) {
        const double ta = t(m.RADA(k)), tb = t(m.RADB(k));
        add(m.RADA(k), m.RADB(k), m.GRAD(k) * ((ta * ta) * (ta * ta) - (tb * tb) * (tb * tb)));
    }
    for (int k = 1; k <= m.NLIN; ++k)
        add(m.LINA(k), m.LINB(k), m.GLIN(k) * (t(m.LINA(k)) - t(m.LINB(k))));
    for (int k = 1; k <= m.NFLOW; ++k) res.heat_flows.push_back(flow(k));
    for (int i = 1; i <= m.NACT; ++i) res.balance[static_cast<std::size_t>(i - 1)] += m.Q(i);
    if (r.type == 1) {
        for (int j = 1; j <= m.NFLUX; ++j)
            res.balance[static_cast<std::size_t>(m.FLXNOD(j) - 1)] += m.FLXQ(j, 1);
        for (int h = 1; h <= m.NHTR; ++h)
            res.balance[static_cast<std::size_t>(m.HTRNOD(h) - 1)] += heater(h);
    }
}

// The same from a solved model's temperatures (on the user's scale: TABS
// is taken off) and its heats.
void heats(const Read& r, const model::Model& m, zef1::Result& res) {
    heats(
        r, m, [&](int i) { return static_cast<double>(m.T(i)) - m.TABS; },
        [&](int k) { return static_cast<double>(m.FLQ(k)); },
        [&](int h) { return static_cast<double>(m.HTQLST(h)); }, res);
}

bool run_solver(Zef& z, int type, const Solve& how, long& steps, extended::SteadyExtras* extras);

#ifdef ZEF_HAVE_EXTENDED
extended::Linear linear_of(const std::string& name) {
    return name == "dense"    ? extended::Linear::dense
           : name == "sparse" ? extended::Linear::sparse
           : name == "krylov" ? extended::Linear::krylov
                              : extended::Linear::automatic;
}

// An entry of a pool for one solve, given back after it.
class Reused {
public:
    explicit Reused(ReusePool* pool) : pool_(pool) {
        if (pool_ == nullptr) return;
        {
            std::lock_guard lock(pool_->mu);
            if (!pool_->free.empty()) {
                entry_ = std::move(pool_->free.back());
                pool_->free.pop_back();
            }
        }
        if (!entry_) entry_ = std::make_shared<extended::SteadyReuse>();
    }
    ~Reused() {
        if (pool_ == nullptr) return;
        std::lock_guard lock(pool_->mu);
        pool_->free.push_back(std::move(entry_));
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
    extended::SteadyReuse* get() const { return entry_.get(); }

private:
    ReusePool* pool_;
    std::shared_ptr<extended::SteadyReuse> entry_;
};
#endif

struct Snapshot {
    std::shared_ptr<const Read> read;
    Solve how;
};

}  // namespace

bool solve_loaded(Zef& z, const Solve& how, long& steps, bool heat_balance,
                  extended::SteadyExtras* extras) {
    const int type = z.m.ITYPE;
    const bool solved = run_solver(z, type, how, steps, extras);
    if (type == 1 && solved && heat_balance) output::QDUMP(z);
    if (!solved) {
        z.units.discard(z.m.LUFIN);
        if (type == 2) z.units.discard(z.m.LUPLT);
    }
    return solved;
}

namespace {

bool run_solver(Zef& z, int type, const Solve& how, long& steps, extended::SteadyExtras* extras) {
    steps = -1;
    static_cast<void>(extras);
#ifdef ZEF_HAVE_EXTENDED
    const extended::Linear linear = linear_of(how.linear);
    if (type == 1 && how.steady.newton) return extended::newton_steady(z, linear, extras);
    if (type == 2 && how.transient.implicit) {
        const zef1::TransientOptions& t = how.transient;
        extended::ImplicitOptions o;
        if (t.rtol >= 0) o.rtol = t.rtol;
        if (t.atol >= 0) o.atol = t.atol;
        if (t.max_step > 0) o.max_step = t.max_step;
        o.linear = linear;
        steps = 0;
        return extended::implicit_transient(
            z, o, solver::TransientOutput{print, output::PLOTMP, step}, steps, nullptr,
            how.implicit_steps.stepped ? &how.implicit_steps : nullptr);
    }
#endif
    if ((type == 1 && how.steady.newton) || (type == 2 && how.transient.implicit))
        throw std::invalid_argument(
            "this build has no extended solvers (SUNDIALS and SuiteSparse KLU were not found when "
            "it was built)");
    if (type == 1) return solver::SSCALC(z);
    return solver::TRANS(z, solver::TransientOutput{print, output::PLOTMP, step, nullptr, warn});
}

// A solve that stopped keeps its listing, as the command line's does, and
// none of its other files.
void stopped(Zef& z) {
    z.units.close(z.m.LUOUT);
    z.units.discard_all();
}

}  // namespace

void sum_conductances(model::Model& m) {
    for (int i = 1; i <= m.NTOT; ++i) m.GRSUM(i) = m.GLSUM(i) = 0.0f;
    for (int k = 1; k <= m.NRAD; ++k) {
        m.GRSUM(m.RADA(k)) += m.GRAD(k);
        m.GRSUM(m.RADB(k)) += m.GRAD(k);
    }
    for (int k = 1; k <= m.NLIN; ++k) {
        m.GLSUM(m.LINA(k)) += m.GLIN(k);
        m.GLSUM(m.LINB(k)) += m.GLIN(k);
    }
}

double transient_fraction(const model::Model& m, double orbit_time) {
    const double first = static_cast<double>(m.TSTOP) - m.TSTART;
    const double whole = first + (m.NORBIT - 1) * static_cast<double>(m.TSTOP);
    if (whole <= 0.0) return 1.0;
    const double at = m.IORBIT <= 1
                          ? orbit_time - m.TSTART
                          : first + (m.IORBIT - 2) * static_cast<double>(m.TSTOP) + orbit_time;
    const double f = at / whole;
    return f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

zef1::Result solve(const std::shared_ptr<const Read>& r, const Solve& how, zef1::Control* control,
                   const std::string& folder, const std::string& root_in,
                   extended::SteadyExtras* extras) {
    const int type = r->type;
    const bool newton = type == 1 && how.steady.newton;
    if (type == 1 && !newton && r->m.NTOT > model::MXNODE)
        throw std::invalid_argument("the classic steady state solves at most " +
                                    std::to_string(model::MXNODE) + " nodes; this model has " +
                                    std::to_string(r->m.NTOT) + " (use the Newton solver)");
    const int sweeps = type == 1 ? how.steady.no_mass_sweeps : how.transient.no_mass_sweeps;
    if (sweeps < 0) throw std::invalid_argument("no_mass_sweeps must not be negative");
    std::vector<double> extra = how.transient.times;
    for (double t : extra)
        if (!std::isfinite(t)) throw std::invalid_argument("an output time is not a finite number");
    std::sort(extra.begin(), extra.end());

    ScriptedTerminal t;
    for (int k = 0; k < sweeps; ++k) t.answer("LOOP ANOTHER 30 TIMES", "1");
    t.answer("LOOP ANOTHER 30 TIMES", "2");
    fortio::MemoryFiles dropped;
    dropped.keep = false;
    std::istringstream idle_in;
    std::ostringstream idle_out, stops;
    const bool to_disk = !folder.empty();
    std::unique_ptr<Zef> zp = to_disk ? std::make_unique<Zef>(idle_in, idle_out, stops, t)
                                      : std::make_unique<Zef>(idle_in, idle_out, stops, t, dropped);
    Zef& z = *zp;
    z.screen_shown = false;
    z.m = r->m;
    model::Model& m = z.m;
    if (r->sums_stale) sum_conductances(m);

    // The units the reader left open, as it left them.
    const std::string root = root_in.empty() ? r->root : root_in;
    const auto file = [&](const std::string& ext) {
        return to_disk ? folder + "/" + root + ext : r->root + ext;
    };
    // The reader's deck echo, read again.
    std::map<std::string, std::string, std::less<>> echo;
    if (to_disk) read(r->source, type, &echo);
    for (const auto& [ext, unit] : r->open) {
        const int st = z.units.open(unit, file(ext), fortio::Status::Replace);
        if (st != 0)
            throw std::runtime_error("cannot create " + file(ext) + " (" +
                                     (st == fortio::kLocked
                                          ? std::string("in use by another program")
                                          : std::strerror(st)) +
                                     ")");
        const auto written = echo.find(r->root + ext);
        if (!to_disk || written == echo.end()) continue;
        const std::string& text = written->second;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t nl = text.find('\n', at);
            const std::size_t end = nl == std::string::npos ? text.size() : nl;
            z.units.write(unit, "(A)", text.substr(at, end - at));
            at = end + 1;
        }
    }

    zef1::Result res;
    SolveWatch watch(control, res, std::move(extra));
    z.run_watch = &watch;
    model::reserve_for_model(m);
    long steps = -1;
    bool solved = false;
    // An implicit run is watched after every step of its integrator too,
    // so that a cancel waits for no printout.
    Solve polled = how;
    if (control != nullptr)
        polled.implicit_steps.stepped = [&watch, &m, &how](const extended::AcceptedStep& s) {
            watch.poll_step(m, s.t);
            if (how.implicit_steps.stepped) how.implicit_steps.stepped(s);
        };
#ifdef ZEF_HAVE_EXTENDED
    // A Newton solve takes what an earlier one of this pattern kept.
    Reused reused(newton ? r->source->reuse.get() : nullptr);
    extended::SteadyExtras more = extras != nullptr ? *extras : extended::SteadyExtras{};
    more.reuse = reused.get();
    more.warm = how.steady.warm_start;
    if (control != nullptr) more.cancel = &control->cancel;
    // Newton is watched at its heat balances, inside the nonlinear solver's
    // iterations: what stops it is told by false, and an exception of the
    // callback is thrown once the solver has come out.
    std::exception_ptr thrown;
    bool held_up = false;
    if (control != nullptr && control->progress)
        more.progress = [&watch, &m, &thrown, &held_up](long iterations) {
            try {
                watch.poll_newton(m, iterations);
                return true;
            } catch (const Cancelled&) {
            } catch (...) {
                thrown = std::current_exception();
            }
            held_up = true;
            return false;
        };
    extras = &more;
#else
    std::exception_ptr thrown;
    bool held_up = false;
#endif
    try {
        solved = solve_loaded(z, polled, steps, to_disk, extras);
    } catch (const Cancelled&) {
        stopped(z);
        res.status = zef1::Status::Cancelled;
        res.message = "cancelled";
    } catch (const fortio::ProgramStop& stop) {
        stopped(z);
        if (stop.status() >= fortio::kStopSignalBase) {
            res.status = zef1::Status::Cancelled;
            res.message = stop.what();
        } else if (stop.status() == fortio::kStopIoFailure) {
            throw std::runtime_error(stop.what());
        } else {
            res.status = zef1::Status::CannotGoOn;
            res.message = "the no-mass node temperatures have not converged within " +
                          std::to_string(30 * (sweeps + 1)) + " sweeps of a step";
        }
    }
    if (thrown) {
        z.run_watch = nullptr;
        std::rethrow_exception(thrown);
    }
    // A cancel the solver saw where it could not throw (inside Newton's
    // iterations) ends it as one that was thrown.
    if (!solved && res.status == zef1::Status::Converged && control != nullptr &&
        (control->cancel.load() || held_up)) {
        stopped(z);
        res.status = zef1::Status::Cancelled;
        res.message = "cancelled";
    }
    z.run_watch = nullptr;
    const std::string failed = z.units.close_all();
    if (!failed.empty()) throw std::runtime_error(failed);

    for (int i = 1; i <= m.NTOT; ++i) res.nodes.push_back(m.NODNUM(i));
    if (res.status == zef1::Status::Converged && !solved) {
        res.status = zef1::Status::CannotGoOn;
        for (const std::string& msg : t.messages()) {
            if (msg.rfind("ERROR --> ", 0) != 0) continue;
            res.message = msg.substr(10);
            res.unsolvable_node = node_named(res.message);
            break;
        }
    }
    if (type == 2) {
        watch.finish();
        res.iterations = steps >= 0 ? steps : watch.steps();
    } else {
        res.iterations = std::min<long>(m.ITER, m.MAXIT);
    }
    if (res.status == zef1::Status::Converged) {
        if (type == 1) {
            res.times.push_back(0.0);
            // The solver's own precision where it has one: the rounded
            // model temperatures are the listing's.
            const std::vector<double>& x = watch.solution();
            for (int i = 1; i <= m.NTOT; ++i)
                res.temperatures.push_back(i <= m.NACT && static_cast<std::size_t>(i) < x.size()
                                               ? x[static_cast<std::size_t>(i)] + m.TABS
                                               : m.T(i));
            if (!newton && m.DTMAX > m.SSCRIT) {
                res.status = zef1::Status::NotConverged;
                std::ostringstream msg;
                msg << "the steady state did not converge within MAX ITERATIONS (" << m.MAXIT
                    << "): largest change " << m.DTMAX << " on node " << m.NODNUM(m.IMAX)
                    << ", criterion " << m.SSCRIT;
                res.message = msg.str();
            }
        }
        heats(*r, m, res);
    }
    res.source = std::make_shared<const Snapshot>(Snapshot{r, how});
    return res;
}

#ifdef ZEF_HAVE_EXTENDED
zef1::Result newton_direct(const std::shared_ptr<const Read>& r, const Solve& how,
                           extended::SteadyDerivatives& derivatives) {
    const model::Model& m = r->m;
    extended::SteadySolution sol;
    {
        const Reused reused(r->source->reuse.get());
        const extended::SteadyExtras extras{
            &derivatives, reused.get(), how.steady.warm_start, nullptr, {}};
        sol = extended::solve_steady(m, linear_of(how.linear), &extras);
    }
    bool finite = sol.solved && !sol.signalled;
    for (int i = 1; finite && i <= m.NACT; ++i)
        finite = std::isfinite(static_cast<float>(sol.x[static_cast<std::size_t>(i)]) + m.TABS);
    // Anything but a solution as the whole solve gives it: its message.
    if (!finite) {
        extended::SteadyExtras extras{&derivatives, nullptr, false, nullptr, {}};
        return solve(r, how, nullptr, "", "", &extras);
    }
    zef1::Result res;
    res.times.push_back(0.0);
    for (int i = 1; i <= m.NTOT; ++i) {
        res.nodes.push_back(m.NODNUM(i));
        res.temperatures.push_back(i <= m.NACT ? sol.x[static_cast<std::size_t>(i)] + m.TABS
                                               : static_cast<double>(m.T(i) + m.TABS));
    }
    res.iterations = std::min<long>(sol.iterations, m.MAXIT);
    heats(
        *r, m,
        [&](int i) {
            return i <= m.NACT ? sol.x[static_cast<std::size_t>(i)] : static_cast<double>(m.T(i));
        },
        [](int) { return 0.0; },
        [&](int h) { return sol.heaters[static_cast<std::size_t>(h - 1)]; }, res);
    res.source = std::make_shared<const Snapshot>(Snapshot{r, how});
    return res;
}
#endif

}  // namespace zef::engine

namespace zef1 {

void Result::write(const std::string& folder, const std::string& root) const {
    const auto* s = static_cast<const zef::engine::Snapshot*>(source.get());
    if (s == nullptr) throw std::logic_error("this result came from no solve");
    if (status == Status::Cancelled) throw std::logic_error("a cancelled solve has no files");
    // The files are those of a solve from the deck's own temperatures.
    zef::engine::Solve how = s->how;
    how.steady.warm_start = false;
    zef::engine::solve(s->read, how, nullptr, folder.empty() ? "." : folder, root);
}

double Result::temperature(int node_number, std::size_t k) const {
    const auto it = std::find(nodes.begin(), nodes.end(), node_number);
    if (it == nodes.end())
        throw std::invalid_argument("no node " + std::to_string(node_number) + " in the result");
    if (k >= times.size())
        throw std::invalid_argument("no output time " + std::to_string(k) + " in the result");
    return temperatures[k * nodes.size() + static_cast<std::size_t>(it - nodes.begin())];
}

}  // namespace zef1
