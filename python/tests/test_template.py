"""Templates: the placeholders, decks and texts from values, and their
errors."""

import numpy as np
import pytest

import zef1
from conftest import deck_path


def test_placeholders_and_the_deck_of_the_example_values():
    tpl = zef1.Template(deck_path("BOX.TPL"))
    assert sorted(tpl.names) == ["G", "Q"]
    deck = tpl.deck(Q=5.0, G=1.2)
    example = zef1.read_deck(deck_path("BOX.INP"))
    np.testing.assert_array_equal(deck.steady().temperatures, example.steady().temperatures)


@pytest.mark.parametrize(
    "values",
    [{"Q": 5, "G": 1.2}, {"Q": "5", "G": "1.2"}, {"Q": "5.", "G": 1.2}],
    ids=["numbers", "text", "mixed"],
)
def test_values_as_numbers_or_text(values):
    tpl = zef1.Template(deck_path("BOX.TPL"))
    text = tpl.text(values)
    assert text == tpl.text(**values)
    assert "{" not in text
    np.testing.assert_array_equal(
        zef1.Deck.from_text(text).steady().temperatures, tpl.deck(values).steady().temperatures
    )


@pytest.mark.parametrize(
    "values",
    [{"Q": 5.0}, {"Q": 5.0, "G": 1.2, "H": 1.0}, {"Q": "12345678901", "G": 1.2}, {"Q": "x", "G": 1.2}, {"Q": True, "G": 1.2}],
    ids=["missing", "unknown", "does not fit", "not a number", "bool"],
)
def test_bad_values_are_value_errors(values):
    tpl = zef1.Template(deck_path("BOX.TPL"))
    with pytest.raises(ValueError):
        tpl.deck(**values)


def test_a_placeholder_in_a_text_field_is_located():
    text = deck_path("BOX.TPL").read_text().replace("CARD DISSIPATION", "CARD {Q}", 1)
    with pytest.raises(zef1.DeckError) as caught:
        zef1.Template.from_text(text, "BAD.TPL")
    d = caught.value.diagnostics[0]
    assert d.file == "BAD.TPL" and d.line > 0 and 0 < d.first_column <= d.last_column
