"""Decks: reading, the tables of nodes, conductors and heat loads, the
setters, copies, and the errors of a bad deck or a bad argument."""

import copy
import random
import shutil

import numpy as np
import pytest

import zef1
from conftest import chain_deck, conductor_index, deck_path


def test_tables_of_the_example_deck():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    nodes = deck.nodes
    assert nodes.dtype.names == ("number", "kind", "capacitance", "initial")
    assert nodes["number"].tolist() == [1, 2, 3, 4, 5]
    assert nodes["kind"].tolist() == ["diffusion"] * 3 + ["no mass", "boundary"]
    assert nodes["capacitance"].tolist() == [500.0, 300.0, 200.0, 0.0, 0.0]
    assert nodes["initial"].tolist() == [20.0, 20.0, 20.0, 20.0, -10.0]

    c = deck.conductors
    assert c.dtype.names == ("index", "node_a", "node_b", "kind", "value")
    assert c["index"].tolist() == list(range(1, 7))
    rows = sorted(zip(c["node_a"].tolist(), c["node_b"].tolist(), c["kind"].tolist(), c["value"].tolist()))
    expected = [
        (1, 2, "linear", 1.5), (1, 4, "linear", 2.0), (1, 5, "radiation", 0.05),
        (2, 3, "linear", 0.8), (3, 5, "radiation", 0.2), (4, 5, "linear", 1.2),
    ]
    assert [r[:3] for r in rows] == [e[:3] for e in expected]
    np.testing.assert_allclose([r[3] for r in rows], [e[3] for e in expected], rtol=1e-7)

    loads = deck.heat_loads
    assert loads.dtype.names == ("index", "node", "value")
    assert (loads["index"][0], loads["node"][0], loads["value"][0]) == (1, 2, 5.0)


def test_tables_are_read_only_copies():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    with pytest.raises(ValueError):
        deck.conductors["value"][0] = 9.0


def test_setters_give_the_deck_with_those_values_written():
    # The template's deck of Q = 12 and G = 2.4 is the example deck with the
    # card's load and the bracket's conductance changed.
    tpl = zef1.Template(deck_path("BOX.TPL"))
    written = tpl.deck(Q=12.0, G=2.4)
    deck = zef1.read_deck(deck_path("BOX.INP"))
    bracket = conductor_index(deck, 4, 5)
    deck.set_conductor(bracket, 2.4)
    deck.set_heat_load(1, 12.0)
    assert deck.conductors["value"][bracket - 1] == pytest.approx(2.4)
    for a, b in [(deck.steady(), written.steady()), (deck.transient(), written.transient())]:
        np.testing.assert_array_equal(a.temperatures, b.temperatures)
        np.testing.assert_array_equal(a.heat_flows, b.heat_flows)


def test_capacitance_setter_moves_the_transient_only():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    text = deck_path("BOX.INP").read_text()
    written = zef1.Deck.from_text(text.replace("    1      20.0     500.0", "    1      20.0    1000.0"))
    before = deck.transient()
    deck.set_capacitance(1, 1000.0)
    assert deck.nodes["capacitance"][0] == 1000.0
    after = deck.transient()
    np.testing.assert_array_equal(after.temperatures, written.transient().temperatures)
    assert not np.array_equal(after.temperatures, before.temperatures)


def test_a_copy_is_independent():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    first = deck.conductors["value"][0]
    for other in (deck.copy(), copy.copy(deck), copy.deepcopy(deck)):
        other.set_conductor(1, 9.0)
        assert deck.conductors["value"][0] == first
        assert other.conductors["value"][0] == 9.0


@pytest.mark.parametrize(
    "call",
    [
        lambda d: d.set_conductor(0, 1.0),
        lambda d: d.set_conductor(7, 1.0),
        lambda d: d.set_capacitance(6, 1.0),
        lambda d: d.set_capacitance(-1, 1.0),
        lambda d: d.set_heat_load(0, 1.0),
        lambda d: d.set_heat_load(99, 1.0),
        lambda d: d.steady(solver="fast"),
        lambda d: d.transient(method="rk4"),
        lambda d: d.transient(method="implicit", rtol=-1.0),
        lambda d: d.transient(method="implicit", atol=0.0),
        lambda d: d.transient(max_step=float("inf")),
        lambda d: d.transient(times=[float("nan")]),
        lambda d: d.steady(progress=5),
    ],
    ids=[
        "conductor 0", "conductor past the last", "unknown node", "negative node",
        "heat load 0", "heat load past the last", "solver", "method", "rtol", "atol",
        "max_step", "times", "progress",
    ],
)
def test_bad_arguments_are_value_errors(call):
    deck = zef1.read_deck(deck_path("BOX.INP"))
    with pytest.raises(ValueError):
        call(deck)


def test_a_rejected_deck_lists_what_the_command_line_lists(tmp_path, zef1_program):
    shutil.copy(deck_path("ERRORS.INP"), tmp_path)
    run = zef1_program(tmp_path, "steady", "ERRORS")
    printed = [l for l in run.stderr.splitlines() if ": error: " in l]
    with pytest.raises(zef1.DeckError) as caught:
        zef1.read_deck(tmp_path / "ERRORS.INP")
    d = caught.value.diagnostics
    assert len(d) == len(printed) > 1
    assert [f"ERRORS.INP:{x.line}: {x.severity}: {x.message}" for x in d] == printed
    assert all("ERRORS" in x.file for x in d)
    assert str(d[0]) in str(caught.value)


def test_the_large_limits():
    text = chain_deck(nodes=200)
    with pytest.raises(zef1.DeckError, match="TOO MANY NODES"):
        zef1.Deck.from_text(text, "BIG")
    deck = zef1.Deck.from_text(text, "BIG", large=True)
    assert len(deck.nodes) == 200
    assert deck.steady(solver="newton").status == zef1.Status.CONVERGED


@pytest.mark.parametrize("path", ["/nonexistent/NOPE.INP", "."])
def test_a_deck_that_cannot_be_read(path):
    with pytest.raises(zef1.DeckError):
        zef1.read_deck(path)


def test_damaged_decks_raise_or_solve():
    # Lines cut, doubled, dropped and bytes changed in the fixture decks:
    # every one gives a DeckError or a deck, and every deck a result.
    rng = random.Random(7)
    texts = [p.read_text(errors="replace") for p in sorted(deck_path("CASE1.INP").parent.glob("*.INP"))]
    outcomes = set()
    for k in range(300):
        lines = rng.choice(texts).splitlines()
        i = rng.randrange(len(lines))
        how = k % 4
        if how == 0:
            lines[i] = lines[i][: rng.randrange(len(lines[i]) + 1)]
        elif how == 1:
            lines.insert(i, lines[i])
        elif how == 2:
            del lines[i]
        elif lines[i]:
            j = rng.randrange(len(lines[i]))
            lines[i] = lines[i][:j] + rng.choice("9-.E+ \t\x00\xff") + lines[i][j + 1 :]
        try:
            deck = zef1.Deck.from_text("\n".join(lines) + "\n")
        except zef1.DeckError as e:
            assert str(e)
            outcomes.add("rejected")
            continue
        outcomes.add(deck.steady().status)
    assert "rejected" in outcomes and zef1.Status.CONVERGED in outcomes
