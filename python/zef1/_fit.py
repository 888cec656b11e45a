"""Model correlation: zef1.fit and zef1.sensitivity, on the same code as
zef1 fit and zef1 sensitivity."""

import io
import math
import os
import warnings

from . import _zef1

__all__ = ["fit", "sensitivity"]


def _specs(params, bounds):
    """(name, start, low, high) of each value: a number, or (start, low, high)
    where bounds are allowed (None for no bound on that side)."""
    specs = []
    for name, value in params.items():
        if isinstance(value, (tuple, list)):
            if not bounds or len(value) != 3:
                raise ValueError(f"{name}: " + ("(start, low, high)" if bounds else "a number"))
            start, low, high = value
        else:
            start, low, high = value, None, None
        low = -math.inf if low is None else float(low)
        high = math.inf if high is None else float(high)
        specs.append((str(name), float(start), low, high))
    return specs


def _measured_text(measured):
    """The measured table as CSV text and the name its faults are reported
    under: a file, or columns (a pandas DataFrame, or a dict of sequences)."""
    if isinstance(measured, (str, bytes, os.PathLike)):
        path = os.fsdecode(measured)
        with open(path, newline="") as f:
            return f.read(), path
    columns = {str(k): list(measured[k]) for k in measured.keys()}
    lengths = {len(v) for v in columns.values()}
    if len(lengths) > 1:
        raise ValueError("the measured columns differ in length")
    out = io.StringIO()
    out.write(",".join(columns) + "\n")
    for row in zip(*columns.values()):
        out.write(",".join(repr(float(v)) if k != "node" else str(int(v))
                           for k, v in zip(columns, row)) + "\n")
    return out.getvalue(), "measured"


def _analysis(steady, transient):
    if steady is None:
        steady = not transient
    if steady == bool(transient):
        raise ValueError("give steady=True or transient=True")
    return bool(transient)


def fit(template, measured, params, *, scales=None, steady=None, transient=False, solver="",
        method="", rtol=-1.0, atol=-1.0, max_step=0.0, no_mass_sweeps=0, large=False, loss="",
        max_iterations=50, jobs=0, output=None):
    """Fits the values of a template deck to measured temperatures.

    template: a template deck with {NAME} placeholders, or a deck with scales.
    measured: a CSV file (node,temperature[,sigma], with time first for a
        transient), or the same columns as a DataFrame or a dict.
    params: {NAME: start} or {NAME: (start, low, high)}.
    scales: {NAME: "conductor:12-14+20"} and the like: NAME is a factor on
        those values of the deck.
    loss: "huber,DELTA" for a robust loss; output: a folder for fit.txt,
        fit.json, fitted.INP and its run.

    Returns a dict: status, values, errors (standard errors), at_bound,
    correlation (numpy), the sensors' nodes, measurements and residuals
    before and after (numpy), rms_before, rms_after, iterations,
    evaluations, seconds, derivatives (how dT/dp was found), warnings and
    the report's text.  A warning of
    values the sensors cannot tell apart is also issued as a
    RuntimeWarning.  Raises ValueError for faulty values or measurements,
    zef1.DeckError for a rejected deck, RuntimeError when a solve fails.
    """
    text, name = _measured_text(measured)
    result = _zef1._fit(template, text, name, _specs(params, True), dict(scales or {}),
                        _analysis(steady, transient), solver, method, rtol, atol, max_step,
                        no_mass_sweeps, large, loss, max_iterations, jobs,
                        "" if output is None else os.fsdecode(output))
    for w in result["warnings"]:
        warnings.warn(w, RuntimeWarning, stacklevel=2)
    return result


def sensitivity(template, params, *, nodes=None, scales=None, steady=None, transient=False,
                solver="", method="", rtol=-1.0, atol=-1.0, max_step=0.0, no_mass_sweeps=0,
                large=False, jobs=0):
    """dT(node)/d(value) at the values given ({NAME: value}), and the degrees
    a 10 % change of each value moves each node.

    Returns a dict: names, values, nodes, times, temperatures (times x
    nodes), dT and per_10_percent (times x nodes x values, numpy),
    derivatives ("newton": from the Newton system at the solution, else
    "differences"), and the readable table of the end of the run.
    """
    return _zef1._sensitivity(template, _specs(params, False), dict(scales or {}),
                              [int(n) for n in (nodes or [])], _analysis(steady, transient),
                              solver, method, rtol, atol, max_step, no_mass_sweeps, large, jobs)
