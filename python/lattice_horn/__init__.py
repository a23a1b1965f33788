"""Decides whether a lattice Horn sentence holds in all lattices, with the evidence of the verdict.

    >>> import lattice_horn
    >>> r = lattice_horn.decide(premises=["a<c", "b<c"], conclusion="a+b<c")
    >>> r.holds, len(r.derivation)

decide() takes one sentence; decide_many() many, in threads; read() the sentences of a file;
verify() checks evidence with the program's independent checker. A countermodel is a finite
lattice (to_networkx(), to_sage(), a Hasse diagram in a notebook); a derivation is a list of steps
(to_latex()). See docs/python.md.
"""

import os

from . import _core
from ._evidence import Countermodel, Derivation, Result, Step
from ._sentences import Sentence, SentenceError, as_bytes, as_text, data_file_text, is_data_file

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

__version__ = "1.0"


class _Input:
    """What the engine is given for one sentence."""

    __slots__ = ("data", "file", "line_offset", "premise_line", "sentence", "premise_count")

    def __init__(self, data, file, line_offset, sentence, premise_line=None, premise_count=0):
        self.data = data  # bytes of a data file's text
        self.file = file  # the evidence's "file" field
        self.line_offset = line_offset  # added to every line of data
        self.sentence = sentence  # as the user gave it
        self.premise_line = premise_line  # for premises=: the line of the first premise
        self.premise_count = premise_count


def _input(sentence, premises, conclusion, name):
    if sentence is not None:
        if premises is not None or conclusion is not None:
            raise TypeError("give either a sentence or premises and a conclusion, not both")
        if isinstance(sentence, Sentence):
            return _Input(as_bytes(sentence), sentence.file or "<string>", sentence.line - 1, sentence)
        data = as_bytes(sentence)
        if is_data_file(data):
            return _Input(data, "<string>", 0, sentence)
        raise SentenceError(
            "no \\name line: the sentence language is not built into this version; write the "
            "sentence as a data file's text, or as decide(premises=[...], conclusion=...)"
        )
    if conclusion is None:
        raise TypeError("decide() needs a sentence, or a conclusion (and premises)")
    text, first_premise = data_file_text(premises or [], conclusion, name or "sentence")
    return _Input(as_bytes(text), "<string>", 0, None, first_premise, len(premises or []))


def _sentence_error(given, outcome):
    _, message, line, hint, text = outcome
    if given.premise_line is not None and line is not None:
        # The text was made from premises and a conclusion: say which one, not the made line.
        k = line - given.premise_line
        if 0 <= k < given.premise_count:
            message = "premise %d: %s" % (k + 1, message)
        elif k == given.premise_count + 1:
            message = "the conclusion: " + message
        line = None
    file = given.sentence.file if isinstance(given.sentence, Sentence) else None
    return SentenceError(message, line, None, hint, text, file)


def _result(given, outcome):
    kind = outcome[0]
    if kind == "holds" or kind == "does not hold":
        return Result(kind == "holds", outcome[1], outcome[2], False, outcome[3], given.sentence)
    if kind == "sentence":
        return _sentence_error(given, outcome)
    if kind == "memory":
        return MemoryError(outcome[1])
    return RuntimeError("lattice_horn: an internal fault: " + outcome[1])


def _check_search_limit(search_limit):
    if search_limit is None:
        return
    if isinstance(search_limit, bool) or not isinstance(search_limit, int) or search_limit < 0:
        raise ValueError("search_limit is a whole number from 0, or None")
    raise ValueError("search_limit: this version's engine has no bounded search to limit")


def decide(sentence=None, *, premises=None, conclusion=None, name=None, evidence=True,
           search_limit=None):
    """Decides one sentence; a Result, or SentenceError when it cannot be read as written.

    sentence: a data file's text (from its \\name line to \\end), or a Sentence of read().
    premises, conclusion: the sentence as its premises and conclusion, each written as in a data
    file ("a<c"); name is then the sentence's name. evidence=False decides without making the
    evidence, which is quicker.
    """
    _check_search_limit(search_limit)
    given = _input(sentence, premises, conclusion, name)
    outcome = _core.decide(given.data, given.file, given.line_offset, bool(evidence))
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
    _check_search_limit(search_limit)
    if errors not in ("raise", "return"):
        raise ValueError('errors is "raise" or "return"')
    if jobs is None:
        jobs = _core.hardware_threads
    if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
        raise ValueError("jobs is a whole number from 1, or None")
    given = []  # per sentence: its _Input, or the SentenceError its reading gave

    def prepare(sentence):
        try:
            if isinstance(sentence, dict):
                made = _input(None, sentence.get("premises"), sentence.get("conclusion"),
                              sentence.get("name"))
            else:
                made = _input(sentence, None, None, None)
        except SentenceError as error:
            given.append(error)
            return None
        given.append(made)
        return (made.data, made.file, made.line_offset)

    def finish(index, outcome):
        made = given[index]
        return made if isinstance(made, SentenceError) else _result(made, outcome)

    results = _core.decide_many(list(sentences), prepare, finish, bool(evidence), jobs)
    if errors == "raise":
        for result in results:
            if isinstance(result, Exception):
                raise result
    return results


def read(path):
    """The sentences of a data file, as a list of Sentence (each a str with .file and .line)."""
    with open(path, "rb") as file:
        data = file.read()
    name = os.fspath(path)
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    records = _core.read_records(data)
    if records and records[0][0] is None:
        if not data.strip():
            return []
        hint = records[0][1]
        raise SentenceError(
            "no sentence: a data file starts each sentence with a \\name line", None, None, hint,
            "", name,
        )
    return [Sentence(as_text(text), name, line) for text, line in records]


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
        document = json.dumps(evidence, ensure_ascii=False)
    elif isinstance(evidence, (str, bytes)):
        document = as_text(as_bytes(evidence))
    else:
        raise TypeError("evidence is a Result, a dict or a JSON text")
    if isinstance(sentence, dict):
        given = _input(None, sentence.get("premises"), sentence.get("conclusion"),
                       sentence.get("name"))
    else:
        given = _input(sentence, None, None, None)
    fault = _core.verify(given.data, given.line_offset, as_bytes(document).decode("utf-8", "replace"))
    if isinstance(fault, tuple):
        raise _result(given, fault)
    return fault
