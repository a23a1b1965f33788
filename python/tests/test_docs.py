"""The session of docs/python.md, run as written: every output it shows is the module's."""

import doctest
import pathlib
import re

import pytest

DOCS = pathlib.Path(__file__).parents[2] / "docs" / "python.md"


def sage_installed():
    try:
        import sage.all  # noqa: F401
    except ImportError:
        return False
    return True


def test_the_session_of_the_docs_gives_what_they_show(monkeypatch):
    text = DOCS.read_text()
    blocks = [(text.count("\n", 0, found.start(1)), found.group(1))
              for found in re.finditer(r"```python\n(.*?)```", text, re.S)]
    assert len(blocks) >= 6
    # The session reads examples/ from the checkout's top, as it is written.
    monkeypatch.chdir(DOCS.parents[1])
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    session = {}  # one session: what a block defines, the next uses
    for line, block in blocks:
        if "to_sage" in block and not sage_installed():
            continue
        test = doctest.DocTestParser().get_doctest(block, session, DOCS.name, str(DOCS), line)
        runner.run(test, out=lambda report: pytest.fail(report, pytrace=False), clear_globs=False)
        session.update(test.globs)  # the test ran on a copy
    assert runner.summarize(verbose=False).attempted >= 25
