// The progress bar of a transient run on standard error: orbit, time into
// the orbit, percentage of the whole run and steps per second, redrawn at
// most ten times a second and cleared at the end.  Drawn only when
// standard error is a terminal and the run is not quiet.
#pragma once

#include <chrono>
#include <iosfwd>

#include "model/zef.h"

namespace zef::cli {

class Progress {
public:
    Progress(std::ostream& err, bool draw) : err_(err), draw_(draw) {}
    ~Progress() { clear(); }

    // After every step of the run.
    void step(const model::Model& m);
    // Takes the bar off the screen.
    void clear();
    long steps() const { return steps_; }

    // The fraction of the whole run (all orbits) done at the model's time.
    static double done(const model::Model& m);

private:
    std::ostream& err_;
    bool draw_;
    bool shown_ = false;
    long steps_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace zef::cli
