"""verify: the program's independent checker takes the evidence made here and refuses a changed one."""

import copy
import json
import os
import subprocess

import pytest

import lattice_horn
from conftest import data_file


def changed(document, change):
    made = copy.deepcopy(document)
    change(made)
    return made


def move_variable(document):
    model = document["countermodel"]
    name = sorted(model["assignment"])[0]
    model["assignment"][name] = (model["assignment"][name] + 1) % model["elements"]


def swap_join_entry(document):
    join = document["countermodel"]["join"]
    join[1][2], join[2][1] = 0, 0


def drop_a_cover(document):
    document["countermodel"]["covers"].pop()


def change_a_rule(document):
    steps = document["derivation"]
    steps[-1]["rule"] = "premise"


def drop_a_step(document):
    document["derivation"].pop(0)


def flip_the_verdict(document):
    document["verdict"] = "holds" if document["verdict"] == "does not hold" else "does not hold"


def rename(document):
    document["name"] = "another"


FAILING = data_file("Distributive", "a, b, c", [], "a*(b+c)<(a*b)+(a*c)")
HOLDING = data_file("Join bound", "a, b, c", ["a<c", "b<c"], "a+b<c")
# The same two sentences in the language: their evidence is in the user's words.
FAILING_LANGUAGE = "Distributive: x*(y+z) <= x*y + x*z"
HOLDING_LANGUAGE = "Join bound: a <= c, b <= c => a + b <= c"


@pytest.mark.parametrize(
    "sentence, change",
    [(FAILING, move_variable), (FAILING, swap_join_entry), (FAILING, drop_a_cover),
     (FAILING, flip_the_verdict), (FAILING, rename), (HOLDING, change_a_rule),
     (HOLDING, drop_a_step), (HOLDING, flip_the_verdict),
     (FAILING_LANGUAGE, move_variable), (FAILING_LANGUAGE, swap_join_entry),
     (FAILING_LANGUAGE, drop_a_cover), (FAILING_LANGUAGE, flip_the_verdict),
     (HOLDING_LANGUAGE, change_a_rule), (HOLDING_LANGUAGE, drop_a_step),
     (HOLDING_LANGUAGE, flip_the_verdict)],
)
def test_verify_refuses_a_changed_document(sentence, change):
    result = lattice_horn.decide(sentence)
    assert lattice_horn.verify(sentence, result)
    assert lattice_horn.verify(sentence, result.evidence)
    assert lattice_horn.verify(sentence, result.to_json())
    document = changed(result.evidence, change)
    assert not lattice_horn.verify(sentence, document)
    assert lattice_horn.verify_fault(sentence, document)


def test_verify_checks_against_the_sentence_given(examples):
    for path in examples:
        sentence = lattice_horn.read(path)[0]
        result = lattice_horn.decide(sentence)
        assert lattice_horn.verify_fault(sentence, result) == "", path
    holding = lattice_horn.decide(HOLDING)
    other = data_file("Join bound", "a, b, c", ["a<c"], "a+b<c")
    assert "derivation" in lattice_horn.verify_fault(other, holding) or not lattice_horn.verify(
        other, holding)
    assert not lattice_horn.verify(other, holding)
    assert lattice_horn.verify_fault(HOLDING, "{not json").startswith("evidence: ")
    # A key given twice could be read two ways: the document is refused, whichever way is right.
    text = holding.to_json()
    twice = '{"verdict": "does not hold", ' + text.lstrip()[1:]
    assert lattice_horn.verify(HOLDING, text) and not lattice_horn.verify(HOLDING, twice)
    # The checker reads the sentence again: one that the reader refuses is no sentence to check.
    malformed = data_file("Join bound", "a, b, c", ["a<c", "b<c", "a<(b"], "a+b<c")
    with pytest.raises(lattice_horn.SentenceError, match="78:"):
        lattice_horn.verify(malformed, holding)
    # The evidence of a data file's sentence is no evidence of a sentence of the language, which
    # the checker reads in the user's words; a sentence the parser refuses is no sentence to check.
    assert not lattice_horn.verify(HOLDING_LANGUAGE, holding)
    assert lattice_horn.verify(HOLDING_LANGUAGE, lattice_horn.decide(HOLDING_LANGUAGE))
    with pytest.raises(lattice_horn.SentenceError) as refused:
        lattice_horn.verify("a <= (c", lattice_horn.decide(HOLDING_LANGUAGE))
    assert refused.value.column == 6
    unreadable = data_file("n", "a, b", [], "a<b").replace("\\end", "\\edn")
    with pytest.raises(lattice_horn.SentenceError, match="17:"):
        lattice_horn.verify(unreadable, holding)
    with pytest.raises(TypeError):
        lattice_horn.verify(HOLDING, 3)
    json.loads(holding.to_json())


def test_verify_fault_names_the_files_lines(tmp_path):
    path = tmp_path / "late.txt"
    path.write_bytes(("\r\n" * 15 + data_file("M", "a, b, c", ["a<c"], "(a+b)*c<a+(b*c)"))
                     .encode())
    sentence = lattice_horn.read(path)[0]
    assert sentence.line == 16
    document = lattice_horn.decide(sentence).evidence
    assert lattice_horn.verify(sentence, document)
    model = document["countermodel"]
    premise_fails = changed(document, lambda d: d["countermodel"]["assignment"].update(
        a=model["elements"] - 1))
    assert lattice_horn.verify_fault(sentence, premise_fails).startswith(
        "premise 1 (line 21) a<c fails")
    conclusion_holds = changed(document, lambda d: d["countermodel"]["assignment"].update(
        a=0, b=0))
    assert lattice_horn.verify_fault(sentence, conclusion_holds).startswith(
        "the conclusion (line 23) (a+b)*c<a+(b*c) holds")


def bound_changed(value):
    def change(document):
        assignment = document["countermodel"]["assignment"]
        if value is None:
            del assignment["0"]
        else:
            assignment["0"] = value

    return change


@pytest.mark.skipif("LATTICE_HORN_PROGRAM" not in os.environ, reason="the program's path is not set")
@pytest.mark.parametrize("bound", [None, 99, -1, 0.5, 2**32, 1e-300, "zero", [0]])
def test_a_bound_that_is_no_element_is_refused_as_the_program_refuses_it(bound, tmp_path):
    sentence = "x <= y*1"
    document = changed(lattice_horn.decide(sentence).evidence, bound_changed(bound))
    fault = lattice_horn.verify_fault(sentence, document)
    assert fault and not lattice_horn.verify(sentence, document)
    path = tmp_path / "evidence.json"
    path.write_text(json.dumps(document))
    shown = subprocess.run([os.environ["LATTICE_HORN_PROGRAM"], "verify", "-e", sentence,
                            str(path)], capture_output=True, text=True)
    assert shown.stdout == "not verified: %s: %s\n" % (path, fault), shown


def test_a_document_typed_with_integers_of_another_library():
    from test_errors import Integer

    document = lattice_horn.decide(FAILING_LANGUAGE).evidence
    model = document["countermodel"]
    model["elements"] = Integer(model["elements"])
    model["assignment"] = {name: Integer(e) for name, e in model["assignment"].items()}
    assert lattice_horn.verify(FAILING_LANGUAGE, document)
    model["assignment"]["x"] = Integer((model["assignment"]["x"].value + 1) % 5)
    assert not lattice_horn.verify(FAILING_LANGUAGE, document)
    with pytest.raises(TypeError):
        lattice_horn.verify(FAILING_LANGUAGE, {"verdict": object()})
