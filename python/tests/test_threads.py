"""Solves release the GIL: decks solved in threads run at once and give the
results they give one after the other."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import zef1
from conftest import chain_deck, deck_path


def study_decks():
    tpl = zef1.Template(deck_path("BOX.TPL"))
    return [tpl.deck(Q=5.0 + k, G=0.3 * (k + 1)) for k in range(8)]


def test_threads_give_the_results_of_one_after_the_other():
    alone = [(d.steady(), d.transient()) for d in study_decks()]
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(lambda d: (d.steady(), d.transient()), study_decks()))
    for a, b in zip(alone, together):
        for x, y in zip(a, b):
            np.testing.assert_array_equal(x.temperatures, y.temperatures)
            np.testing.assert_array_equal(x.heat_flows, y.heat_flows)
            assert x.iterations == y.iterations


def test_one_deck_solved_in_threads_at_once():
    deck = zef1.read_deck(deck_path("BOX.INP"))
    first = deck.transient()
    with ThreadPoolExecutor(4) as pool:
        for r in pool.map(lambda _: deck.transient(), range(8)):
            np.testing.assert_array_equal(r.temperatures, first.temperatures)


def test_solves_in_threads_overlap():
    # Each solve notes when its progress callback runs; solves that held the
    # GIL would run one after the other, each one's calls after the last one's.
    decks = [zef1.Deck.from_text(chain_deck(stop=2e6, output=1e5, step=0.5)) for _ in range(4)]
    calls = [[] for _ in decks]

    def solve(k):
        return decks[k].transient(progress=lambda v, f: calls[k].append(time.monotonic()))

    with ThreadPoolExecutor(len(decks)) as pool:
        results = list(pool.map(solve, range(len(decks))))
    assert all(r.status == zef1.Status.CONVERGED for r in results)
    assert all(len(c) > 2 for c in calls)
    assert max(c[0] for c in calls) < min(c[-1] for c in calls)


def test_a_solve_lets_the_main_thread_run():
    deck = zef1.Deck.from_text(chain_deck(stop=2e6, output=1e5, step=0.5))
    with ThreadPoolExecutor(1) as pool:
        start = last = time.monotonic()
        future = pool.submit(deck.transient)
        gap = 0.0
        while not future.done():
            now = time.monotonic()
            gap, last = max(gap, now - last), now
        took = time.monotonic() - start
    assert future.result().status == zef1.Status.CONVERGED
    assert took > 0.1
    assert gap < took / 3


def test_a_setter_waits_for_the_solve_of_its_deck():
    deck = zef1.Deck.from_text(chain_deck(stop=2e6, output=1e5, step=0.5))
    expected = deck.copy().transient()
    started = threading.Event()
    with ThreadPoolExecutor(1) as pool:
        future = pool.submit(deck.transient, progress=lambda v, f: started.set())
        started.wait()
        deck.set_conductor(1, 100.0)
        np.testing.assert_array_equal(future.result().temperatures, expected.temperatures)
    assert deck.conductors["value"][0] == 100.0
