"""A text is a data file only when a data-file keyword stands first on one of its lines."""

import pytest

import lattice_horn
from conftest import data_file


@pytest.mark.parametrize("text, holds", [
    ("x /\\premises <= x", True),  # the meet before a variable named premises
    ("x /\\end <= x", True),
    ("x <= x /\\name", False),
])
def test_a_keyword_after_a_meet_is_a_variable(text, holds):
    assert lattice_horn.decide(text).holds is holds


def test_a_keyword_first_on_its_line_makes_a_data_file():
    # Spaces before the keyword and a comment after it, as the dialogue's reader allows.
    text = data_file("Join bound", "a b c", ["a<c", "b<c"], "a+b<c")
    text = text.replace("\\name\r\n", "  \\name  { the name follows }\r\n")
    assert lattice_horn.decide(text).holds
