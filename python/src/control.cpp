// Progress, cancellation and Ctrl-C for solves run without the GIL.
#include "control.h"

#include <pybind11/pybind11.h>

#include "module.h"

namespace zef::python {

namespace {

unsigned long main_thread_id = 0;

// Ctrl-C is looked for this often: quick enough for a person, and rare
// enough that a solve in the main thread hardly meets the GIL.
constexpr auto kSignalInterval = std::chrono::milliseconds(20);

}  // namespace

// Asks threading for the main thread instead of taking the current one, so the id is right even
// when the caller runs in another thread.
void record_main_thread() {
    main_thread_id =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

// Must be made in the thread that will solve: whether to look for Ctrl-C is settled here, once,
// from the thread that calls.
SolveControl::SolveControl(py::object progress)
    : progress_(std::move(progress)),
      main_thread_(PyThread_get_thread_ident() == main_thread_id),
      next_signal_check_(std::chrono::steady_clock::now()) {
    if (!progress_.is_none() && !PyCallable_Check(progress_.ptr()))
        throw py::value_error("progress must be callable (progress(value, fraction)) or None");
    // Without a callback and off the main thread the hook stays unset. The lambda holds this, so
    // the object must stay where it is until the solve ends.
    if (!progress_.is_none() || main_thread_)
        control_.progress = [this](double value, double fraction) { return hook(value, fraction); };
}

bool SolveControl::hook(double value, double fraction) {
    // Once an exception is held, later calls answer false without entering Python, so the first
    // one is kept.
    if (error_) return false;
    const bool call = !progress_.is_none();
    bool look = false;
    if (main_thread_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= next_signal_check_) {
            look = true;
            next_signal_check_ = now + kSignalInterval;
        }
    }
    if (!call && !look) return true;
    py::gil_scoped_acquire gil;
    try {
        if (look && PyErr_CheckSignals() != 0) throw py::error_already_set();
        if (call) {
            py::object answer = progress_(value, fraction);
            // None, which a callback without a return statement gives, means go on; other answers
            // go by their truth, so 0 cancels as False does.
            if (!answer.is_none()) {
                const int go_on = PyObject_IsTrue(answer.ptr());
                if (go_on < 0) throw py::error_already_set();
                return go_on != 0;
            }
        }
    } catch (...) {
        error_ = std::current_exception();
        return false;
    }
    return true;
}

void SolveControl::rethrow() {
    if (error_) {
        // Cleared before the throw, so a second call does nothing.
        std::exception_ptr e = error_;
        error_ = nullptr;
        std::rethrow_exception(e);
    }
}

}  // namespace zef::python
