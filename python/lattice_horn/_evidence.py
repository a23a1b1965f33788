"""The evidence of a verdict as Python objects: a countermodel or a derivation."""

import json
import re
from collections import namedtuple

from ._drawing import hasse_svg

# A name as the data files and the sentence language write them, or one of the constants 0 and 1.
_TOKEN = re.compile(r"\s*(?:([\w']+)|(\\/|/\\|[-+*()\u2228\u2227^]))", re.UNICODE)
_JOINS = {"+", "\u2228", "\\/"}
_MEETS = {"*", "\u2227", "/\\", "^"}


def _tokens(term):
    """The names and operators of a term; ValueError at a character that is neither."""
    tokens = []
    at = 0
    text = term.rstrip()
    while at < len(text):
        found = _TOKEN.match(text, at)
        if found is None:
            raise ValueError(
                "term %r: unexpected character %r at column %d" % (term, text[at], at + 1)
            )
        tokens.append(found.group(1) if found.group(1) is not None else found.group(2))
        at = found.end()
    return tokens


def _postfix(term):
    """The term's names and operators in postfix order, '+' for a join and '*' for a meet.

    A meet binds tighter than a join; both group to the left, which changes no value. Read
    without recursion, so that no length or depth of a term exhausts the interpreter's stack.
    """
    output = []
    pending = []  # operators and open parentheses not yet placed
    expect_operand = True
    for token in _tokens(term):
        if expect_operand:
            if token == "(":
                pending.append("(")
            elif token in _JOINS or token in _MEETS or token == ")":
                raise ValueError("term %r: an operand is missing before %r" % (term, token))
            else:
                output.append(token)
                expect_operand = False
        elif token == ")":
            while pending and pending[-1] != "(":
                output.append(pending.pop())
            if not pending:
                raise ValueError("term %r: unexpected ')'" % term)
            pending.pop()
        elif token in _JOINS or token in _MEETS:
            operator = "+" if token in _JOINS else "*"
            # Every operator already pending that binds at least as tightly is placed first.
            while pending and pending[-1] != "(" and (pending[-1] == "*" or operator == "+"):
                output.append(pending.pop())
            pending.append(operator)
            expect_operand = True
        else:
            raise ValueError("term %r: unexpected %r" % (term, token))
    if expect_operand:
        raise ValueError("term %r: an operand is missing" % term)
    while pending:
        if pending[-1] == "(":
            raise ValueError("term %r: ')' is missing" % term)
        output.append(pending.pop())
    return output


def _count(number, thing):
    """ "1 step", "4 steps"."""
    return "%d %s%s" % (number, thing, "" if number == 1 else "s")


class Countermodel:
    """A finite lattice in which every premise holds and the conclusion fails.

    Elements are the numbers 0 .. size-1, 0 the least and size-1 the greatest.
    """

    def __init__(self, document, name="", bounded=False):
        self.name = name
        self.bounded = bounded  # a bounded lattice, for a sentence in which 0 or 1 occurs
        self.size = int(document["elements"])
        self.elements = list(range(self.size))
        self.covers = [tuple(pair) for pair in document["covers"]]  # (lower, upper)
        self.join = [list(row) for row in document["join"]]
        self.meet = [list(row) for row in document["meet"]]
        # The user's names to elements; a bounded lattice's 0 and 1 are its least and greatest.
        self.assignment = {
            name: element
            for name, element in document["assignment"].items()
            if not (bounded and name in ("0", "1"))
        }
        self.premises = list(document.get("premises", []))  # as written, with their elements
        self.conclusion = document.get("conclusion")
        construction = document.get("construction") or {}
        refuted = document.get("smaller_sizes_refuted", construction.get("smaller_sizes_refuted"))
        self.smaller_sizes_refuted = None if refuted is None else int(refuted)
        self.note = construction.get("note", "")

    def below(self, lower, upper):
        """True when element lower <= element upper."""
        return self.meet[lower][upper] == lower

    def value(self, term):
        """The element of a term over the sentence's variables (0 and 1 the bounds).

        Meet binds tighter than join; '+', '*', '\u2228', '\u2227', '\\/', '/\\' and '^' are read.
        """
        if not isinstance(term, str):
            raise TypeError("a term is a str, not %s" % type(term).__name__)
        values = []
        for item in _postfix(term):
            if item == "+" or item == "*":
                right = values.pop()
                left = values.pop()
                values.append((self.join if item == "+" else self.meet)[left][right])
            elif item in self.assignment:
                values.append(self.assignment[item])
            elif item == "0":
                values.append(0)
            elif item == "1":
                values.append(self.size - 1)
            else:
                raise ValueError("%r is no variable of the sentence" % item)
        return values[0]

    def variables_at(self):
        """For every element, the list of the variables assigned to it, in the sentence's order."""
        names = [[] for _ in self.elements]
        for variable, element in self.assignment.items():
            names[element].append(variable)
        return names

    def labels(self):
        """A label for every element, as Sage's plot(element_labels=...) takes them: its variables
        ("x, y"), or its number where none is assigned to it. No two labels are alike: where a
        data file's variable is named like an element's number, each label starts with its
        element's number ("4: x, y")."""
        variables = self.variables_at()
        plain = {e: ", ".join(names) if names else str(e) for e, names in enumerate(variables)}
        if len(set(plain.values())) == len(plain):
            return plain
        return {e: "%d: %s" % (e, ", ".join(names)) if names else str(e)
                for e, names in enumerate(variables)}

    def to_networkx(self):
        """A networkx DiGraph of the covering pairs, lower to upper; each node has 'variables'."""
        import networkx

        graph = networkx.DiGraph(name=self.name)
        for element, variables in enumerate(self.variables_at()):
            graph.add_node(element, variables=variables)
        graph.add_edges_from(self.covers)
        return graph

    def to_sage(self):
        """The lattice as a Sage LatticePoset on the elements 0 .. size-1."""
        try:
            from sage.all import LatticePoset
        except ImportError as missing:
            raise ImportError(
                "to_sage() needs SageMath (Debian's sagemath) on this Python interpreter"
            ) from missing
        return LatticePoset((self.elements, [list(pair) for pair in self.covers]))

    def _repr_svg_(self):
        return hasse_svg(self.size, self.covers, self.variables_at())

    def __len__(self):
        return self.size

    def __repr__(self):
        values = ", ".join("%s=%d" % item for item in self.assignment.items())
        covers = " ".join("%d<%d" % pair for pair in self.covers)
        return "Countermodel(%d elements; %s; covers %s)" % (self.size, values, covers)


Step = namedtuple("Step", "id lhs rhs rule uses")

_LATEX_OPERATORS = {"+": r" \vee ", "*": r" \wedge ", "(": "(", ")": ")"}


def _latex_term(term):
    parts = []
    for token in _tokens(term):
        if token in _JOINS:
            parts.append(_LATEX_OPERATORS["+"])
        elif token in _MEETS:
            parts.append(_LATEX_OPERATORS["*"])
        elif token in "()":
            parts.append(token)
        else:
            name = token.replace("_", r"\_")
            parts.append(name if len(token) == 1 else r"\mathit{%s}" % name)
    return "".join(parts)


class Derivation:
    """A derivation of the conclusion: each step a premise or a rule applied to earlier steps."""

    def __init__(self, document, name=""):
        self.name = name
        self.steps = [
            Step(int(s["id"]), s["lhs"], s["rhs"], s["rule"], tuple(s["uses"])) for s in document
        ]

    def __len__(self):
        return len(self.steps)

    def __iter__(self):
        return iter(self.steps)

    def __getitem__(self, index):
        return self.steps[index]

    def to_latex(self):
        """The steps as a LaTeX array, one numbered line a step with its rule and uses."""
        lines = [r"\begin{array}{rlll}"]
        for step in self.steps:
            uses = ", ".join(str(u) for u in step.uses)
            lines.append(
                r"%d. & %s \leq %s & \text{%s} & %s \\"
                % (step.id, _latex_term(step.lhs), _latex_term(step.rhs), step.rule, uses)
            )
        lines.append(r"\end{array}")
        return "\n".join(lines)

    def _repr_latex_(self):
        return "$$" + self.to_latex() + "$$"

    def __repr__(self):
        width = len(str(len(self.steps)))
        lines = ["Derivation in %s:" % _count(len(self.steps), "step")]
        for step in self.steps:
            reason = step.rule + "".join(
                ("; " if k == 0 else ", ") + str(u) for k, u in enumerate(step.uses)
            )
            lines.append(
                "%*d. %s \u2264 %s   [%s]" % (width, step.id, step.lhs, step.rhs, reason)
            )
        return "\n".join(lines)


class Result:
    """The verdict on one sentence, with its evidence when it was asked for."""

    __slots__ = ("holds", "name", "variables", "bounded", "sentence", "_document", "_parsed")

    def __init__(self, holds, name, variables, bounded, evidence_json, sentence):
        self.holds = holds  # True: the sentence holds in every lattice
        self.name = name
        self.variables = variables  # the user's variables, as a tuple of names
        self.bounded = bounded  # 0 or 1 occurred: decided over bounded lattices
        self.sentence = sentence  # what was decided, as given
        self._document = evidence_json  # the evidence document's text, or None
        self._parsed = None

    @property
    def evidence(self):
        """The evidence document as a dict (None when decided with evidence=False)."""
        if self._document is None:
            return None
        if self._parsed is None:
            document = json.loads(self._document)
            derivation = document.get("derivation")
            countermodel = document.get("countermodel")
            self._parsed = (
                document,
                Derivation(derivation, self.name) if derivation is not None else None,
                Countermodel(countermodel, self.name, self.bounded)
                if countermodel is not None
                else None,
            )
        return self._parsed[0]

    @property
    def derivation(self):
        """The derivation of a holding sentence; None otherwise."""
        return self._parsed[1] if self.evidence is not None else None

    @property
    def countermodel(self):
        """The countermodel of a failing sentence; None otherwise, or when none was found."""
        return self._parsed[2] if self.evidence is not None else None

    @property
    def note(self):
        """Why a failing sentence has no countermodel, when it has none; else empty."""
        document = self.evidence
        return "" if document is None else document.get("countermodel_note", "")

    def to_json(self):
        """The evidence document, as `check --evidence` writes it."""
        if self._document is None:
            raise ValueError("decided with evidence=False: there is no evidence document")
        return json.dumps(self.evidence, indent=2, ensure_ascii=False) + "\n"

    def to_coq(self):
        """The Coq certificate, the .v file that `check --evidence` writes: coqc compiles it with
        nothing but Coq. A holding sentence is proved as Theorem sentence, by its derivation; a
        failing one as Theorem sentence_fails, by its countermodel (docs/coq.md has the form of
        the statement). None for a countermodel too large to be checked case by case."""
        if self._document is None:
            raise ValueError("decided with evidence=False: there is no evidence document")
        from . import _coq_certificate

        return _coq_certificate(self)

    def __bool__(self):
        return bool(self.holds)

    def __repr__(self):
        verdict = "holds" if self.holds else "does not hold"
        text = "Result(%r: %s" % (self.name, verdict)
        if self.bounded:
            text += " in bounded lattices"
        if self._document is not None:
            if self.derivation is not None:
                text += ", a derivation of " + _count(len(self.derivation), "step")
            elif self.countermodel is not None:
                text += ", a countermodel of " + _count(self.countermodel.size, "element")
            elif self.note:
                text += ", no countermodel: " + self.note
        return text + ")"
