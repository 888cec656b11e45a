"""Solves: results against the command line's files and exit statuses, the
result files read back, progress, cancelling and Ctrl-C."""

import json
import random
import shutil
import signal
import subprocess
import sys
import threading

import numpy as np
import pytest

import zef1
from conftest import chain_deck, deck_path

# Decks and the command line's exit status for each analysis (None: not run).
CASES = [
    ("BOX", 0, 0),
    ("EVERY", 0, 0),
    ("TRARITH", 0, 0),
    ("TRHTR", 0, 0),
    ("SSLIN", 0, None),
    ("SSLOUV", 0, None),
    ("PCBFULL", 0, None),
    ("SSHTR", 6, None),
    ("CASE1", 5, None),
    ("TRLOOP", None, 5),
]


@pytest.mark.parametrize(
    "root, analysis, status",
    [(r, a, s) for r, st, tr in CASES for a, s in (("steady", st), ("transient", tr)) if s is not None],
)
def test_files_and_status_as_the_command_line_gives_them(tmp_path, zef1_program, root, analysis, status):
    cli, mine = tmp_path / "cli", tmp_path / "engine"
    cli.mkdir()
    mine.mkdir()
    shutil.copy(deck_path(f"{root}.INP"), cli)
    assert zef1_program(cli, analysis, root).returncode == status
    deck = zef1.read_deck(deck_path(f"{root}.INP"))
    result = deck.steady() if analysis == "steady" else deck.transient()
    assert int(result.status) == status
    result.write(mine)
    for ext in ("OUT", "FIN", "PLT"):
        written = cli / f"{root}.{ext}"
        assert written.exists() == (mine / written.name).exists(), ext
        if written.exists():
            assert (mine / written.name).read_bytes() == written.read_bytes(), ext


def test_arrays_of_a_steady_state():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    r = deck.steady()
    assert r.status == zef1.Status.CONVERGED and r.status == 0
    assert r.nodes.tolist() == [1, 2, 3, 4, 5]
    assert r.times.shape == (1,)
    assert r.temperatures.shape == (1, 5)
    assert r.temperatures[0, 4] == -10.0
    assert r.heat_flows.shape == (len(deck.conductors),)
    assert r.balance.shape == (5,)
    assert r.iterations > 0
    # The network holds its heat: what the loads put in, the boundary takes.
    assert abs(r.balance[:4]).max() < 0.05
    with pytest.raises(ValueError):
        r.temperatures[0, 0] = 0.0


@pytest.mark.parametrize("solver", ["classic", "newton"])
def test_the_steady_solvers_agree(solver):
    r = zef1.read_deck(deck_path("BOX.INP")).steady(solver=solver)
    assert r.status == zef1.Status.CONVERGED
    np.testing.assert_allclose(r.temperatures[0], [2.556, 10.692, 5.592, -2.152, -10.0], atol=0.02)


@pytest.mark.parametrize("method", ["explicit", "implicit"])
def test_transient_output_times(method):
    deck = zef1.read_deck(deck_path("BOX.INP"))
    plain = deck.transient(method=method)
    extra = deck.transient(method=method, times=[100.0, 2500.0])
    assert plain.temperatures.shape == (len(plain.times), 5)
    assert plain.times[0] == 0.0 and extra.times[-1] == plain.times[-1] > 2500.0
    assert set(extra.times.tolist()) == set(plain.times.tolist()) | {100.0, 2500.0}
    assert np.all(np.diff(extra.times) > 0)


def test_implicit_options_tighten_the_result():
    deck = zef1.Deck.from_text(chain_deck())
    loose = deck.transient(method="implicit", rtol=1e-2, atol=1e-2)
    tight = deck.transient(method="implicit", rtol=1e-8, atol=1e-8, max_step=10.0)
    explicit = deck.transient()
    assert tight.iterations > loose.iterations
    err = lambda r: abs(r.temperatures[-1] - explicit.temperatures[-1]).max()
    assert err(tight) < 0.1


def test_result_files_read_back(tmp_path):
    deck = zef1.read_deck(deck_path("BOX.INP"))
    r = deck.transient()
    r.write(tmp_path)
    fin = zef1.read_fin(tmp_path / "BOX.FIN")
    np.testing.assert_array_equal(fin.nodes, r.nodes)
    np.testing.assert_allclose(fin.temperatures[-1], r.temperatures[-1], atol=0.0006)
    plot = zef1.read_plot(tmp_path / "BOX.PLT")
    assert plot.temperatures.shape == (len(plot.times), len(plot.nodes))
    np.testing.assert_allclose(plot.temperatures[-1], r.temperatures[-1][np.isin(r.nodes, plot.nodes)], atol=0.06)
    for read, bad in [(zef1.read_plot, "LRBAD1.PLT"), (zef1.read_plot, "LRCUTN.PLT"), (zef1.read_fin, "CMPBAD.FIN")]:
        with pytest.raises(RuntimeError, match="cannot be opened"):
            read(tmp_path / "NONE")
        with pytest.raises(RuntimeError, match=rf"{bad}:\d+: "):
            read(deck_path(bad))


def test_write_into_a_missing_folder_fails_cleanly(tmp_path):
    r = zef1.read_deck(deck_path("BOX.INP")).steady()
    with pytest.raises(RuntimeError):
        r.write(tmp_path / "missing")
    assert not (tmp_path / "missing").exists()


def test_a_result_read_from_a_file_cannot_be_written(tmp_path):
    r = zef1.read_deck(deck_path("BOX.INP")).steady()
    r.write(tmp_path)
    with pytest.raises(RuntimeError):
        zef1.read_fin(tmp_path / "BOX.FIN").write(tmp_path / "again")


def test_progress_is_called_and_can_cancel():
    deck = zef1.Deck.from_text(chain_deck(stop=1e6, output=1e5, step=0.5))
    seen = []
    r = deck.transient(progress=lambda value, fraction: seen.append(fraction))
    assert r.status == zef1.Status.CONVERGED and seen and max(seen) <= 1.0
    r = deck.transient(progress=lambda value, fraction: fraction < 0.1)
    assert r.status == zef1.Status.CANCELLED


def test_an_exception_in_progress_stops_the_solve():
    deck = zef1.Deck.from_text(chain_deck(stop=1e6, output=1e5, step=0.5))

    def fail(value, fraction):
        raise ZeroDivisionError("from the callback")

    with pytest.raises(ZeroDivisionError, match="from the callback"):
        deck.transient(progress=fail)


def test_newton_calls_progress_and_stops_on_false_or_an_exception():
    deck = zef1.read_deck(deck_path("SSLIN.INP"))
    seen = []
    r = deck.steady(solver="newton", progress=lambda value, fraction: seen.append((value, fraction)))
    assert r.status == zef1.Status.CONVERGED and seen and all(0.0 <= f <= 1.0 for _, f in seen)
    assert deck.steady(solver="newton", progress=lambda v, f: False).status == zef1.Status.CANCELLED

    def fail(value, fraction):
        raise ZeroDivisionError("from the callback")

    with pytest.raises(ZeroDivisionError, match="from the callback"):
        deck.steady(solver="newton", progress=fail)
    assert deck.steady(solver="newton").status == zef1.Status.CONVERGED


CHILD = """
import json, sys, zef1
deck = zef1.read_deck(sys.argv[2])
print("solving", flush=True)
try:
    deck.transient(**json.loads(sys.argv[1]))
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


# The implicit solver answers between output times: this deck has them
# often enough for a person at the keyboard.
@pytest.mark.parametrize(
    "output, options", [(1e5, {}), (100.0, {"method": "implicit", "max_step": 0.01})], ids=["explicit", "implicit"]
)
def test_ctrl_c_stops_a_long_solve(tmp_path, output, options):
    deck = tmp_path / "LONG.INP"
    deck.write_text(chain_deck(nodes=100, stop=1e6, output=output, step=0.05))
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, json.dumps(options), str(deck)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
    )
    assert child.stdout.readline() == "solving\n"
    threading.Event().wait(0.3)
    child.send_signal(signal.SIGINT)
    try:
        out, err = child.communicate(timeout=20)
    finally:
        child.kill()
    assert out == "interrupted\n", err
    assert child.returncode == 0


def test_damaged_result_files_raise_or_read(tmp_path):
    rng = random.Random(11)
    for source, read in [("LR30.PLT", zef1.read_plot), ("TRHTR.PLT", zef1.read_plot), ("CMPA.FIN", zef1.read_fin)]:
        data = deck_path(source).read_bytes()
        for k in range(100):
            damaged = bytearray(data)
            for _ in range(1 + k % 4):
                i = rng.randrange(len(damaged))
                damaged[i : i + rng.randrange(1, 12)] = bytes(rng.choice(b"0123456789-.E+ \n\x00\xff") for _ in range(rng.randrange(0, 8)))
            path = tmp_path / source
            path.write_bytes(bytes(damaged))
            try:
                r = read(path)
            except RuntimeError as e:
                assert source in str(e)
                continue
            assert r.temperatures.shape == (len(r.times), len(r.nodes))
