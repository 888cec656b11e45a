"""The worked example of the README runs headless and plots what the
command line's study finds."""

import subprocess
import sys

import pytest

from conftest import SOURCE, deck_path

pytest.importorskip("matplotlib")


def test_the_bracket_study(tmp_path):
    png = tmp_path / "bracket.png"
    run = subprocess.run(
        [sys.executable, str(SOURCE / "python" / "examples" / "bracket_study.py"), str(deck_path("BOX.INP")), str(png)],
        capture_output=True, text=True, timeout=120,
    )
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert len(lines) == 21
    # The values zef1 sweep gives for G = 0.6 and 1.2 (README, Parameter studies).
    assert "G =  0.60  hottest node 2    11.537" in lines
    assert "G =  1.20  hottest node 2    10.692" in lines
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
