"""The hottest node of the example electronics box against the conductance
of its bracket: twenty steady states solved in threads, plotted with
matplotlib into a PNG (no display needed).

    python3 python/examples/bracket_study.py examples/BOX.INP bracket.png
"""

import sys
from concurrent.futures import ThreadPoolExecutor

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

import zef1


def main(deck_path="examples/BOX.INP", png="bracket.png"):
    box = zef1.read_deck(deck_path)
    c = box.conductors
    bracket = c["index"][(c["node_a"] == 4) & (c["node_b"] == 5)][0]  # bracket to structure
    values = np.linspace(0.2, 4.0, 20)

    def hottest(g):
        deck = box.copy()  # each thread changes a deck of its own
        deck.set_conductor(bracket, g)
        result = deck.steady()
        if result.status != zef1.Status.CONVERGED:
            raise RuntimeError(f"G = {g}: {result.status.name} {result.message}")
        final = result.temperatures[-1]
        k = final.argmax()
        return result.nodes[k], final[k]

    with ThreadPoolExecutor() as pool:  # the solves release the GIL
        found = list(pool.map(hottest, values))

    fig, ax = plt.subplots(figsize=(6, 4))
    ax.plot(values, [t for _, t in found], "o-")
    for g, (node, t) in zip(values[::5], found[::5]):
        ax.annotate(f"node {node}", (g, t), textcoords="offset points", xytext=(4, 6), fontsize=8)
    ax.set_xlabel("bracket conductance G (W/°C)")
    ax.set_ylabel("hottest node temperature (°C)")
    ax.set_title("Electronics box: steady state against the bracket")
    ax.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(png, dpi=100)
    for g, (node, t) in zip(values, found):
        print(f"G = {g:5.2f}  hottest node {node}  {t:8.3f}")
    print(f"wrote {png}")


if __name__ == "__main__":
    main(*sys.argv[1:])
