#!/usr/bin/python3
"""Writes the benchmark data files into a folder; the same seed gives the same bytes.

    make_instances.py OUTDIR [--seed N]

Instances (every file ends its lines in CR LF):

  largest       255 variables in all, 500 reduced premises, premise lines of 250 to 255
                characters, one premise nested as deep as a line allows and one whose
                alternating operators make the reduction create auxiliary variables level by
                level.
  passes_<g>x<m> the closure computation at its slowest: a cycle of m chain variables that a
                learner can only walk one step per pass (the chain premises are listed against
                the direction of the walk), and g learners, each let in only when the one before
                has walked the whole cycle. About g * (m - 2) passes.
  chain_255     255 variables in one chain a1 < a2 < ... listed from the top, 254 premises: the
                reach of every closure doubles with each pass, since the premises of its members
                apply to it too (9 passes).
  random_<n>    random reduced and compound premises over many variables.
  long_line     the largest sentence behind a preamble line of 32 MB and with a 4 MB comment on a
                premise line: the reader keeps 255 characters of a line, whatever its length.
  long_preamble the largest sentence behind 200,000 preamble lines.

The script also counts the variables and reduced premises each sentence makes, with the same
rules as the program's reduction, so that `largest` hits both limits exactly.

    make_instances.py --corpus OUTDIR [--seed N]
    make_instances.py --stream COUNT [--seed N]

write the corpora of the check mode instead (CR LF, several sentences per file, a note line
between sentences, which the check mode passes over):

  small.txt       100,000 small sentences: 5 to 8 variables, up to 6 premises of up to two
                  levels of operators; a little over half hold.
  small-sample/   the first 500 of them, one file each, for the dialogue's side of the comparison.
  limits.txt      200 sentences at both limits (255 variables, 500 reduced premises), each made as
                  `largest` is, with other names and premises.

--stream writes COUNT small sentences to standard output (the same ones as small.txt for the first
100,000), for a stream too long to keep on disk.
"""

import argparse
import os
import random
import string
import sys

CRLF = "\r\n"
MAX_VARIABLES = 255
MAX_PREMISES = 500
MAX_LINE = 255


def data_file(name, variables, premises, conclusion, preamble=()):
    lines = list(preamble)
    lines += ["\\name", name, "\\variables"]
    # Variable lines stay within the 255 characters that a line keeps.
    row = []
    for v in variables:
        if len(", ".join(row + [v])) > 240:
            lines.append(", ".join(row))
            row = []
        row.append(v)
    if row:
        lines.append(", ".join(row))
    lines.append("\\premises")
    lines += premises
    lines += ["\\conclusion", conclusion, "\\end"]
    return CRLF.join(lines) + CRLF


# ---- counting with the reduction's rules -------------------------------------------------------
# A term is a variable name (str) or (operator, [operands]). Parentheses only group; they change
# neither the count of variables nor of reduced premises.


def is_plain(term, op):
    if isinstance(term, str):
        return True
    return term[0] == op and all(isinstance(t, str) for t in term[1])


class Counter:
    def __init__(self, user_count):
        self.variables = user_count
        self.premises = 0

    def aux(self):
        self.variables += 1
        return "@%d" % self.variables

    def reduce(self, left, right):
        if is_plain(left, "*") and is_plain(right, "+"):
            self.premises += 1
            return
        if not is_plain(left, "*"):
            op, operands = left
            if op == "+":
                for a in operands:
                    self.reduce(a, right)
            else:
                names = [self.name_for(a) for a in operands]
                self.reduce(("*", names) if len(names) > 1 else names[0], right)
            return
        op, operands = right
        if op == "*":
            for b in operands:
                self.reduce(left, b)
        else:
            names = [self.name_for(b) for b in operands]
            self.reduce(left, ("+", names) if len(names) > 1 else names[0])

    def name_for(self, term):
        if isinstance(term, str):
            return term
        name = self.aux()
        self.reduce(term, name)
        self.reduce(name, term)
        return name

    def conclusion_side(self, term):
        if isinstance(term, str):
            return
        name = self.aux()
        self.reduce(name, term)
        self.reduce(term, name)


def text(term, top=True):
    if isinstance(term, str):
        return term
    op, operands = term
    inner = op.join(text(t, False) for t in operands)
    return inner if top else "(" + inner + ")"


def premise_line(left, right):
    # No spaces: the 255 characters of a line are counted before its spaces are deleted.
    return text(left) + "<" + text(right)


# ---- largest -----------------------------------------------------------------------------------


def user_names(count, rng):
    """Names of 1 to 4 letters and digits, all different; long ones make long lines."""
    short = list(string.ascii_letters)
    names = short[:40]
    while len(names) < count:
        candidate = rng.choice(string.ascii_letters) + "".join(
            rng.choice(string.ascii_letters + string.digits) for _ in range(3))
        if candidate not in names:
            names.append(candidate)
    return names


def deep_join(names):
    """((((a+b)+c)+d)...)+z: nested as deep as one line allows, one premise per operand."""
    term = names[0]
    for n in names[1:]:
        term = ("+", [term, n])
    return term


def alternating(names, depth):
    """x1*(x2+(x3*(x4+...))): every level is an operand that needs an auxiliary variable."""
    term = ("*" if depth % 2 else "+", [names[depth], names[depth + 1]])
    for level in range(depth - 1, -1, -1):
        term = ("*" if level % 2 == 0 else "+", [names[level], term])
    return term


def wide_premise(rng, names, length_goal):
    """A reduced premise of 4-letter names, about length_goal characters long."""
    long_names = [n for n in names if len(n) == 4]
    count = (length_goal + 1) // 5
    chosen = rng.sample(long_names, count)
    half = count // 2
    return ("*", chosen[:half]), ("+", chosen[half:])


def fits(line):
    return len(line.replace(" ", "")) <= MAX_LINE


def make_largest(rng):
    for user_count in range(250, 40, -1):
        names = user_names(user_count, rng)
        counter = Counter(user_count)
        premises = []

        # Deepest nesting of one line: single-letter operands, 4 characters per level.
        letters = names[:40]
        deep = [letters[i % 40] for i in range(64)]
        while not fits(premise_line(deep_join(deep), "Zz")):
            deep.pop()
        premises.append(premise_line(deep_join(deep), letters[1]))
        counter.reduce(deep_join(deep), letters[1])

        # Alternating operators: the auxiliary variables of one level tie in the next.
        nest = alternating(letters, 7)
        premises.append(premise_line(nest, letters[39]))
        counter.reduce(nest, letters[39])

        conclusion_left = ("+", [letters[0], ("*", [letters[2], letters[3]])])
        conclusion_right = ("*", [letters[4], ("+", [letters[5], letters[6]])])
        trial = Counter(counter.variables)
        trial.conclusion_side(conclusion_left)
        trial.conclusion_side(conclusion_right)
        conclusion_vars = trial.variables - counter.variables
        conclusion_premises = trial.premises

        if counter.variables + conclusion_vars != MAX_VARIABLES:
            continue
        while counter.premises + conclusion_premises < MAX_PREMISES:
            left, right = wide_premise(rng, names, rng.randint(250, 255))
            line = premise_line(left, right)
            assert fits(line), line
            premises.append(line)
            counter.reduce(left, right)
        assert counter.premises + conclusion_premises == MAX_PREMISES
        conclusion = premise_line(conclusion_left, conclusion_right)
        return names, premises, conclusion
    raise SystemExit("no split of the variables hits both limits")


# ---- adversarial pass counts -------------------------------------------------------------------


def short_names(count):
    alphabet = string.ascii_letters + string.digits
    names = [c for c in string.ascii_letters]
    for first in string.ascii_letters:
        for second in alphabet:
            names.append(first + second)
    return names[:count]


def gated_cycle(learners, chain):
    """The learners walk a cycle of chain variables one step per pass, one learner after the other.

    Every chain premise needs the guard t on its meet side, so only learners (which lie below t)
    walk; a chain variable's own closure stays itself. The premises of the cycle are listed against
    the direction of the walk, so that a premise that becomes applicable within a pass has already
    been passed over. Learner j is let in by a_j < a_(j-1) + x_e: the meet of a_(j-1) and x_e is x_e
    exactly once a_(j-1) has walked to x_e, the last chain variable it reaches.
    """
    names = short_names(1 + chain + learners)
    t = names[0]
    x = names[1:1 + chain]
    a = names[1 + chain:]
    premises = []
    for i in range(chain - 1, -1, -1):
        premises.append("%s*%s < %s" % (t, x[i], x[(i + 1) % chain]))
    start = 0
    premises.append("%s < %s" % (a[0], t))
    premises.append("%s < %s" % (a[0], x[start]))
    last = (start - 1) % chain
    for j in range(1, learners):
        premises.append("%s < %s" % (a[j], t))
        premises.append("%s < %s + %s" % (a[j], a[j - 1], x[last]))
        last = (last - 1) % chain
    conclusion = "%s < %s" % (a[-1], x[last])
    return names, premises, conclusion


def chain_all(count):
    names = short_names(count)
    premises = ["%s < %s" % (names[i], names[i + 1]) for i in range(count - 2, -1, -1)]
    return names, premises, "%s < %s" % (names[0], names[-1])


def random_sentence(rng, variable_count, premise_goal):
    names = short_names(variable_count)
    premises = []
    counter = Counter(variable_count)
    while True:
        size = rng.randint(1, 3)
        left = rng.sample(names, size)
        right = rng.sample(names, rng.randint(1, 3))
        if rng.random() < 0.2:
            left_term = ("+", [("*", left[:2]) if len(left) > 1 else left[0], rng.choice(names)])
        else:
            left_term = ("*", left) if size > 1 else left[0]
        right_term = ("+", right) if len(right) > 1 else right[0]
        trial = Counter(counter.variables)
        trial.reduce(left_term, right_term)
        if counter.premises + trial.premises > premise_goal or trial.variables > MAX_VARIABLES - 2:
            break
        counter.variables = trial.variables
        counter.premises += trial.premises
        premises.append(premise_line(left_term, right_term))
    conclusion = "%s < %s" % (rng.choice(names), rng.choice(names))
    return names, premises, conclusion


# ---- corpora of the check mode -----------------------------------------------------------------

SMALL_NAMES = "abcdefgh"
SMALL_CORPUS = 100000
DIALOGUE_SAMPLE = 500
LIMITS_CORPUS = 200


def small_term(rng, names, levels):
    """A variable, or a join or meet of 2 or 3 smaller terms, at most `levels` operators deep."""
    if levels == 0 or rng.random() < 0.4:
        return rng.choice(names)
    op = rng.choice("+*")
    return (op, [small_term(rng, names, levels - 1) for _ in range(rng.randint(2, 3))])


def small_sentence(rng, number):
    names = list(SMALL_NAMES[:rng.randint(5, 8)])
    premises = [(small_term(rng, names, 2), small_term(rng, names, 2))
                for _ in range(rng.randint(0, 6))]
    if premises and rng.random() < 0.35:
        # A consequence of one premise: its left side made smaller, its right side larger.
        left, right = rng.choice(premises)
        conclusion = (("*", [left, rng.choice(names)]), ("+", [right, rng.choice(names)]))
    elif rng.random() < 0.1:
        a, b = rng.sample(names, 2)
        conclusion = (("*", [a, b]), ("+", [a, b]))
    else:
        conclusion = (small_term(rng, names, 2), small_term(rng, names, 2))
    return data_file("small %d" % number, names, [premise_line(l, r) for l, r in premises],
                     premise_line(*conclusion), preamble=["sentence %d of the stream" % number])


def small_stream(seed, count):
    rng = random.Random(seed)
    for number in range(1, count + 1):
        yield small_sentence(rng, number)


def write_corpus(outdir, seed):
    os.makedirs(os.path.join(outdir, "small-sample"), exist_ok=True)
    with open(os.path.join(outdir, "small.txt"), "w", newline="") as corpus:
        for number, sentence in enumerate(small_stream(seed, SMALL_CORPUS), 1):
            corpus.write(sentence)
            if number <= DIALOGUE_SAMPLE:
                path = os.path.join(outdir, "small-sample", "%03d.txt" % number)
                with open(path, "w", newline="") as one:
                    one.write(sentence)
    with open(os.path.join(outdir, "limits.txt"), "w", newline="") as corpus:
        for number in range(1, LIMITS_CORPUS + 1):
            names, premises, conclusion = make_largest(random.Random(seed * 1000 + number))
            corpus.write(data_file("at the limits %d" % number, names, premises, conclusion,
                                   preamble=["sentence %d at the limits" % number]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir", nargs="?")
    parser.add_argument("--seed", type=int, default=20240601)
    parser.add_argument("--gated", action="append", default=[],
                        help="extra passes instance LEARNERSxCHAIN, e.g. 100x150")
    parser.add_argument("--corpus", metavar="OUTDIR", help="write the check mode's corpora")
    parser.add_argument("--stream", metavar="COUNT", type=int,
                        help="write COUNT small sentences to standard output")
    args = parser.parse_args()
    if args.stream is not None:
        out = os.fdopen(sys.stdout.fileno(), "w", newline="", buffering=1 << 20)
        try:
            for sentence in small_stream(args.seed, args.stream):
                out.write(sentence)
            out.flush()
        except BrokenPipeError:
            pass
        return
    if args.corpus:
        write_corpus(args.corpus, args.seed)
        return
    if not args.outdir:
        parser.error("OUTDIR, --corpus OUTDIR or --stream COUNT is needed")
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)

    def write(name, content):
        with open(os.path.join(args.outdir, name + ".dat"), "w", newline="") as f:
            f.write(content)

    names, premises, conclusion = make_largest(rng)
    write("largest", data_file("largest of all", names, premises, conclusion))

    # The highest pass count found: see docs/performance.md for the search.
    for shape in ["127x127"] + args.gated:
        learners, chain = (int(n) for n in shape.split("x"))
        names, premises, conclusion = gated_cycle(learners, chain)
        write("passes_%dx%d" % (learners, chain),
              data_file("gated cycle %s" % shape, names, premises, conclusion))

    names, premises, conclusion = chain_all(MAX_VARIABLES)
    write("chain_255", data_file("one chain from the top", names, premises, conclusion))

    names, premises, conclusion = random_sentence(rng, 200, MAX_PREMISES)
    write("random_200", data_file("random", names, premises, conclusion))

    names, premises, conclusion = make_largest(random.Random(args.seed))
    long_comment = premises[2] + " {" + "c" * (4 << 20)
    premises = premises[:2] + [long_comment] + premises[3:]
    write("long_line", data_file("largest behind a long line", names, premises, conclusion,
                                 preamble=["x" * (32 << 20)]))
    preamble = ["preamble line %d of the sentence's story" % i for i in range(200000)]
    write("long_preamble", data_file("largest behind a long preamble", names, premises[:2] +
                                     premises[3:] + [premises[2]], conclusion, preamble=preamble))


if __name__ == "__main__":
    main()
