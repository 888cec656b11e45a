"""Results as pandas DataFrames."""

import numpy as np
import pytest

import zef1
from conftest import deck_path

pandas = pytest.importorskip("pandas")


def test_a_transient_as_a_frame():
    r = zef1.read_deck(deck_path("BOX.INP")).transient()
    frame = r.to_dataframe()
    assert frame.index.name == "time" and frame.columns.name == "node"
    assert frame.index.tolist() == r.times.tolist()
    assert frame.columns.tolist() == r.nodes.tolist()
    np.testing.assert_array_equal(frame.to_numpy(), r.temperatures)
    assert frame.loc[r.times[1], 2] == r.temperatures[1, 1]


def test_deck_tables_as_frames():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    frame = pandas.DataFrame(deck.conductors)
    assert frame.columns.tolist() == ["index", "node_a", "node_b", "kind", "value"]
    assert frame.kind.tolist().count("radiation") == 2
