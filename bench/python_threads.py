#!/usr/bin/python3
"""The Python package's figures, measured side by side in one run (medians
of the rounds, the two ways taking turns):

1. 8 decks solved in 8 Python threads against the same 8 one after the
   other (a transient of a generated 150-node network, each deck with a
   load of its own).
2. 1,000 steady cases of a generated 50-node template (the first load
   varied), made and solved in 8 Python threads, against zef1 sweep running
   one process per case on every core.

Usage: bench/python_threads.py BUILD_DIR [ROUNDS] [CASES]
"""

import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
cases = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
sys.path.insert(0, str(build / "python"))
import numpy as np  # noqa: E402

import zef1  # noqa: E402

program = build / "src" / "zef1"
deckgen = build / "bench" / "deckgen"


def processor():
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown processor"


def timed(f):
    start = time.perf_counter()
    value = f()
    return time.perf_counter() - start, value


def generated(*args):
    return subprocess.run([str(deckgen), *args], check=True, capture_output=True, text=True).stdout


def threads_against_one_after_the_other(pool):
    text = generated("banded", "60000", "15000", "0", "0")
    base = zef1.Deck.from_text(text, "NET")
    decks = []
    for k in range(8):
        d = base.copy()
        d.set_heat_load(1, 1.0 + k)
        decks.append(d)
    one_after, in_threads = [], []
    for _ in range(rounds):
        t, alone = timed(lambda: [d.transient() for d in decks])
        one_after.append(t)
        t, together = timed(lambda: list(pool.map(lambda d: d.transient(), decks)))
        in_threads.append(t)
        for a, b in zip(alone, together):
            assert np.array_equal(a.temperatures, b.temperatures)
    steps = alone[0].iterations
    a, b = statistics.median(one_after), statistics.median(in_threads)
    print(f"8 transients of a 150-node network ({steps} steps each), medians of {rounds} rounds:")
    print(f"  one after the other {a:.3f} s, in 8 Python threads {b:.3f} s: {a / b:.1f}x")


def study_against_sweep(pool, work):
    net = generated("--nodes", "50")
    template = work / "NET.TPL"
    template.write_text(net.replace("       2.5LOAD", "       {Q}LOAD", 1))
    values = [k / 100 for k in range(1, cases + 1)]
    (work / "cases.csv").write_text("Q\n" + "".join(f"{q:.2f}\n" for q in values))
    processes = "--processes" in subprocess.run([str(program), "sweep", "--help"], capture_output=True,
                                                 text=True).stdout
    sweep = [str(program), "-q", "sweep", str(template), str(work / "cases.csv"), "--nodes", "1-5"]
    sweep += ["--processes"] if processes else []
    tpl = zef1.Template(template)

    def case(q):
        r = tpl.deck(Q=q).steady()
        return int(r.status), float(r.temperatures[-1].max())

    python_times, sweep_times = [], []
    for k in range(max(3, rounds // 2)):
        t, found = timed(lambda: list(pool.map(case, values)))
        python_times.append(t)
        assert all(status == 0 for status, _ in found)
        out = work / f"study{k}"
        t, run = timed(lambda: subprocess.run(sweep + ["-o", str(out), "--steady"], capture_output=True))
        assert run.returncode == 0, run.stderr
        sweep_times.append(t)
    a, b = statistics.median(sweep_times), statistics.median(python_times)
    print(f"{cases} steady cases of a 50-node template, medians of {len(python_times)} rounds:")
    print(f"  zef1 sweep{' --processes' if processes else ''} (one process a case, {os.cpu_count()} at once) "
          f"{a:.3f} s, Python with 8 threads {b:.3f} s: {a / b:.1f}x")


def main():
    print(f"{processor()}, {os.cpu_count()} processors; load average {os.getloadavg()[0]:.2f}")
    with ThreadPoolExecutor(8) as pool, tempfile.TemporaryDirectory() as work:
        threads_against_one_after_the_other(pool)
        study_against_sweep(pool, pathlib.Path(work))
    print(f"load average after: {os.getloadavg()[0]:.2f}")


main()
