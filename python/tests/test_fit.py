"""zef1.fit and zef1.sensitivity: the same figures as zef1 fit, from a file
or from columns, the warnings, and the faults."""

import json
import shutil

import numpy as np
import pytest

import zef1
from conftest import EXAMPLES

pytestmark = pytest.mark.skipif(not hasattr(zef1, "fit"), reason="built without Ceres Solver")

PARAMS = {"GA": (1, 0.01, 100), "GB": (1, 0.01, 100), "Q": (10, 0, 100), "EPS": (1, 0.05, 1.5)}
SCALES = {"EPS": "conductor:1-63"}


@pytest.fixture
def example(tmp_path):
    for name in ("INSTR.TPL", "instr_measured.csv"):
        shutil.copy(EXAMPLES / name, tmp_path / name)
    return tmp_path


def test_fit_gives_the_figures_of_its_report_files(example):
    r = zef1.fit(example / "INSTR.TPL", example / "instr_measured.csv", PARAMS, scales=SCALES,
                 steady=True, output=example / "out")
    assert r["status"] == "converged"
    saved = json.loads((example / "out" / "fit.json").read_text())
    for p in saved["parameters"]:
        assert r["values"][p["name"]] == p["value"]
        assert r["errors"][p["name"]] == p["std_error"]
    assert r["correlation"].shape == (4, 4)
    np.testing.assert_allclose(np.diag(r["correlation"]), 1.0)
    np.testing.assert_allclose(r["residuals_after"], r["model_after"] - r["measured"])
    assert r["rms_after"] < r["rms_before"]
    assert r["derivatives"] == saved["derivatives"] == "the Newton system at each solve"
    assert (example / "out" / "fitted.INP").exists()


def test_columns_fit_as_the_file_does(example):
    pd = pytest.importorskip("pandas")
    from_file = zef1.fit(example / "INSTR.TPL", example / "instr_measured.csv", PARAMS,
                         scales=SCALES)
    frame = pd.read_csv(example / "instr_measured.csv")
    from_frame = zef1.fit(example / "INSTR.TPL", frame, PARAMS, scales=SCALES)
    assert from_frame["values"] == pytest.approx(from_file["values"], rel=1e-6)


def test_values_the_sensors_cannot_tell_apart_warn(example):
    # One sensor for four values.
    with pytest.warns(RuntimeWarning, match="cannot tell GA, GB, Q and EPS apart"):
        r = zef1.fit(example / "INSTR.TPL", {"node": [139], "temperature": [-38.4]},
                     {"GA": 1, "GB": 1, "Q": 20, "EPS": 0.9}, scales=SCALES)
    assert r["singular"]
    assert len(set(r["warnings"])) == len(r["warnings"])


def test_faults(example):
    with pytest.raises(ValueError, match="measured:3: node 999 is not in the deck"):
        zef1.fit(example / "INSTR.TPL", {"node": [1, 999], "temperature": [1, 2]},
                 {"GA": 1, "GB": 1, "Q": 10, "EPS": 1}, scales=SCALES)
    with pytest.raises(ValueError, match="placeholder {Q} has no --param"):
        zef1.fit(example / "INSTR.TPL", example / "instr_measured.csv", {"GA": 1, "GB": 1})
    with pytest.raises(ValueError, match="steady=True or transient=True"):
        zef1.fit(example / "INSTR.TPL", example / "instr_measured.csv", PARAMS, steady=True,
                 transient=True)


def test_sensitivity_per_ten_percent(example):
    s = zef1.sensitivity(example / "INSTR.TPL", {"GA": 1.2, "GB": 0.8, "Q": 20, "EPS": 0.9},
                         scales=SCALES, nodes=[35, 139])
    assert s["dT"].shape == (1, 2, 4)
    assert s["derivatives"] == "newton"
    np.testing.assert_allclose(s["per_10_percent"][0], s["dT"][0] * 0.1 * np.array([1.2, 0.8, 20, 0.9]))
    # The load heats its own node most.
    assert s["dT"][0, 0, 2] > s["dT"][0, 1, 2] > 0
