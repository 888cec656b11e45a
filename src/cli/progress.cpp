/*
 * Counts a run's steps and, where drawing is on, rewrites one terminal line in place; shown_
 * records that the line is there, so that clear, which the destructor also runs, erases only what
 * step has drawn.
 */
#include "cli/progress.h"

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/run.h"

namespace zef::cli {

double Progress::done(const model::Model& m) {
    return engine::transient_fraction(m, m.TORB);
}

void Progress::step(const model::Model& m) {
    ++steps_;
    if (!draw_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first bar is drawn without a wait, as last_ holds no real time before it.
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double f = done(m);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0.0 ? static_cast<double>(steps_) / seconds : 0.0;
    constexpr int kWidth = 30;
    // Rounded down, so 0.99 gives 29 marks and the thirtieth waits for the end.
    const int filled = static_cast<int>(f * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    char line[160];
    std::snprintf(line, sizeof line,
                  "\r[%s] %5.1f%%  orbit %d/%d  time into orbit %.4g  %.0f steps/s\x1b[K",
                  bar.c_str(), 100.0 * f, static_cast<int>(m.IORBIT), static_cast<int>(m.NORBIT),
                  static_cast<double>(m.TORB), rate);
    err_ << line << std::flush;
    shown_ = true;
}

void Progress::clear() {
    if (!shown_) return;
    err_ << "\r\x1b[K" << std::flush;
    shown_ = false;
}

}  // namespace zef::cli
