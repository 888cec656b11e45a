"""Shared helpers of the package's tests: the fixture decks, the zef1 program
of the same build (to compare files with the command line's), and generated
chain networks."""

import os
import pathlib
import subprocess

import pytest

# Listings carry the run's date and time: one fixed instant for the engine
# here and the zef1 runs it is compared with.
os.environ["SOURCE_DATE_EPOCH"] = "615546330"

SOURCE = pathlib.Path(os.environ.get("ZEF_SOURCE_DIR") or pathlib.Path(__file__).resolve().parents[2])
FIXTURES = SOURCE / "tests" / "fixtures"
EXAMPLES = SOURCE / "examples"


def deck_path(name):
    """A fixture or example deck by file name."""
    path = FIXTURES / name
    return path if path.exists() else EXAMPLES / name


def conductor_index(deck, a, b):
    """The index of the conductor joining nodes a and b."""
    c = deck.conductors
    return int(c["index"][(c["node_a"] == a) & (c["node_b"] == b)][0])


@pytest.fixture
def zef1_program():
    """Runs the build's zef1 with -q in a folder; returns its exit status."""
    program = os.environ.get("ZEF1_PROGRAM")
    if not program:
        pytest.skip("ZEF1_PROGRAM (the build's zef1) is not set")

    def run(folder, *args):
        return subprocess.run([program, "-q", *args], cwd=folder, capture_output=True, text=True)

    return run


def chain_deck(nodes=20, stop=3600.0, output=600.0, step=0.0, load=2.5, iterations=200):
    """A chain of nodes joined by linear conductors to a boundary node at
    -20, the first of them with a heat load: a deck the reader takes with
    any number of nodes (the large limits above 150)."""
    lines = ["GENERATED CHAIN NETWORK", "2222222222"]
    lines.append(f"{0.0:10.3E}{stop:10.3E}{output:10.3E}   5.67E-8   -273.15      0.01     0.001       0.0")
    lines.append(f"{0.0:10.3E}       0.0{step:10.3E}{1:5d}{0:5d}{0:5d}{0:5d}{0:5d}{0:5d}{iterations:5d}")
    lines.append("2222222222")
    for i in range(1, nodes):
        lines.append(f"{i:5d}{20.0:10.3f}{50.0:10.3f}NODE")
    lines.append(f"{-nodes:5d}{-20.0:10.3f}{0.0:10.3f}SINK")
    lines += ["2222222222", "2222222222", "2222222222"]  # nodes end, no heaters, no radiation
    pairs = [(i, i + 1, 0.5 + 0.01 * i) for i in range(1, nodes)]
    for k in range(0, len(pairs), 4):
        lines.append("".join(f"{a:5d}{b:5d}{g:10.3E}" for a, b, g in pairs[k : k + 4]))
    lines += ["2222222222"] * 5  # linear end; flow, variable, arrays, times
    lines.append(f"{1:5d}       1.0{load:10.3f}LOAD")
    lines += ["2222222222", "2222222222"]  # heating, powers
    return "\n".join(lines) + "\n"
