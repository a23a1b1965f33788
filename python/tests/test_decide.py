"""Verdicts and their evidence as Python objects."""

import json
import os
import pathlib
import subprocess

import pytest

import lattice_horn
from conftest import EXAMPLES, data_file, expected_verdict

# Premises and conclusion as a data file writes them, and whether the sentence holds.
SENTENCES = [
    (["a<c", "b<c"], "a+b<c", True),
    ([], "a*b<a", True),
    ([], "a<a+b", True),
    ([], "a*(a+b)<a", True),
    (["a<b", "b<c"], "a<c", True),
    ([], "a<b", False),
    ([], "a+b<a*b", False),
    ([], "a*(b+c)<(a*b)+(a*c)", False),
    (["a<c"], "(a+b)*c<a+(b*c)", False),
    (["a*b<a*c", "a*c<a*b"], "a*(b+c)<a*b", False),
    (["a+b<a+c", "a+c<a+b"], "a+b<a+(b*c)", False),
    (["x<y", "y<x"], "x+z<y+z", True),
]


def lines_after(sentence, keyword):
    lines = sentence.split("\r\n")
    return lines[lines.index(keyword) + 1 :]


def premise_sides(line):
    left, right = line.split("<", 1)
    return left, right


@pytest.mark.parametrize("evidence", [True, False])
def test_examples_get_their_noted_verdict(examples, evidence):
    for path in examples:
        sentences = lattice_horn.read(path)
        assert len(sentences) == 1, path
        result = lattice_horn.decide(sentences[0], evidence=evidence)
        assert result.holds is expected_verdict(path), path
        assert result.name and result.name in sentences[0]
        assert result.bounded is False
        assert result.variables == tuple(
            lines_after(sentences[0], "\\variables")[0].replace(",", " ").split()
        )
        if evidence:
            assert (result.derivation is not None) is result.holds, path
            assert (result.countermodel is not None) is (not result.holds), path
        else:
            assert result.evidence is None and result.derivation is None
            assert result.countermodel is None


def test_sentence_file_examples_are_decided_without_an_error(sentence_file_examples):
    if not sentence_file_examples:
        pytest.skip("examples/ holds no sentence file")
    for path in sentence_file_examples:
        sentences = lattice_horn.read(path)
        assert sentences and all(s.kind == "language" for s in sentences), path
        for result in lattice_horn.decide_many(sentences, errors="return"):
            assert isinstance(result, lattice_horn.Result), (path, result)


@pytest.mark.parametrize("premises, conclusion, holds", SENTENCES)
def test_table_of_sentences(premises, conclusion, holds):
    result = lattice_horn.decide(premises=premises, conclusion=conclusion, name="t")
    assert result.holds is holds
    names = []
    for line in premises + [conclusion]:
        for c in line:
            if c.isalnum() and c not in names:
                names.append(c)
    assert result.variables == tuple(names)
    assert result.name == "t" and not result.bounded


# Sentences in the language: the verdict, whether 0 or 1 occurs, the variables in order of first
# occurrence, and the size of the countermodel where one is known to be smallest.
LANGUAGE = [
    ("x <= z => (x+y)*z <= x + y*z", False, False, ("x", "z", "y"), 5),
    ("Modular law: x <= z => (x+y)*z <= x + y*z", False, False, ("x", "z", "y"), 5),
    ("x*(y+z) <= x*y + x*z", False, False, ("x", "y", "z"), 5),
    ("x*y + x*z <= x*(y+z)", True, False, ("x", "y", "z"), None),
    ("a+b*c = a+(b*c)", True, False, ("a", "b", "c"), None),
    ("a+b*c <= (a+b)*c", False, False, ("a", "b", "c"), None),
    ("x*0 = 0", True, True, ("x",), None),
    ("x+1 <= x", False, True, ("x",), 2),
    ("0 <= x*y, x + y <= 1 => x <= y", False, True, ("x", "y"), None),
    ("a <= b, b <= a => a = b", True, False, ("a", "b"), None),
    ("x <= y; y <= z ⇒ x <= z", True, False, ("x", "y", "z"), None),
    ("x ∨ y ≥ x ∧ y", True, False, ("x", "y"), None),
    ("x /\\ y <= x \\/ y", True, False, ("x", "y"), None),
    ("x^y < x", True, False, ("x", "y"), None),
    ("long_name' <= other -> long_name' * other = long_name'", True, False,
     ("long_name'", "other"), None),
    ("A" * 40 + " <= b => " + "A" * 40 + " + b <= b", True, False, ("A" * 40, "b"), None),
    ("x <= y |- y <= x", False, False, ("x", "y"), 2),
    ("x = y * z => x <= z", True, False, ("x", "y", "z"), None),
    ("x*y = x", False, False, ("x", "y"), 2),
    # An equation fails in its first inequality here, and in its smallest lattice in the second.
    ("x = x*y", False, False, ("x", "y"), 2),
    ("(x+y)*z = y + x*z", False, False, ("x", "y", "z"), 2),
]


def language_relations(sentence):
    """The premises and the conclusion of a language sentence, each as (lhs, relation, rhs)."""
    import re

    text = sentence.split(":", 1)[1] if re.match(r"^[A-Z][a-z ]*:", sentence) else sentence
    parts = re.split(r"=>|\u21d2|->|\|-|\u22a2", text)
    premises = [p for p in re.split(r"[,;]", parts[0]) if p.strip()] if len(parts) == 2 else []

    def relation(text):
        lhs, sign, rhs = re.split(r"(<=|>=|\u2264|\u2265|=|<)", text, maxsplit=1)
        return lhs, sign, rhs

    return [relation(p) for p in premises], relation(parts[-1])


def holds_in(model, lhs, sign, rhs):
    x, y = model.value(lhs), model.value(rhs)
    if sign in ("<=", "<", "\u2264"):
        return model.below(x, y)
    if sign in (">=", "\u2265"):
        return model.below(y, x)
    return x == y


@pytest.mark.parametrize("sentence, holds, bounded, variables, size", LANGUAGE)
def test_sentences_in_the_language(sentence, holds, bounded, variables, size):
    result = lattice_horn.decide(sentence)
    assert (result.holds, result.bounded, result.variables) == (holds, bounded, variables)
    quick = lattice_horn.decide(sentence, evidence=False)
    assert (quick.holds, quick.bounded, quick.variables, quick.name) == (
        holds, bounded, variables, result.name)
    if sentence.startswith("Modular law:"):
        assert result.name == "Modular law"
    assert result.evidence["bounded"] is bounded
    if holds:
        derivation = result.derivation
        assert derivation is not None and result.countermodel is None
        assert all(0 < u < step.id for step in derivation for u in step.uses)
        return
    model = result.countermodel
    assert model is not None and result.derivation is None
    if size is not None:
        assert model.size == size
    assert set(model.assignment) == set(variables)
    premises, conclusion = language_relations(sentence)
    for premise in premises:
        assert holds_in(model, *premise), premise
    assert not holds_in(model, *conclusion)


def failing_sentences(examples):
    for path in examples:
        sentence = lattice_horn.read(path)[0]
        result = lattice_horn.decide(sentence)
        if not result.holds:
            lines = sentence.split("\r\n")
            premises = lines[lines.index("\\premises") + 1 : lines.index("\\conclusion")]
            conclusion = lines[lines.index("\\conclusion") + 1]
            yield path, result, premises, conclusion
    for premises, conclusion, holds in SENTENCES:
        if not holds:
            result = lattice_horn.decide(premises=premises, conclusion=conclusion)
            yield conclusion, result, premises, conclusion


def test_value_agrees_with_the_tables_on_every_premise_and_the_conclusion(examples):
    seen = 0
    for where, result, premises, conclusion in failing_sentences(examples):
        model = result.countermodel
        assert model is not None, where
        for line in premises:
            lhs, rhs = premise_sides(line)
            assert model.below(model.value(lhs), model.value(rhs)), (where, line)
        lhs, rhs = premise_sides(conclusion)
        assert not model.below(model.value(lhs), model.value(rhs)), where
        # The document's own elements of every side are those that value() finds.
        for inequality in model.premises + [model.conclusion]:
            assert model.value(inequality["lhs"]) == inequality["lhs_element"], where
            assert model.value(inequality["rhs"]) == inequality["rhs_element"], where
        seen += 1
    assert seen >= 8


def test_value_reads_precedence_constants_and_every_operator_spelling():
    result = lattice_horn.decide(premises=[], conclusion="a*(b+c)<(a*b)+(a*c)")
    model = result.countermodel
    a, b, c = (model.assignment[n] for n in "abc")
    join, meet = model.join, model.meet
    assert model.value("a*b+c") == join[meet[a][b]][c]
    assert model.value("a + b*c") == join[a][meet[b][c]]
    assert model.value("a \u2227 (b \u2228 c)") == meet[a][join[b][c]]
    assert model.value("a /\\ b \\/ c") == model.value("a^b+c")
    assert model.value("0") == 0 and model.value("1") == model.size - 1
    assert model.value("a+1") == model.size - 1 and model.value("a*0") == 0
    for bad in ["a+", "(a", "a b", "d", "a$b", ""]:
        with pytest.raises(ValueError):
            model.value(bad)


def test_countermodel_is_a_lattice_in_networkx():
    networkx = pytest.importorskip("networkx")
    result = lattice_horn.decide(premises=["a<c"], conclusion="(a+b)*c<a+(b*c)")
    model = result.countermodel
    graph = model.to_networkx()
    assert isinstance(graph, networkx.DiGraph)
    assert sorted(graph.nodes) == model.elements
    assert sorted(graph.edges) == sorted(model.covers)
    for name, element in model.assignment.items():
        assert name in graph.nodes[element]["variables"]
    # The covers' transitive closure is the lattice's order, as its meet table gives it.
    for x in model.elements:
        for y in model.elements:
            reachable = x == y or networkx.has_path(graph, x, y)
            assert reachable == model.below(x, y), (x, y)


def test_countermodel_as_a_sage_lattice():
    try:
        import sage.all  # noqa: F401
    except ImportError:
        pytest.skip("SageMath is not installed for this interpreter (Debian: sagemath)")
    model = lattice_horn.decide(premises=[], conclusion="a*(b+c)<(a*b)+(a*c)").countermodel
    lattice = model.to_sage()
    assert lattice.cardinality() == model.size
    assert not lattice.is_distributive()


def test_to_sage_without_sage_names_what_is_missing():
    try:
        import sage.all  # noqa: F401
        pytest.skip("SageMath is installed")
    except ImportError:
        pass
    model = lattice_horn.decide(premises=[], conclusion="a<b").countermodel
    with pytest.raises(ImportError, match="SageMath"):
        model.to_sage()


def test_hasse_diagram_as_svg():
    model = lattice_horn.decide(premises=[], conclusion="a*(b+c)<(a*b)+(a*c)").countermodel
    svg = model._repr_svg_()
    assert svg.startswith("<svg") and svg.rstrip().endswith("</svg>")
    assert svg.count("<circle") == model.size
    assert svg.count("<line") == len(model.covers)
    for name in model.assignment:
        assert name in svg


def test_derivation_steps_latex_and_repr():
    result = lattice_horn.decide(premises=["a<c", "b<c"], conclusion="a+b<c", name="Join bound")
    derivation = result.derivation
    assert [step.id for step in derivation] == list(range(1, len(derivation) + 1))
    assert (derivation[-1].lhs, derivation[-1].rhs) == ("a + b", "c")
    for step in derivation:
        assert all(0 < used < step.id for used in step.uses)
    assert {step.rule for step in derivation} == {"premise", "join-least"}
    latex = derivation.to_latex()
    assert latex.startswith(r"\begin{array}") and latex.endswith(r"\end{array}")
    assert r"a \vee b \leq c" in latex
    assert latex.count(r"\\") == len(derivation)
    text = repr(derivation)
    assert "1. " in text and "%d. a + b \u2264 c   [join-least" % len(derivation) in text
    assert repr(result) == "Result('Join bound': holds, a derivation of %d steps)" % len(derivation)


def test_latex_of_long_names_and_meets():
    derivation = lattice_horn.decide(premises=["ab<c"], conclusion="ab*d<c").derivation
    latex = derivation.to_latex()
    assert r"\mathit{ab} \wedge d \leq c" in latex


@pytest.mark.skipif("LATTICE_HORN_PROGRAM" not in os.environ, reason="the program's path is not set")
def test_to_json_is_the_document_that_check_writes(examples, tmp_path):
    program = os.environ["LATTICE_HORN_PROGRAM"]
    for path in examples:
        relative = os.path.relpath(path, tmp_path)
        subprocess.run(
            [program, "check", "-q", "--evidence", str(tmp_path / "out"), relative],
            cwd=tmp_path, check=False,
        )
        written = json.loads((tmp_path / "out" / (path.stem + ".json")).read_text())
        result = lattice_horn.decide(relative_to(tmp_path, relative))
        assert json.loads(result.to_json()) == written, path


@pytest.mark.skipif("LATTICE_HORN_PROGRAM" not in os.environ, reason="the program's path is not set")
def test_to_coq_is_the_certificate_that_check_writes(examples, tmp_path):
    program = os.environ["LATTICE_HORN_PROGRAM"]
    for path in examples:
        relative = os.path.relpath(path, tmp_path)
        subprocess.run(
            [program, "check", "-q", "--evidence", str(tmp_path / "out"), relative],
            cwd=tmp_path, check=False,
        )
        written = (tmp_path / "out" / (path.stem.replace("-", "_") + ".v")).read_text()
        result = lattice_horn.decide(relative_to(tmp_path, relative))
        assert result.to_coq() == written, path
    for sentence in ["a*b = 0, c >= a => a <= c*(a+b+c) + 1", "x*y + x*z = x*(y+z)"]:
        subprocess.run([program, "check", "-q", "--evidence", str(tmp_path / "e"), "-e", sentence],
                       check=False)
        written = (tmp_path / "e" / "command_line.v").read_text()
        # The same but for the file it names: <string> here, <command line> there.
        given = lattice_horn.decide(sentence).to_coq()
        assert given == written.replace("<command line>", "<string>"), sentence
    with pytest.raises(ValueError):
        lattice_horn.decide("x <= x", evidence=False).to_coq()


def relative_to(folder, relative):
    """A Sentence whose file is named as the program was given it."""
    sentence = lattice_horn.read(folder / relative)[0]
    return lattice_horn.Sentence(sentence, relative, sentence.line)


def test_search_limit_reaches_the_solver():
    sentence = lattice_horn.read(EXAMPLES / "modular-law.txt")[0]
    searched = lattice_horn.decide(sentence)
    construction = searched.evidence["countermodel"]["construction"]
    assert construction["search_limit"] == lattice_horn._core.default_search_limit
    assert searched.countermodel.smaller_sizes_refuted == 4
    alone = lattice_horn.decide(sentence, search_limit=0)
    assert alone.evidence["countermodel"]["construction"]["search_limit"] == 0
    assert alone.countermodel.smaller_sizes_refuted == 1
    assert lattice_horn.verify(sentence, alone)
    language = lattice_horn.decide("x*(y+z) <= x*y + x*z", search_limit=0)
    assert language.evidence["countermodel"]["construction"]["search_limit"] == 0
    assert language.countermodel.size > lattice_horn.decide("x*(y+z) <= x*y + x*z").countermodel.size


def test_hasse_diagram_draws_every_cover_upwards_within_the_picture():
    import re

    for conclusion in ["a*(b+c)<(a*b)+(a*c)", "a<b", "(a+b)*(a+c)<a+(b*c)"]:
        model = lattice_horn.decide(premises=["a<c"] if "(a+b)*(a+c)" in conclusion else [],
                                    conclusion=conclusion).countermodel
        svg = model._repr_svg_()
        height = float(re.search(r'height="([\d.]+)"', svg).group(1))
        heights = [float(y) for y in re.findall(r'<circle cx="[-\d.e]+" cy="([-\d.e]+)"', svg)]
        assert len(heights) == model.size
        for lower, upper in model.covers:
            assert heights[upper] < heights[lower], (conclusion, lower, upper)
        # The least element at the bottom, the greatest at the top, none outside the picture.
        assert heights[0] == max(heights) and heights[-1] == min(heights)
        assert all(0 < y < height for y in heights), (heights, height)
        # One level a rank, none left empty: the levels stand at equal steps.
        levels = sorted(set(heights))
        assert len({b - a for a, b in zip(levels, levels[1:])}) <= 1, levels


def test_value_of_long_and_deeply_nested_terms():
    model = lattice_horn.decide(premises=[], conclusion="a*(b+c)<(a*b)+(a*c)").countermodel
    a, b, c = (model.assignment[n] for n in "abc")
    join, meet = model.join, model.meet
    assert model.value(" + ".join(["a*b", "a*c"] * 2000)) == join[meet[a][b]][meet[a][c]]
    assert model.value("(" * 5000 + "a" + ")" * 5000) == a
    nested = "a"
    for _ in range(3000):
        nested = "(b + c)*(%s)" % nested
    assert model.value(nested) == meet[join[b][c]][a]
    with pytest.raises(ValueError):
        model.value("(" * 5000 + "a" + ")" * 4999)


def test_labels_suit_a_plot_and_derivations_show_in_a_notebook():
    model = lattice_horn.decide("x <= z => (x+y)*z <= x + y*z").countermodel
    labels = model.labels()
    assert labels == {0: "0", 1: "x", 2: "y", 3: "z", 4: "4"}
    # Every element has a label and no two are alike: a relabelling of the diagram.
    assert sorted(labels) == model.elements and len(set(labels.values())) == model.size
    assert model.variables_at() == [[], ["x"], ["y"], ["z"], []]
    # A data file's variables may be named like numbers; the labels stay distinct.
    digits = lattice_horn.decide(data_file("n", "4, 1, 2", [], "4*(1+2)<(4*1)+(4*2)"))
    labels = digits.countermodel.labels()
    assert len(set(labels.values())) == digits.countermodel.size == 5
    assert labels[0] == "0" and labels[4] == "4"
    assert labels[digits.countermodel.assignment["4"]] == "%d: 4" % digits.countermodel.assignment["4"]
    derivation = lattice_horn.decide("x*0 = 0").derivation
    assert derivation._repr_latex_() == "$$" + derivation.to_latex() + "$$"


def test_counts_of_one_are_singular():
    result = lattice_horn.decide("x <= x")
    assert repr(result) == "Result('x <= x': holds, a derivation of 1 step)"
    assert repr(result.derivation).startswith("Derivation in 1 step:\n")
    assert repr(lattice_horn.decide("a <= c, b <= c => a + b <= c")).endswith(" of 3 steps)")


def test_the_public_names_and_the_version():
    public = {name for name in dir(lattice_horn) if not name.startswith("_")}
    assert public == set(lattice_horn.__all__)
    program = os.environ.get("LATTICE_HORN_PROGRAM")
    if program:
        shown = subprocess.run([program, "--version"], capture_output=True, text=True).stdout
        assert shown.split() == ["lattice-horn", lattice_horn.__version__]
    # The pip package's version is read from the same constant.
    import ast

    setup = pathlib.Path(__file__).parents[2] / "setup.py"
    assert "version=program_version()" in setup.read_text()
    tree = ast.parse(setup.read_text())
    function = [n for n in tree.body if getattr(n, "name", None) == "program_version"]
    namespace = {"ROOT": setup.parent, "re": __import__("re")}
    exec(compile(ast.Module(function, []), str(setup), "exec"), namespace)
    assert namespace["program_version"]() == lattice_horn.__version__


@pytest.fixture
def refusing_checker():
    lattice_horn._core._refuse_evidence(True)
    yield
    lattice_horn._core._refuse_evidence(False)


JOIN_BOUND = data_file("Join bound", "a, b, c", ["a < c", "b < c"], "a+b < c")
MODULAR_LAW = data_file("Modular law", "a, b, c", ["a < c"], "(a+b)*c < a+(b*c)")


def test_evidence_is_handed_out_only_once_the_checker_confirms_it(refusing_checker):
    sentences = [JOIN_BOUND, MODULAR_LAW, "a <= c, b <= c => a + b <= c", "x*y = x"]
    verdicts = [True, False, True, False]
    for sentence, holds in zip(sentences, verdicts):
        with pytest.raises(RuntimeError, match="the evidence fails the independent check: refused"):
            lattice_horn.decide(sentence)
        # Without evidence there is nothing to check, and the verdict is given.
        assert lattice_horn.decide(sentence, evidence=False).holds == holds
    results = lattice_horn.decide_many(sentences, jobs=2, errors="return")
    assert all(isinstance(result, Exception) for result in results)
    lattice_horn._core._refuse_evidence(False)
    assert [result.holds for result in lattice_horn.decide_many(sentences, jobs=2)] == verdicts
