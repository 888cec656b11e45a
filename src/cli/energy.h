// The heat balance of an explicit transient run, kept step by step: the
// energy put in (every active node's impressed heat as the step applied it:
// heat loads, heat tables, switched powers, heaters and the heat flow
// conductors carry in), the energy that left to the boundary nodes (the
// conductors' heats at the temperatures of both ends of a step, averaged),
// and the energy stored in the diffusion nodes (C times their change over
// the run).  Its residual is in - out - stored over the largest of the
// three: the explicit step's own error in the balance, which shrinks with
// the step.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"

namespace zef::cli {

class EnergyAccount {
public:
    // The temperatures the run starts from, before its first step.
    void start(const model::Model& m);
    // After every step.
    void step(const model::Model& m);
    // The relative residual; 0 when nothing went in, out or was stored.
    double residual() const;
    // The energy the diffusion nodes gained over the run.
    double stored() const;

private:
    // The heat flowing from the active nodes to the boundary nodes now.
    double to_boundaries(const model::Model& m) const;

    std::vector<int> lin_, rad_;  // conductors between an active and a boundary node
    std::vector<double> cap_;     // of the diffusion nodes
    std::vector<model::REAL> t0_, t_;
    double in_ = 0.0, out_ = 0.0, flow_ = 0.0;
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
