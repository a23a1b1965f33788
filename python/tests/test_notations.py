"""Random sentences written in every notation get one verdict, by every way in, and it is right.

Each sentence (premises, equations, 0 and 1) is written in ASCII, in the commands of TeX and in
the signs of Unicode, with a quantifier prefix, a comment and a name, and as sentence-file lines
split with the continuation. Every writing is decided by check -e, by a sentence file and by
decide(); the verdict is compared with the least quasi-order on the sentence's subterms, a method
that shares nothing with the program's, and a failing sentence's countermodel with the smallest
found among all lattices of at most 5 elements. The evidence of every sentence passes verify, and
the data files that convert writes, decided by check, hold exactly when the sentence does.
"""

import itertools
import json
import os
import random
import subprocess

import pytest

import lattice_horn

pytestmark = pytest.mark.skipif(
    "LATTICE_HORN_PROGRAM" not in os.environ, reason="the program's path is not set"
)

# Names of papers, and names that convert's data files use for their own (top, v1).
NAMES = ["a", "b", "c", "x", "α", "x₁", "x_{i,j}", "y'", "ℓ", "x′", "xy", "zᵢ", "top", "v1"]

# A term is ("v", name), ("0",), ("1",), or ("m" | "j", [operands]).


def random_term(rng, depth, names, constants):
    roll = rng.random()
    if depth == 0 or roll < 0.35:
        if constants and roll < 0.06:
            return ("0",)
        if constants and roll < 0.12:
            return ("1",)
        return ("v", rng.choice(names))
    operands = [random_term(rng, depth - 1, names, constants) for _ in range(rng.choice([2, 2, 3]))]
    return (rng.choice("mj"), operands)


def law(rng, names):
    """A distributive, modular or median law, whose countermodels have 5 elements."""
    p, q, r = [("v", n) for n in names[:3]]
    kind = rng.randrange(3)
    if kind == 0:
        return [], (("m", [p, ("j", [q, r])]), "<=", ("j", [("m", [p, q]), ("m", [p, r])]))
    left, right = ("m", [("j", [p, q]), r]), ("j", [p, ("m", [q, r])])
    if kind == 1:
        premises = rng.choice([[(p, "<=", r)], [(("j", [p, r]), "=", r)], []])
        # With a premise, one part of the equation holds and the other fails only in the
        # pentagon; without, the one fails in 2 elements and the other in 5, in either order.
        return premises, (left, "=", right) if rng.random() < 0.5 else (right, "=", left)
    median = [("m", [p, q]), ("m", [q, r]), ("m", [r, p])]
    return [], (("j", median), "=", ("m", [("j", [s[1][0], s[1][1]]) for s in median]))


def random_sentence(rng):
    if rng.random() < 0.25:
        return law(rng, rng.sample(NAMES, 3))
    names = rng.sample(NAMES, rng.randint(1, 4))
    constants = rng.random() < 0.4
    relations = ["<=", ">=", "="]

    def relation(depth):
        left = random_term(rng, depth, names, constants)
        return (left, rng.choice(relations), random_term(rng, depth, names, constants))

    return [relation(2) for _ in range(rng.choice([0, 0, 1, 1, 2, 3]))], relation(3)


def variables(sentence):
    found = set()

    def walk(term):
        if term[0] == "v":
            found.add(term[1])
        elif term[0] in "mj":
            for operand in term[1]:
                walk(operand)

    premises, conclusion = sentence
    for left, _, right in premises + [conclusion]:
        walk(left)
        walk(right)
    return sorted(found)


def bounded(sentence):
    premises, conclusion = sentence
    return any(s in repr(sides) for sides in premises + [conclusion] for s in ("('0',)", "('1',)"))


# The signs of each notation; every one must give the same sentence.
SIGNS = {
    "ascii": {
        "m": ["*", "*", "^", "/\\"],
        "j": ["+", " + ", "\\/"],
        "<=": [" <= ", "<=", " < "],
        ">=": [" >= ", ">="],
        "=>": [" => ", " -> ", " |- "],
        "0": ["0"],
        "1": ["1"],
    },
    "tex": {
        "m": [" \\wedge ", " \\land ", " \\sqcap ", " \\cdot ", "\\wedge ", "\\,\\wedge\\,"],
        "j": [" \\vee ", " \\lor ", " \\sqcup ", "\\vee ", "\\quad\\lor\\ "],
        "<=": [" \\leq ", " \\le ", " \\leqslant "],
        ">=": [" \\geq ", " \\ge ", " \\geqslant "],
        "=>": [" \\Rightarrow ", " \\implies ", " \\to ", " \\vdash ", " \\Longrightarrow "],
        "0": ["\\bot", "0"],
        "1": ["\\top", "1"],
    },
    "unicode": {
        "m": ["∧", " ∧ ", "⊓", "·", "⋅"],
        "j": ["∨", " ∨ ", "⊔"],
        "<=": [" ≤ ", "≤", " ⩽ ", " ≦ "],
        ">=": [" ≥ ", " ⩾ ", " ≧ "],
        "=>": [" → ", " ⟹ ", " ⟶ ", " ⊢ ", " ⇒ "],
        "0": ["⊥", "0"],
        "1": ["⊤", "1"],
    },
}


def written(sentence, notation, rng, prefix=False, comment=False, name=None):
    signs = {
        key: (lambda choices=choices: rng.choice(choices))
        for key, choices in SIGNS[notation].items()
    }

    def group(text):
        if notation == "tex" and rng.random() < 0.5:
            return rng.choice(["{%s}", "\\left(%s\\right)"]) % text
        return "(" + text + ")"

    def term(t):
        if t[0] == "v":
            return t[1]
        if t[0] in "01":
            return signs[t[0]]()
        parts = []
        for operand in t[1]:
            # A meet binds tighter than a join: only a join in a meet needs its parentheses.
            needed = operand[0] in "mj" and (t[0] == "m" or operand[0] == "j" or rng.random() < 0.3)
            parts.append(group(term(operand)) if needed else term(operand))
        text = parts[0]
        for part in parts[1:]:
            text += signs[t[0]]() + part
        return text

    def relation(left, sign, right):
        return term(left) + (" = " if sign == "=" else signs[sign]()) + term(right)

    premises, conclusion = sentence
    text = ""
    if premises:
        text = rng.choice([", ", "; "]).join(relation(*p) for p in premises) + signs["=>"]()
    elif rng.random() < 0.3:
        text = signs["=>"]().lstrip()
    text += relation(*conclusion)
    if prefix and variables(sentence):
        names = variables(sentence)
        text = rng.choice(
            [
                "forall %s: " % ", ".join(names),
                "∀%s. " % ",".join(names),
                "∀" + " ∀".join(names) + ": ",
                "\\forall %s \\colon " % ", ".join(names),
            ]
        ) + text
    if name:
        text = name + ": " + text
    if comment:
        text += rng.choice(["  # after (3.1): x <= y", " % from the paper", "\t#"])
    return text


def continued(line, rng):
    """The line as sentence-file lines: cut after a meet "/\\", a join "\\/" or at a space, before
    its comment (a "\\" in a comment is the comment's)."""
    comment = min([line.find(c) for c in "#%" if c in line] + [len(line)])
    line, rest = line[:comment], line[comment:]
    meets = [i + 2 for i in range(len(line)) if line.startswith("/\\", i) and line[i - 1 : i] != "\\"]
    joins = [
        i + 2
        for i in range(len(line))
        if line.startswith("\\/", i) and not line.startswith("\\/\\", i)
    ]
    if meets + joins and rng.random() < 0.6:
        cut = rng.choice(meets + joins)
        if cut in meets:
            return [line[:cut], line[cut:] + rest]  # the meet is kept
        return [line[:cut] + "\\", line[cut:] + rest]
    spaces = [i for i, c in enumerate(line) if c == " " and i > 0]
    if not spaces:
        return [line + rest]
    cut = rng.choice(spaces)
    return [line[:cut] + " \\", line[cut:] + rest]


def holds_by_subterm_order(sentence):
    """The least order on the subterms with the premises and the lattice rules; over bounded
    lattices 0 and 1 are below and above every subterm."""
    index, nodes = {}, []

    def node(term):
        key = (term[0], frozenset(node(o) for o in term[1])) if term[0] in "mj" else term
        if key not in index:
            index[key] = len(nodes)
            nodes.append(key)
        return index[key]

    def inequalities(left, sign, right):
        a, b = node(left), node(right)
        return ([(a, b)] if sign in ("<=", "=") else []) + ([(b, a)] if sign in (">=", "=") else [])

    premises, conclusion = sentence
    given = [pair for p in premises for pair in inequalities(*p)]
    goals = inequalities(*conclusion)
    ends = (node(("0",)), node(("1",))) if bounded(sentence) else None
    n = len(nodes)
    le = [[i == j for j in range(n)] for i in range(n)]
    for a, b in given:
        le[a][b] = True
    for i, (kind, *rest) in enumerate(nodes):
        for operand in rest[0] if kind in "mj" else ():
            if kind == "m":
                le[i][operand] = True
            else:
                le[operand][i] = True
        if ends:
            le[ends[0]][i] = le[i][ends[1]] = True
    grown = True
    while grown:
        grown = False
        for k, i, j in itertools.product(range(n), repeat=3):
            if le[i][k] and le[k][j] and not le[i][j]:
                le[i][j] = grown = True
        for i, (kind, *rest) in enumerate(nodes):
            if kind not in "mj":
                continue
            for x in range(n):
                if kind == "m" and not le[x][i] and all(le[x][o] for o in rest[0]):
                    le[x][i] = grown = True
                if kind == "j" and not le[i][x] and all(le[o][x] for o in rest[0]):
                    le[i][x] = grown = True
    return all(le[a][b] for a, b in goals)


def lattices(n):
    """Every lattice of n elements (some more than once), with 0 least and n-1 greatest."""
    inner = [(i, j) for i in range(1, n - 1) for j in range(i + 1, n - 1)]
    for mask in range(1 << len(inner)):
        le = [[i == j or i == 0 or j == n - 1 for j in range(n)] for i in range(n)]
        for bit, (i, j) in enumerate(inner):
            le[i][j] = le[i][j] or bool(mask >> bit & 1)
        triples = itertools.product(range(n), repeat=3)
        if any(le[i][k] and le[k][j] and not le[i][j] for i, j, k in triples):
            continue
        join, meet = {}, {}
        for i, j in itertools.product(range(n), repeat=2):
            upper = [k for k in range(n) if le[i][k] and le[j][k]]
            lower = [k for k in range(n) if le[k][i] and le[k][j]]
            least = [k for k in upper if all(le[k][u] for u in upper)]
            greatest = [k for k in lower if all(le[u][k] for u in lower)]
            if len(least) != 1 or len(greatest) != 1:
                break
            join[i, j], meet[i, j] = least[0], greatest[0]
        else:
            yield n, le, join, meet


LATTICES = {n: list(lattices(n)) for n in range(1, 6)}


def smallest_countermodel(sentence):
    """The fewest elements of a lattice in which the sentence fails, or None past 5."""

    def value(term, lattice, at):
        n, _, join, meet = lattice
        if term[0] == "v":
            return at[term[1]]
        if term[0] in "01":
            return 0 if term[0] == "0" else n - 1
        values = [value(o, lattice, at) for o in term[1]]
        table = meet if term[0] == "m" else join
        result = values[0]
        for v in values[1:]:
            result = table[result, v]
        return result

    def true(relation, lattice, at):
        a, b = value(relation[0], lattice, at), value(relation[2], lattice, at)
        le = lattice[1]
        return {"<=": le[a][b], ">=": le[b][a], "=": a == b}[relation[1]]

    premises, conclusion = sentence
    names = variables(sentence)
    for n, found in LATTICES.items():
        for lattice in found:
            for values in itertools.product(range(n), repeat=len(names)):
                at = dict(zip(names, values))
                if not true(conclusion, lattice, at) and all(true(p, lattice, at) for p in premises):
                    return n
    return None


def run(*arguments):
    return subprocess.run(
        [os.environ["LATTICE_HORN_PROGRAM"], *arguments], capture_output=True, timeout=120
    )


def jsonl(completed):
    return [json.loads(line) for line in completed.stdout.decode().splitlines()]


def test_every_notation_and_every_way_in_gives_the_right_verdict(tmp_path):
    rng = random.Random(2027)
    # An equation one of whose parts fails in 2 elements and the other only in 5, in both
    # orders: the countermodel is the smaller, whichever part comes first.
    a, b, c = ("v", "a"), ("v", "α"), ("v", "x₁")
    left, right = ("m", [("j", [a, b]), c]), ("j", [a, ("m", [b, c])])
    fixed = [([], (left, "=", right)), ([], (right, "=", left))]
    cases = []
    for number in range(90):
        sentence = fixed[number] if number < len(fixed) else random_sentence(rng)
        writings = []
        for notation in SIGNS:
            writings.append(written(sentence, notation, rng))
            name = "S%d" % number if rng.random() < 0.3 else None
            prefix = rng.random() < 0.7
            writings.append(written(sentence, notation, rng, prefix, comment=True, name=name))
        cases.append((sentence, writings))

    lines, at_line = [], {}
    for number, (_, writings) in enumerate(cases):
        for k, text in enumerate(writings):
            at_line[len(lines) + 1] = (number, k)
            lines.extend(continued(text, rng) if rng.random() < 0.4 else [text])
    sentences = tmp_path / "sentences.txt"
    sentences.write_text("\n".join(lines) + "\n", encoding="utf-8")
    decided = jsonl(run("check", "--format", "jsonl", str(sentences)))
    by_file = {at_line[d["line"]]: d["verdict"] for d in decided}
    everything = [(n, k, text) for n, (_, ws) in enumerate(cases) for k, text in enumerate(ws)]
    arguments = [part for _, _, text in everything for part in ("-e", text)]
    by_argument = [d["verdict"] for d in jsonl(run("check", "--format", "jsonl", *arguments))]
    assert len(by_argument) == len(everything)

    # The first writing of each sentence, one a line, for its evidence.
    firsts = tmp_path / "firsts.txt"
    firsts.write_text("\n".join(ws[0] for _, ws in cases) + "\n", encoding="utf-8")
    evidence = tmp_path / "evidence"
    assert run("check", "-q", "--evidence", str(evidence), str(firsts)).returncode in (0, 1)

    sizes = set()
    counts = {True: 0, False: 0}
    for number, (sentence, writings) in enumerate(cases):
        holds = holds_by_subterm_order(sentence)
        counts[holds] += 1
        smallest = smallest_countermodel(sentence)
        assert not (holds and smallest is not None), writings[0]
        verdict = "holds" if holds else "does not hold"
        for k, text in enumerate(writings):
            assert by_argument[number * len(writings) + k] == verdict, text
            assert by_file[number, k] == verdict, text
            assert lattice_horn.decide(text).holds == holds, text

        document = evidence / ("firsts@%d.json" % (number + 1))
        checked = run("verify", str(firsts), str(document))
        assert checked.returncode == 0, (writings[0], checked.stdout)
        model = json.loads(document.read_text())["countermodel"] if not holds else None
        if smallest is not None:
            assert model["elements"] == smallest, writings[0]
            sizes.add(smallest)

        # convert's data files (two for an equation), decided by check as data files.
        text = writings[rng.randrange(len(writings))]
        converted = run("convert", "--", text)
        assert converted.returncode == 0, (text, converted.stderr)
        data = tmp_path / ("data%d.txt" % number)
        data.write_bytes(converted.stdout)
        parts = [d["verdict"] for d in jsonl(run("check", "--format", "jsonl", str(data)))]
        assert len(parts) == (2 if sentence[1][1] == "=" else 1), text
        assert set(parts) <= {"holds", "does not hold"}, (text, parts)
        assert all(p == "holds" for p in parts) == holds, (text, parts)

    # Both verdicts are common, and the countermodels are not all of one size.
    assert counts[True] > 20 and counts[False] > 20
    assert {2, 5} <= sizes
