// The bridge between a solve, which runs without the GIL, and Python: the
// caller's progress callback, Ctrl-C, and an exception raised in either.
#pragma once

#include <pybind11/pybind11.h>
#include <zef1/engine.h>

#include <chrono>
#include <exception>

namespace zef::python {

namespace py = pybind11;

// Made with the GIL held, before the solve releases it.  The engine calls
// the control's progress hook from the solving thread; the hook takes the
// GIL back only when it has something to do in Python: the caller's
// callback, or (in the main thread, where Python handles signals, at most
// every few milliseconds) a look for a pending Ctrl-C.  A callback that
// returns False cancels the solve; one that raises, and a KeyboardInterrupt,
// cancel it and are raised again by rethrow() once the solve has returned.
class SolveControl {
public:
    explicit SolveControl(py::object progress);
    SolveControl(const SolveControl&) = delete;
    SolveControl& operator=(const SolveControl&) = delete;

    zef1::Control* control() { return &control_; }
    // With the GIL held, after the solve: the exception the hook caught.
    void rethrow();

private:
    bool hook(double value, double fraction);

    zef1::Control control_;
    py::object progress_;
    bool main_thread_;
    std::chrono::steady_clock::time_point next_signal_check_;
    std::exception_ptr error_;
};

// For SolveControl: the identity of the interpreter's main thread.
void record_main_thread();

}  // namespace zef::python
