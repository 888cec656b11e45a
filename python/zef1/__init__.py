"""zef1 for Python: thermal network decks read, changed and solved in process.

    import zef1
    deck = zef1.read_deck("BOX.INP")
    deck.set_conductor(4, 2.4)
    result = deck.steady()
    result.temperatures[-1]      # the temperature of each node, in deck order

Decks, templates, solves and results come from the compiled engine
(zef1._zef1); the solves release the GIL, so decks solved in threads run in
parallel.  Modules added to the package re-export their names here.
"""

from . import _zef1
from ._zef1 import (
    Deck,
    DeckError,
    Diagnostic,
    Result,
    Status,
    Template,
    read_deck,
    read_fin,
    read_plot,
)

__all__ = [
    "Deck",
    "DeckError",
    "Diagnostic",
    "Result",
    "Status",
    "Template",
    "read_deck",
    "read_fin",
    "read_plot",
]
# Model correlation, where the build has it (Ceres Solver).
if hasattr(_zef1, "_fit"):
    from ._fit import fit, sensitivity

    __all__ += ["fit", "sensitivity"]
