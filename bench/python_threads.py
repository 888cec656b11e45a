#!/usr/bin/python3
"""The Python package's figures, measured side by side in one run (medians
of the rounds, the two ways taking turns):

1. 8 decks solved in 8 Python threads against the same 8 one after the
   other (a transient of a generated 150-node network, each deck with a
   load of its own).
2. 1,000 steady cases of a generated 50-node template (the first load
   varied), made and solved in 8 Python threads, against zef1 sweep running
   one process per case on every core (and, for reference, zef1 sweep
   running its cases in 8 threads of one program, writing every case's
   files).

Usage: bench/python_threads.py BUILD_DIR [ROUNDS] [CASES]
"""

import os
import pathlib
import shutil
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
    one_after, in_threads, cpu_alone, cpu_threads = [], [], [], []
    for _ in range(rounds):
        cpu = time.process_time()
        t, alone = timed(lambda: [d.transient() for d in decks])
        one_after.append(t)
        cpu_alone.append(time.process_time() - cpu)
        cpu = time.process_time()
        t, together = timed(lambda: list(pool.map(lambda d: d.transient(), decks)))
        in_threads.append(t)
        cpu_threads.append(time.process_time() - cpu)
        for a, b in zip(alone, together):
            assert np.array_equal(a.temperatures, b.temperatures)
    steps = alone[0].iterations
    a, b = statistics.median(one_after), statistics.median(in_threads)
    print(f"8 transients of a 150-node network ({steps} steps each), medians of {rounds} rounds:")
    print(f"  one after the other {a:.3f} s, in 8 Python threads {b:.3f} s: {a / b:.1f}x")
    print(f"  processor time: {statistics.median(cpu_alone):.3f} s one after the other, "
          f"{statistics.median(cpu_threads):.3f} s in threads")


def study_against_sweep(pool, work):
    net = generated("--nodes", "50")
    template = work / "NET.TPL"
    template.write_text(net.replace("       2.5LOAD", "       {Q}LOAD", 1))
    values = [k / 100 for k in range(1, cases + 1)]
    (work / "cases.csv").write_text("Q\n" + "".join(f"{q:.2f}\n" for q in values))
    threads = "--processes" in subprocess.run([str(program), "sweep", "--help"], capture_output=True,
                                              text=True).stdout
    sweep = [str(program), "-q", "sweep", str(template), str(work / "cases.csv"), "--nodes", "1-5"]
    tpl = zef1.Template(template)

    def case(q):
        r = tpl.deck(Q=q).steady()
        return int(r.status), float(r.temperatures[-1].max())

    def study(options):
        out = tempfile.mkdtemp(dir=work)
        run = subprocess.run(sweep + options + ["-o", out, "--steady"], capture_output=True)
        assert run.returncode == 0, run.stderr
        shutil.rmtree(out)

    def in_python():
        assert all(status == 0 for status, _ in pool.map(case, values))

    ways = {"Python, 8 threads, no files": in_python}
    if threads:
        ways["zef1 sweep -j 8 (threads of one program, files of every case)"] = lambda: study(["-j", "8"])
    ways[f"zef1 sweep{' --processes' if threads else ''} (a process a case, {os.cpu_count()} at once)"] = (
        lambda: study(["--processes"] if threads else []))
    times = {name: [] for name in ways}
    for _ in range(max(3, rounds // 2)):
        for name, way in ways.items():
            times[name].append(timed(way)[0])
    print(f"{cases} steady cases of a 50-node template, medians of {len(times[name])} rounds:")
    slowest = statistics.median(times[name])
    for name in ways:
        t = statistics.median(times[name])
        print(f"  {name}: {t:.3f} s, {slowest / t:.1f}x")


def main():
    print(f"{processor()}, {os.cpu_count()} processors; load average {os.getloadavg()[0]:.2f}")
    with ThreadPoolExecutor(8) as pool, tempfile.TemporaryDirectory() as work:
        threads_against_one_after_the_other(pool)
        study_against_sweep(pool, pathlib.Path(work))
    print(f"load average after: {os.getloadavg()[0]:.2f}")


main()
