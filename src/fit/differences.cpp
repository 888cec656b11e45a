// Differences in parallel.
#include "fit/differences.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace zef::fit {

// Builds the Jacobian in three passes: choose each value's step and side, solve the model at two
// shifted points per value, then combine the solves into d. The solves run through parallel_for,
// whose threads draw the next index from a shared atomic counter, so a slow solve holds up only
// its own thread. Each job writes to the slots of its own index, and these are read only after the
// join.
void parallel_for(int count, int threads, const std::function<void(int)>& job) {
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++) job(i);
        });
    for (std::thread& t : pool) t.join();
}

bool differences(const Model& model, const std::vector<double>& p, const std::vector<double>& t0,
                 const Stencil& s, std::vector<double>& d, long& evaluations, std::string& why) {
    const std::size_t n = p.size(), m = t0.size();
    // Each value's step and the two points of its formula: offsets in steps.
    struct Point {
        std::size_t j;
        double offset;
    };
    std::vector<double> h(n);
    std::vector<int> side(n);  // 0 central, 1 forward, -1 backward
    std::vector<Point> points;
    for (std::size_t j = 0; j < n; ++j) {
        h[j] = s.step * (p[j] != 0.0 ? std::fabs(p[j]) : 1.0);
        const bool up = p[j] + h[j] <= s.high[j], down = p[j] - h[j] >= s.low[j];
        // With p = 1.001, bounds 0.995 and 1.005 and step 0.01, h becomes 0.0025; p + 2h = 1.006
        // is too high, so the points are 0.9985 and 0.996.
        if (!up && !down) {  // bounds closer than two steps: a quarter of their span
            h[j] = (s.high[j] - s.low[j]) / 4;
            side[j] = p[j] + 2 * h[j] <= s.high[j] ? 1 : -1;
        } else {
            side[j] = up && down ? 0 : (up ? 1 : -1);
        }
        if (side[j] == 0) {
            // Exactly two points per value, in order of j: the last loop finds them at 2j and 2j +
            // 1.
            points.push_back({j, 1.0});
            points.push_back({j, -1.0});
        } else {
            points.push_back({j, side[j] * 1.0});
            points.push_back({j, side[j] * 2.0});
        }
    }
    std::vector<std::vector<double>> t(points.size());
    std::vector<std::string> whys(points.size());
    // Not vector<bool>, whose packed bits would make threads writing neighbouring entries race.
    std::vector<char> ok(points.size(), 0);
    parallel_for(static_cast<int>(points.size()), s.threads, [&](int i) {
        const Point& pt = points[static_cast<std::size_t>(i)];
        std::vector<double> q = p;
        q[pt.j] += pt.offset * h[pt.j];
        ok[static_cast<std::size_t>(i)] =
            model(q, t[static_cast<std::size_t>(i)], whys[static_cast<std::size_t>(i)]) &&
            t[static_cast<std::size_t>(i)].size() == m;
    });
    evaluations += static_cast<long>(points.size());
    // Searched in point order, so the reason reported does not depend on thread timing.
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!ok[i]) {
            why = whys[i];
            return false;
        }
    d.assign(m * n, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<double>& a = t[2 * j];
        const std::vector<double>& b = t[2 * j + 1];
        // Backward check with T = p * p, p = 1, h = 0.1: -(-3 + 3.24 - 0.64) / 0.2 = 2.
        for (std::size_t k = 0; k < m; ++k)
            d[k * n + j] = side[j] == 0 ? (a[k] - b[k]) / (2 * h[j])
                                        : side[j] * (-3 * t0[k] + 4 * a[k] - b[k]) / (2 * h[j]);
    }
    return true;
}

}  // namespace zef::fit
