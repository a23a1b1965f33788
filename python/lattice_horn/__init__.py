"""Decides whether a lattice Horn sentence holds in all lattices, with the evidence of the verdict.

    >>> import lattice_horn
    >>> r = lattice_horn.decide(premises=["a<c", "b<c"], conclusion="a+b<c")
    >>> r.holds, len(r.derivation)

decide() takes one sentence; decide_many() many, in threads; read() the sentences of a file;
verify() checks evidence with the program's independent checker. A countermodel is a finite
lattice (to_networkx(), to_sage(), a Hasse diagram in a notebook); a derivation is a list of steps
(to_latex()). See docs/python.md.
"""

import operator as _operator
import os as _os

from . import _core
from ._evidence import Countermodel, Derivation, Result, Step
from ._sentences import Sentence, SentenceError
from ._sentences import as_bytes as _as_bytes
from ._sentences import as_text as _as_text
from ._sentences import language_text as _language_text

__all__ = [
    "Countermodel",
    "Derivation",
    "Result",
    "Sentence",
    "SentenceError",
    "Step",
    "decide",
    "decide_many",
    "read",
    "verify",
    "verify_fault",
]

__version__ = _core.version  # the program's own


class _Input:
    """What the engine is given for one sentence."""

    __slots__ = ("data", "file", "line_offset", "sentence", "reading", "parts")

    def __init__(self, data, file, line_offset, sentence, reading, parts=None):
        self.data = data  # bytes of a data file's text, or of a sentence of the language
        self.file = file  # the evidence's "file" field, as bytes
        self.line_offset = line_offset  # added to every line of data
        self.sentence = sentence  # as the user gave it
        # "text": a str, a data file's text or one sentence read whole, as the command line reads
        # it; "file": a Sentence, as its file reads it; "parts": made from premises and conclusion
        self.reading = reading
        self.parts = parts  # for premises=: where each premise and the conclusion start


def _first_line(sentence):
    """Where a Sentence starts in its file, checked: what the engine's line numbers add to."""
    refusal = "a Sentence's line is a whole number from 1 to 2**30, not %r" % (sentence.line,)
    line = _whole_number(sentence.line, refusal)
    if not 1 <= line <= _MAX_LINE:
        raise ValueError(refusal)
    return line


def _file_name(sentence):
    """A Sentence's file as the evidence names it, in the bytes of the file's own name."""
    file = sentence.file
    if file is None or file == "":
        return b"<string>"
    try:
        file = _os.fspath(file)
    except TypeError:
        raise TypeError("a Sentence's file is a str, bytes or a path, or None, not %s"
                        % type(file).__name__) from None
    return file if isinstance(file, bytes) else _os.fsencode(file)


def _input(sentence, premises, conclusion, name):
    if sentence is not None:
        if premises is not None or conclusion is not None:
            raise TypeError("give either a sentence or premises and a conclusion, not both")
        if isinstance(sentence, Sentence):
            return _Input(_as_bytes(sentence), _file_name(sentence), _first_line(sentence) - 1,
                          sentence, "file")
        return _Input(_as_bytes(sentence), b"<string>", 0, sentence, "text")
    if conclusion is None:
        raise TypeError("decide() needs a sentence, or a conclusion (and premises)")
    if name is not None:
        name = _as_text(_as_bytes(name))
    text, parts = _language_text(premises or [], conclusion, name)
    # Each part is one relation, so that joined they make the sentence given, and no other.
    for _, what, part in parts:
        fault = _core.part_fault(_as_bytes(part))
        if fault is not None:
            message, column, hint = fault
            raise SentenceError("%s, column %d: %s" % (what, column, message), None, column, hint,
                                part)
    # And joined, they read as the sentence of this name and these premises: a part that a
    # reading of its own takes for something else (a quantifier, a name) is refused too.
    shape = _core.sentence_shape(_as_bytes(text))
    given = ("" if name is None else name.strip(" \t"), len(premises or []))
    if shape is not None and tuple(shape) != given:
        raise SentenceError(
            "joined, the name and the parts read as another sentence: named %r with %d "
            "premise(s), where %r with %d were given" % (tuple(shape) + given), None, None, "",
            text)
    return _Input(_as_bytes(text), b"<string>", 0, text, "parts", parts)


def _sentence_error(given, outcome):
    _, message, line, hint, text, column = outcome
    if given.parts is not None and column is not None:
        # The text was made from premises and a conclusion: say which one, and where in it.
        for start, what, part in reversed(given.parts):
            if column - 1 >= start:
                # A fault after a part's end (a missing operand) is placed just after it.
                column = min(column - start, len(part) + 1)
                message = "%s, column %d: %s" % (what, column, message)
                text, line = part, None
                break
    file = given.sentence.file if isinstance(given.sentence, Sentence) else None
    return SentenceError(message, line, column, hint, text, file)


def _result(given, outcome):
    kind = outcome[0]
    if kind == "holds" or kind == "does not hold":
        return Result(kind == "holds", outcome[1], outcome[2], outcome[4], outcome[3],
                      given.sentence)
    if kind == "sentence":
        return _sentence_error(given, outcome)
    if kind == "memory":
        return MemoryError(outcome[1])
    return RuntimeError("lattice_horn: an internal fault: " + outcome[1])


def _whole_number(value, refusal):
    """Any integer (Sage's Integer, numpy's too) as an int; ValueError with refusal otherwise.

    A bool is refused: True for a number is a slip.
    """
    if isinstance(value, bool):
        raise ValueError(refusal)
    try:
        return _operator.index(value)
    except TypeError:
        raise ValueError(refusal) from None


_MAX_SEARCH_LIMIT = 2**62
_MAX_JOBS = 1024  # threads at most, however many are asked for
_MAX_LINE = 2**30  # a Sentence's line at most, so that every line the engine counts is an int


def _search_limit(search_limit):
    """The conflicts the solver may spend on a countermodel: the engine's default for None."""
    if search_limit is None:
        return _core.default_search_limit
    refusal = "search_limit is a whole number from 0 (no search) to 2**62, or None"
    limit = _whole_number(search_limit, refusal)
    if not 0 <= limit <= _MAX_SEARCH_LIMIT:
        raise ValueError(refusal)
    return limit


def _jobs(jobs):
    if jobs is None:
        return _core.hardware_threads
    refusal = "jobs is a whole number from 1, or None"
    count = _whole_number(jobs, refusal)
    if count < 1:
        raise ValueError(refusal)
    return min(count, _MAX_JOBS)


def decide(sentence=None, *, premises=None, conclusion=None, name=None, evidence=True,
           search_limit=None):
    """Decides one sentence; a Result, or SentenceError when it cannot be read as written.

    sentence: a sentence of the language ("x <= z => (x+y)*z <= x + y*z", with an optional
    "Name: " in front), read whole as `lattice-horn check -e` reads one; a data file's text (from
    its \\name line to \\end); or a Sentence of read(), read as its file reads it. premises,
    conclusion: the sentence as its premises and its conclusion, each exactly one relation of the
    language ("a <= c"); name is then the sentence's name. evidence=False decides without
    making the evidence, which is quicker. search_limit: the conflicts the SAT solver may spend
    looking for a smallest countermodel (0: the construction alone; None: the engine's default).
    """
    limit = _search_limit(search_limit)
    given = _input(sentence, premises, conclusion, name)
    outcome = _core.decide(given.data, given.file, given.line_offset, given.reading,
                           bool(evidence), limit)
    result = _result(given, outcome)
    if isinstance(result, Exception):
        raise result
    return result


def decide_many(sentences, jobs=None, *, evidence=True, search_limit=None, errors="raise"):
    """Decides every sentence, jobs at a time in threads of their own; the results in order.

    jobs: the number of threads, by default as many as the machine runs at once. errors="raise"
    raises the first sentence's error in order once all are decided; errors="return" puts each
    error (a SentenceError) into the list in place of its result.
    """
    limit = _search_limit(search_limit)
    if errors not in ("raise", "return"):
        raise ValueError('errors is "raise" or "return"')
    jobs = _jobs(jobs)
    given = {}  # by index: the _Input, or the SentenceError its reading gave; none when the
    # engine took the sentence directly (a str or a Sentence)

    def prepare(index, sentence):
        try:
            if isinstance(sentence, dict):
                made = _input(None, sentence.get("premises"), sentence.get("conclusion"),
                              sentence.get("name"))
            else:
                made = _input(sentence, None, None, None)
        except SentenceError as error:
            given[index] = error
            return None
        given[index] = made
        return (made.data, made.file, made.line_offset, made.reading)

    def finish(index, sentence, outcome):
        made = given.get(index)
        if made is None:
            made = _Input(None, None, 0, sentence, None)
        return made if isinstance(made, SentenceError) else _result(made, outcome)

    results = _core.decide_many(list(sentences), Sentence, prepare, finish, bool(evidence), limit,
                                jobs)
    if errors == "raise":
        for result in results:
            if isinstance(result, Exception):
                raise result
    return results


def read(path):
    """The sentences of a data file or a sentence file, each a Sentence (a str with .file, .line
    and .kind, "data" or "language"). A sentence file has one sentence a line; a line ending in
    "\\" goes on in the next, and "#" or "%" starts a comment."""
    # A path only: open() would take a number for a file descriptor, and close it when done.
    name = _os.fspath(path)
    with open(name, "rb") as file:
        data = file.read()
    if isinstance(name, bytes):
        name = _os.fsdecode(name)
    records = _core.read_records(data)
    if records and records[0][0] is None:
        hint = records[0][1]
        raise SentenceError(
            "no sentence: a data file starts each sentence with a \\name line", None, None, hint,
            "", name,
        )
    return [Sentence(_as_text(text), name, line, kind) for text, line, kind in records]


def _coq_certificate(result):
    """The Coq certificate of a Result's evidence: what Result.to_coq() gives."""
    given = _input(result.sentence, None, None, None)
    certificate = _core.coq_certificate(given.data, given.line_offset, given.reading,
                                        result._document)
    if isinstance(certificate, tuple):
        raise _result(given, certificate)
    return certificate


def verify(sentence, evidence):
    """True when the evidence (a Result, a dict or a JSON text) proves the verdict on sentence.

    The check is the program's own independent checker, as `lattice-horn verify` runs it: it
    reads the sentence again and shares nothing with the decision but the data-file reader.
    """
    return verify_fault(sentence, evidence) == ""


def verify_fault(sentence, evidence):
    """The checker's first failure for this evidence (the step or element that fails); an empty
    text when the evidence holds. SentenceError when the sentence itself cannot be read."""
    import json

    if isinstance(evidence, Result):
        document = evidence.to_json()
    elif isinstance(evidence, dict):
        # An integer of another library (Sage's, in a dict typed there) is written as the int.
        document = json.dumps(evidence, ensure_ascii=False, default=_operator.index)
    elif isinstance(evidence, (str, bytes)):
        document = _as_text(_as_bytes(evidence))
    else:
        raise TypeError("evidence is a Result, a dict or a JSON text")
    if isinstance(sentence, dict):
        given = _input(None, sentence.get("premises"), sentence.get("conclusion"),
                       sentence.get("name"))
    else:
        given = _input(sentence, None, None, None)
    fault = _core.verify(given.data, given.line_offset, given.reading,
                         _as_bytes(document).decode("utf-8", "replace"))
    if isinstance(fault, tuple):
        raise _result(given, fault)
    return fault
