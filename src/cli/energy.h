// The heat balance of a transient run, kept step by step: the
// energy put in (every active node's impressed heat as the step applied it:
// heat loads, heat tables, switched powers, heaters and the heat flow
// conductors carry in), the energy that left to the boundary nodes (the
// conductors' heats at the temperatures of both ends of a step, averaged),
// and the energy stored in the diffusion nodes (C times their change over
// the run).  Its residual is in - out - stored over the largest of the
// three: the explicit step's own error in the balance, which shrinks with
// the step.
//
// An implicit run is accounted from its integrator's accepted steps: the
// heats at the steps' ends, integrated over each step by the parabola
// through its ends and the start of the step before (by the trapezoidal
// rule over the first step after a start or restart, where the loads
// jump; the integrator's steps are long, so the trapezoid alone would
// show its own error rather than the integrator's), the
// heat to the boundary nodes taken as what the active nodes were given
// less what they gained (their net heat), which is the heat through the
// linear and radiation conductors to the boundaries at the conductances
// the integrator used.  Its residual is then the integrator's own error in
// the balance, of the order of its tolerances.
#pragma once

#include <string>
#include <vector>

#include "extended/extended.h"
#include "model/model.h"

namespace zef::cli {

class EnergyAccount {
public:
    // The temperatures the run starts from, before its first step.
    void start(const model::Model& m);
    // After every step of an explicit run.
    void step(const model::Model& m);
    // At every start and accepted step of an implicit run, its heats given.
    void accepted(const model::Model& m, const extended::AcceptedStep& s);
    // The relative residual; 0 when nothing went in, out or was stored.
    double residual() const;
    // The energy the diffusion nodes gained over the run.
    double stored() const;

private:
    // The heat flowing from the active nodes to the boundary nodes now.
    double to_boundaries(const model::Model& m) const;

    std::vector<int> lin_, rad_;  // conductors between an active and a boundary node
    std::vector<double> cap_;     // of the diffusion nodes
    std::vector<double> t0_, t_;
    double in_ = 0.0, out_ = 0.0, flow_ = 0.0;
    // The implicit run's last two times since a start, with the heat given
    // and the heat to the boundaries at each: [1] the later.
    double at_[2] = {0.0, 0.0}, given_[2] = {0.0, 0.0}, lost_[2] = {0.0, 0.0};
    int points_ = 0;
};

// A case of a sweep reports its run's residual to the sweep that runs it:
// a case in a thread of the sweep into the text the thread names, a case in
// a process of its own through the pipe its environment names.  Nothing is
// asked of a plain run.
class ResidualAsked {
public:
    explicit ResidualAsked(std::string& into);
    ~ResidualAsked();
    ResidualAsked(const ResidualAsked&) = delete;
    ResidualAsked& operator=(const ResidualAsked&) = delete;
};
bool residual_asked();
void report_residual(double residual);

// The environment entry that asks a case process to write its residual to
// descriptor fd.
std::string residual_environment(int fd);

}  // namespace zef::cli
