"""What every test of the module shares: the examples' folder and the program beside the build."""

import os
import pathlib

import pytest

EXAMPLES = pathlib.Path(
    os.environ.get("LATTICE_HORN_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples")
)


def expected_verdict(path):
    """The verdict an example notes above its \\name line: True for "holds"."""
    for line in path.read_text(errors="replace").splitlines():
        if line.startswith("Expected verdict:"):
            return line.split(":", 1)[1].strip() == "holds"
    raise AssertionError("%s notes no expected verdict" % path)


@pytest.fixture(scope="session")
def examples():
    """The examples that are data files, each with its verdict noted above \\name."""
    found = [p for p in sorted(EXAMPLES.glob("*.txt")) if b"\\name" in p.read_bytes()]
    assert found, "no data-file examples in %s" % EXAMPLES
    return found


@pytest.fixture(scope="session")
def sentence_file_examples():
    """The examples that are sentence files: one sentence of the language a line."""
    return [p for p in sorted(EXAMPLES.glob("*.txt")) if b"\\name" not in p.read_bytes()]


def data_file(name, variables, premises, conclusion):
    """A data file's text with CR LF line ends."""
    lines = ["\\name", name, "\\variables", variables, "\\premises", *premises]
    lines += ["\\conclusion", conclusion, "\\end"]
    return "\r\n".join(lines) + "\r\n"
