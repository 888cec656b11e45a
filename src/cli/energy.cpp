// The heat balance of a run and how a case reports it; see energy.h.
#include "cli/energy.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zef::cli {

namespace {

const char* const kResidualFd = "ZEF1_CASE_RESIDUAL_FD";

thread_local std::string* asked_into = nullptr;

// The descriptor the environment names, or -1.
int asked_fd() {
    const char* v = std::getenv(kResidualFd);
    if (v == nullptr || *v == '\0') return -1;
    char* end = nullptr;
    const long fd = std::strtol(v, &end, 10);
    return *end == '\0' && fd > 2 && fd < 1024 ? static_cast<int>(fd) : -1;
}

}  // namespace

void EnergyAccount::start(const model::Model& m) {
    lin_.clear();
    rad_.clear();
    const auto boundary = [&](int a, int b) {
        const bool ea = a >= 1 && a <= m.NACT, eb = b >= 1 && b <= m.NACT;
        return ea != eb && std::max(a, b) <= m.NTOT && std::min(a, b) >= 1;
    };
    for (int k = 1; k <= m.NLIN; ++k)
        if (boundary(m.LINA(k), m.LINB(k))) lin_.push_back(k);
    for (int k = 1; k <= m.NRAD; ++k)
        if (boundary(m.RADA(k), m.RADB(k))) rad_.push_back(k);
    cap_.assign(static_cast<std::size_t>(m.NDIFF), 0.0);
    t0_.assign(static_cast<std::size_t>(m.NDIFF), 0.0);
    for (int i = 1; i <= m.NDIFF; ++i) {
        cap_[static_cast<std::size_t>(i - 1)] = m.CAP(i);
        t0_[static_cast<std::size_t>(i - 1)] = m.T(i);
    }
    t_ = t0_;
    in_ = out_ = 0.0;
    flow_ = to_boundaries(m);
}

double EnergyAccount::to_boundaries(const model::Model& m) const {
    double q = 0.0;
    for (const int k : lin_) {
        const int a = m.LINA(k), b = m.LINB(k);
        const double d = static_cast<double>(m.T(a)) - m.T(b);
        q += (a <= m.NACT ? d : -d) * m.GLIN(k);
    }
    for (const int k : rad_) {
        const double ta = m.T(m.RADA(k)), tb = m.T(m.RADB(k));
        const double h = (ta - tb) * (((ta * ta + tb * tb) * m.GRAD(k)) * (ta + tb));
        q += m.RADA(k) <= m.NACT ? h : -h;
    }
    return q;
}

void EnergyAccount::step(const model::Model& m) {
    // The step's length as the solver takes it.
    const double dt = m.TORB - m.TPREV;
    // Four sums side by side: one would wait on every addition.
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    if (m.NACT > 0) {
        const model::REAL* const p = &m.Q(1);
        (void)m.Q(m.NACT);
        int i = 0;
        for (; i + 4 <= m.NACT; i += 4)
            for (int k = 0; k < 4; ++k) s[k] += p[i + k];
        for (; i < m.NACT; ++i) s[0] += p[i];
    }
    const double q = (s[0] + s[1]) + (s[2] + s[3]);
    in_ += q * dt;
    const double flow = to_boundaries(m);
    out_ += (flow_ + flow) / 2.0 * dt;
    flow_ = flow;
    // The temperatures the run ends with, before the solver puts them on
    // the user's scale.
    if (m.IORBIT == m.NORBIT && m.TORB >= m.TSTOP && m.NDIFF > 0)
        std::copy(&m.T(1), &m.T(1) + m.NDIFF, t_.begin());
}

void EnergyAccount::accepted(const model::Model& m, const extended::AcceptedStep& s) {
    double given = 0.0, gained = 0.0;
    for (int i = 1; i <= m.NACT; ++i) {
        given += s.q[static_cast<std::size_t>(i)];
        gained += s.f[static_cast<std::size_t>(i - 1)];
    }
    const double flow = given - gained;
    std::copy(s.x.begin() + 1, s.x.begin() + 1 + m.NDIFF, t_.begin());
    // A step of no length adds nothing, and no point to the parabola.
    if (!s.start && points_ > 0 && !(s.t > at_[1])) return;
    if (s.start) {
        points_ = 0;
    } else if (points_ == 1) {
        const double h = s.t - at_[1];
        in_ += (given_[1] + given) / 2.0 * h;
        out_ += (lost_[1] + flow) / 2.0 * h;
    } else {
        // The parabola through this step's ends and the start of the step
        // before, over this step.
        const double h1 = at_[1] - at_[0], h2 = s.t - at_[1];
        const double wa = -h2 * h2 / (6.0 * h1 * (h1 + h2)), wb = (h2 + 3.0 * h1) / (6.0 * h1),
                     wc = (2.0 * h2 + 3.0 * h1) / (6.0 * (h1 + h2));
        in_ += h2 * (wa * given_[0] + wb * given_[1] + wc * given);
        out_ += h2 * (wa * lost_[0] + wb * lost_[1] + wc * flow);
    }
    if (points_ < 2) ++points_;
    at_[0] = at_[1];
    given_[0] = given_[1];
    lost_[0] = lost_[1];
    at_[1] = s.t;
    given_[1] = given;
    lost_[1] = flow;
}

double EnergyAccount::stored() const {
    double e = 0.0;
    for (std::size_t i = 0; i < cap_.size(); ++i) e += cap_[i] * (t_[i] - t0_[i]);
    return e;
}

double EnergyAccount::residual() const {
    const double s = stored();
    const double scale = std::max({std::fabs(s), std::fabs(in_), std::fabs(out_)});
    return scale > 0.0 ? (in_ - out_ - s) / scale : 0.0;
}

ResidualAsked::ResidualAsked(std::string& into) {
    asked_into = &into;
}

ResidualAsked::~ResidualAsked() {
    asked_into = nullptr;
}

bool residual_asked() {
    return asked_into != nullptr || asked_fd() >= 0;
}

void report_residual(double residual) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4e", residual);
    if (asked_into != nullptr) {
        *asked_into = text;
        return;
    }
    if (const int fd = asked_fd(); fd >= 0) {
        // A write that fails leaves the summary's column empty, as a run
        // without the account does.
        const ssize_t written = write(fd, text, std::strlen(text));
        (void)written;
    }
}

std::string residual_environment(int fd) {
    return std::string(kResidualFd) + "=" + std::to_string(fd);
}

}  // namespace zef::cli
