"""Errors of sentences and files: where they lie, what they say, and never a crash."""

import os
import random

import pytest

import lattice_horn
from conftest import data_file

# A data file's text, the line of its error, the start of the message and a text in its hint.
DATA_FILE_ERRORS = [
    (data_file("n", "a, b", ["a<c"], "a<b"), 6, "46:", ""),
    (data_file("n", "a, b", ["a<=b"], "a<b"), 6, "", "<"),
    # The reader finds two equal names when it reaches the line after them.
    (data_file("n", "a, a", [], "a<a"), 5, "12:", ""),
    (data_file("n", "abcde", [], "a<a"), 4, "61:", ""),
    (data_file("n", "a, b", ["(a+b<a"], "a<b"), 6, "78:", ""),
    (data_file("n", "a, b", ["a+<b"], "a<b"), 6, "82:", ""),
    (data_file("n", "a, b", [], "a<b").replace("\\end", "\\edn"), 8, "17:", ""),
    ("notes\r\n" + data_file("n", "a", [], "a<a").replace("\\conclusion\r\na<a\r\n", ""), 7,
     "", ""),
]


@pytest.mark.parametrize("text, line, message, hint", DATA_FILE_ERRORS)
def test_data_file_errors_name_their_line(text, line, message, hint):
    with pytest.raises(lattice_horn.SentenceError) as raised:
        lattice_horn.decide(text)
    error = raised.value
    assert isinstance(error, ValueError)
    if line is not None:
        assert error.line == line, str(error)
    assert error.message.startswith(message), str(error)
    assert hint in error.hint, str(error)
    assert str(error.line) in str(error) if error.line else True


def test_errors_of_a_files_sentence_count_the_files_lines(tmp_path):
    path = tmp_path / "two.txt"
    path.write_bytes(
        (data_file("one", "a", [], "a<a") + "between\r\n" + data_file("two", "a", ["a<b"], "a<a"))
        .encode()
    )
    first, second = lattice_horn.read(path)
    assert (first.line, second.line) == (1, 10)
    assert lattice_horn.decide(first).holds
    with pytest.raises(lattice_horn.SentenceError) as raised:
        lattice_horn.decide(second)
    assert raised.value.line == 15 and raised.value.file == str(path)
    assert str(raised.value).startswith(str(path) + ":15: 46:")
    assert lattice_horn.decide_many([first, second], errors="return")[1].line == 15


# A sentence of the language, the column of its error, a text of the message and of the hint.
LANGUAGE_ERRORS = [
    ("x v y <= z", 3, '"v" stands between two operands', '"+"'),
    # A str is read whole, as the command line reads a sentence: trailing spaces count.
    ("x <= ", 6, "missing operand", ""),
    ("(x <= y", 1, "unbalanced parentheses", ")"),
    ("x <= y)", 7, "unbalanced parentheses", ""),
    ("x <= y <= z", 8, "two relations", "two inequalities"),
    ("x", 2, "missing relation", ""),
    ("", 1, "empty sentence", ""),
    ("Name: ", 7, "empty sentence", ""),
    ("x <= y$", 7, 'unknown character "$"', ""),
    ("a <= b =>", 10, "missing operand", ""),
    ("a <= b => c <= d => e <= f", 18, "second arrow", '","'),
    ("a+*b <= c", 3, "missing operand", ""),
    ("()<=a", 1, "empty parentheses", ""),
    ("x \u2264 y \u2228 z$", 10, 'unknown character "$"', ""),
]


@pytest.mark.parametrize("text, column, message, hint", LANGUAGE_ERRORS)
def test_language_errors_name_their_column(text, column, message, hint):
    with pytest.raises(lattice_horn.SentenceError) as raised:
        lattice_horn.decide(text)
    error = raised.value
    assert (error.line, error.column) == (1, column), str(error)
    assert message in error.message and hint in error.hint, str(error)
    assert str(error).startswith("1:%d: " % column)


def test_errors_of_a_sentence_file_count_the_files_lines(tmp_path):
    path = tmp_path / "laws.txt"
    path.write_text(
        "# classical laws\n"
        "\n"
        "Absorption: x*(x+y) = x   % a comment\n"
        "Modular: x <= z => (x+y)*z \\\n"
        "   <= x + y*z\n"
        "Broken: x <= y \\\n"
        "   <= z\n"
        "x*0 = 0\r\n"
    )
    sentences = lattice_horn.read(path)
    assert [(s.line, s.kind) for s in sentences] == [(3, "language"), (4, "language"),
                                                     (6, "language"), (8, "language")]
    results = lattice_horn.decide_many(sentences, errors="return")
    assert [r.holds for k, r in enumerate(results) if k != 2] == [True, False, True]
    assert [r.name for k, r in enumerate(results) if k != 2] == ["Absorption", "Modular",
                                                                 "x*0 = 0"]
    error = results[2]
    assert (error.file, error.line, error.column) == (str(path), 7, 4)
    assert str(error).startswith("%s:7:4: two relations" % path)
    assert results[0].evidence["line"] == 3 and results[0].evidence["file"] == str(path)


def test_premises_and_conclusion_errors_say_which():
    with pytest.raises(lattice_horn.SentenceError, match=r"^premise 2, column 3: missing operand"):
        lattice_horn.decide(premises=["a<=b", "a+<b"], conclusion="a<b")
    with pytest.raises(lattice_horn.SentenceError) as raised:
        lattice_horn.decide(premises=["a<=b"], conclusion="(a<b")
    assert raised.value.message.startswith("the conclusion, column 1: unbalanced")
    assert (raised.value.column, raised.value.text) == (1, "(a<b")
    with pytest.raises(lattice_horn.SentenceError, match="line end"):
        lattice_horn.decide(premises=["a<b\n b<c"], conclusion="a<b")
    with pytest.raises(lattice_horn.SentenceError, match="colon"):
        lattice_horn.decide(premises=[], conclusion="a<b", name="a: b")


def test_texts_that_are_not_one_sentence():
    one = data_file("n", "a", [], "a<a")
    with pytest.raises(lattice_horn.SentenceError, match="2 sentences"):
        lattice_horn.decide(one + one)
    with pytest.raises(lattice_horn.SentenceError, match="2 sentences") as raised:
        lattice_horn.decide("a <= b\nb <= a")
    assert raised.value.line == 2
    with pytest.raises(TypeError):
        lattice_horn.decide()
    with pytest.raises(TypeError):
        lattice_horn.decide(one, conclusion="a<a")
    with pytest.raises(TypeError):
        lattice_horn.decide(42)
    for wrong in [-1, 1.5, True, "10"]:
        with pytest.raises(ValueError, match="search_limit"):
            lattice_horn.decide("a <= b", search_limit=wrong)


def test_read_refuses_a_file_without_sentences(tmp_path):
    path = tmp_path / "no.txt"
    path.write_bytes(b"\\Name\r\nx\r\n")
    with pytest.raises(lattice_horn.SentenceError) as raised:
        lattice_horn.read(path)
    assert "\\name" in raised.value.hint
    with pytest.raises(FileNotFoundError):
        lattice_horn.read(tmp_path / "missing.txt")
    (tmp_path / "empty.txt").write_bytes(b"")
    assert lattice_horn.read(tmp_path / "empty.txt") == []


def test_limits_are_errors_that_name_them():
    chain = ", ".join("a%d <= a%d" % (k, k + 1) for k in range(260)) + " => a0 <= a1"
    with pytest.raises(lattice_horn.SentenceError, match="261 variables.*the limit is 255"):
        lattice_horn.decide(chain)
    many = ", ".join(["a*b <= c"] * 600) + " => a <= c"
    with pytest.raises(lattice_horn.SentenceError, match="600 reduced premises; the limit is 500"):
        lattice_horn.decide(many, evidence=False)
    # A data file meets the reader's own limits.
    names = ["v%d" % k for k in range(256)]
    lines = data_file("n", "", [], "v0<v1").split("\r\n")
    lines[3:4] = [", ".join(names[k : k + 20]) for k in range(0, 256, 20)]
    with pytest.raises(lattice_horn.SentenceError, match="too many variables"):
        lattice_horn.decide("\r\n".join(lines))
    with pytest.raises(lattice_horn.SentenceError, match="255 characters"):
        lattice_horn.decide(data_file("n", "a, b", ["a<" + "+".join(["b"] * 200)], "a<b"))


def mutations(rng, seed_texts, count):
    """Texts made from real sentences by changing, dropping and repeating characters."""
    alphabet = "ab()+*<=>01;:#%\\{} ,\r\n\x1a@\x00\xff\u2228\u2264name"
    for _ in range(count):
        text = list(rng.choice(seed_texts))
        for _ in range(rng.randint(1, 6)):
            at = rng.randrange(len(text) + 1)
            action = rng.randrange(3)
            if action == 0:
                text.insert(at, rng.choice(alphabet))
            elif action == 1 and at < len(text):
                del text[at]
            elif at < len(text):
                text[at : at + 1] = text[at : at + rng.randint(1, 40)] * rng.randint(2, 9)
        yield "".join(text)


# The faults of the program itself that the random inputs reach: none may.
INTERNAL_FAULTS = []


def outcome_of(call):
    try:
        result = call()
    except lattice_horn.SentenceError as error:
        assert error.message
        return "error"
    except RuntimeError as fault:
        # Never a crash; but a fault of the program is not an answer either.
        INTERNAL_FAULTS.append(str(fault))
        return "error"
    return result


def test_random_input_ends_in_an_error_or_a_result(examples, tmp_path):
    from test_decide import LANGUAGE

    rng = random.Random(17)
    seeds = [path.read_text(errors="surrogateescape") for path in examples]
    inputs = list(mutations(rng, seeds, 1500))
    inputs += list(mutations(rng, [sentence for sentence, *_ in LANGUAGE], 1500))
    inputs += [bytes(rng.randrange(256) for _ in range(rng.randrange(300))) for _ in range(300)]
    inputs += [
        "".join(chr(rng.choice([rng.randrange(0x20, 0x7F), rng.randrange(0x110000)]))
                for _ in range(rng.randrange(80)))
        for _ in range(300)
    ]
    inputs += ["\\name" + text if isinstance(text, str) else b"\\name" + text
               for text in inputs[-600:]]
    verdicts = {"error": 0, True: 0, False: 0}
    path = tmp_path / "fuzz.txt"
    for k, text in enumerate(inputs):
        outcome = outcome_of(lambda: lattice_horn.decide(text, evidence=k % 2 == 0))
        verdicts[outcome if outcome == "error" else outcome.holds] += 1
        if outcome != "error" and outcome.evidence is not None and "\\name" in str(text):
            assert lattice_horn.verify(text, outcome), text
        path.write_bytes(text if isinstance(text, bytes) else lattice_horn._sentences.as_bytes(text))
        read = outcome_of(lambda: lattice_horn.read(path))
        if read != "error":
            for sentence in read:
                outcome_of(lambda: lattice_horn.decide(sentence))
    # The mutations reach the verdicts as well as the errors.
    assert verdicts["error"] > 100 and verdicts[True] > 20 and verdicts[False] > 20, verdicts
    # The reader refuses every line that is no term as a data error: no input reaches a design
    # error of the engine.
    assert not INTERNAL_FAULTS, INTERNAL_FAULTS[:5]


class Integer:
    """An integer of another library, as Sage's preparser makes them: an int only by __index__."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def test_any_integer_is_taken_and_every_refusal_is_the_modules_own(tmp_path):
    for limit in [0, 100]:
        limited = lattice_horn.decide("x*(y+z) <= x*y + x*z", search_limit=Integer(limit))
        assert limited.evidence["countermodel"]["construction"]["search_limit"] == limit
    many = lattice_horn.decide_many(["x <= y", "x*y <= x"], jobs=Integer(2))
    assert [r.holds for r in many] == [False, True]
    assert lattice_horn.decide_many(["x*y <= x"] * 3, jobs=2**100)[2].holds
    for wrong in [True, Integer(-1), 2**62 + 1, 2**64, 1.0]:
        with pytest.raises(ValueError, match="^search_limit is a whole number"):
            lattice_horn.decide("x <= y", search_limit=wrong)
    for wrong in [False, True, 0, Integer(0), 2.0, "2"]:
        with pytest.raises(ValueError, match="^jobs is a whole number"):
            lattice_horn.decide_many(["x <= y"], jobs=wrong)
    # A Sentence's line, and its file, reach the engine only when it can count with them.
    sentence = lattice_horn.Sentence(data_file("n", "a, b", ["a<c"], "a<b"), "f.txt", 1)
    for line, error_line in [(Integer(3), 8), (2**30, 2**30 + 5)]:
        sentence.line = line
        for outcome in [lattice_horn.decide_many([sentence], errors="return")[0],
                        pytest.raises(lattice_horn.SentenceError, lattice_horn.decide, sentence)
                        .value]:
            assert (outcome.line, outcome.file) == (error_line, "f.txt")
    for line in [0, -5, 2**30 + 1, 2**31, 2**64, 1.5, None, True]:
        sentence.line = line
        with pytest.raises(ValueError, match="^a Sentence's line is a whole number"):
            lattice_horn.decide(sentence)
        with pytest.raises(ValueError, match="^a Sentence's line is a whole number"):
            lattice_horn.decide_many([sentence])
    sentence.line = 1
    for file, named in [(tmp_path / "p.txt", str(tmp_path / "p.txt")), (b"b.txt", "b.txt"),
                        ("caf\udce9.txt", "caf\ufffd.txt")]:
        holding = lattice_horn.Sentence("x*y <= x", file, 1)
        assert lattice_horn.decide(holding).evidence["file"] == named
        assert lattice_horn.decide_many([holding])[0].evidence["file"] == named
    with pytest.raises(TypeError, match="^a Sentence's file is"):
        lattice_horn.decide(lattice_horn.Sentence("x <= y", 42, 1))


def test_read_takes_no_file_descriptor():
    readable, writable = os.pipe()
    os.write(writable, b"x <= y\n")
    os.close(writable)
    try:
        with pytest.raises(TypeError):
            lattice_horn.read(readable)
        assert os.read(readable, 100) == b"x <= y\n"  # still open, and unread
    finally:
        os.close(readable)


# A premise or the conclusion given on its own, what it is given as, and the column and the text
# of the refusal: each is one relation, so that joined they make the sentence given and no other.
PARTS_THAT_ARE_NOT_ONE_RELATION = [
    ("x <= y # note", "premise 1", 8, '"#" would start a comment'),
    ("x <= y % note", "the conclusion", 8, '"%" would start a comment'),
    ("#", "premise 1", 1, '"#" would start a comment'),
    ("n: x <= y", "premise 1", 2, "a name before a colon"),
    ("n: x <= y", "the conclusion", 2, "a name before a colon"),
    ("x <= y => y <= z", "premise 1", 1, "premises and an arrow"),
    ("x <= y => y <= z", "the conclusion", 1, "premises and an arrow"),
    ("x <= y, y <= z", "premise 1", 15, "several inequalities but no arrow"),
    ("x <= y; y <= z", "the conclusion", 15, "several inequalities but no arrow"),
]


@pytest.mark.parametrize("part, given_as, column, message", PARTS_THAT_ARE_NOT_ONE_RELATION)
def test_a_part_given_on_its_own_is_one_relation(part, given_as, column, message):
    if given_as == "premise 1":
        arguments = {"premises": [part, "y <= z"], "conclusion": "x <= z"}
    else:
        arguments = {"premises": ["x <= y"], "conclusion": part}
    for decided in [lambda: lattice_horn.decide(**arguments),
                    lambda: lattice_horn.decide_many([arguments])]:
        with pytest.raises(lattice_horn.SentenceError) as raised:
            decided()
        error = raised.value
        assert error.message.startswith("%s, column %d: %s" % (given_as, column, message)), error
        assert (error.column, error.text, error.line) == (column, part, None)
    with pytest.raises(lattice_horn.SentenceError):
        lattice_horn.verify(arguments, lattice_horn.decide("x <= y, y <= z => x <= z"))


def test_parts_that_a_reading_of_their_own_takes_for_something_else():
    # A quantifier prefix is read as one where the sentence begins, and as a name elsewhere.
    with pytest.raises(lattice_horn.SentenceError):
        lattice_horn.decide(premises=["x <= y"], conclusion="forall x, y: y <= x")
    for name in ["forall x", "\u2200x,y", " Meet ", b"Meet"]:
        try:
            result = lattice_horn.decide(premises=["a <= b"], conclusion="a*b = a", name=name)
        except lattice_horn.SentenceError:
            continue
        text = name.decode() if isinstance(name, bytes) else name
        assert (result.name, result.holds) == (text.strip(), True)


def test_a_name_given_apart_holds_no_comment_sign():
    for name in ["a # b", "a % b", "a: b", "a\nb"]:
        with pytest.raises(lattice_horn.SentenceError, match="^a name holds no colon"):
            lattice_horn.decide(premises=["x <= y"], conclusion="y <= x", name=name)
    # Whatever the name, the parts make a sentence of the language, never a data file.
    for name in ["Meet (1)", "\\end", "\\name x"]:
        named = lattice_horn.decide(premises=["x <= y"], conclusion="x*y = x", name=name)
        assert (named.name, named.holds) == (name, True)


# Texts that the module and the command line must read alike.
TEXTS_READ_AS_THE_COMMAND_LINE_READS_THEM = [
    "x <= y # note",
    "x*y <= x % note",
    "Meet: x*y <= x",
    "x <= ",
    "x /\\premises <= x",
    "x <= y \\",
    "x <= z => (x+y)*z <= x + y*z",
    "x*0 = 0",
    "  x + y >= y  ",
]


@pytest.mark.skipif("LATTICE_HORN_PROGRAM" not in os.environ, reason="the program's path is not set")
def test_a_text_is_read_as_the_command_line_reads_a_sentence():
    import subprocess

    program = os.environ["LATTICE_HORN_PROGRAM"]
    decided = lattice_horn.decide_many(TEXTS_READ_AS_THE_COMMAND_LINE_READS_THEM, errors="return")
    for text, many in zip(TEXTS_READ_AS_THE_COMMAND_LINE_READS_THEM, decided):
        shown = subprocess.run([program, "check", "-e", text], capture_output=True, text=True)
        try:
            result = lattice_horn.decide(text)
        except lattice_horn.SentenceError as error:
            expected = "<command line>:1:%d: error: %s" % (error.column, error.message)
            assert shown.stdout.startswith(expected), (text, shown.stdout, str(error))
            assert isinstance(many, lattice_horn.SentenceError) and str(many) == str(error)
            continue
        verdict = "holds" if result.holds else "does not hold"
        assert shown.stdout.startswith("<command line>:1: %s" % verdict), (text, shown.stdout)
        assert many.holds is result.holds and many.name == result.name
    # A sentence of a file is read as its file reads it: there, "#" and "%" start comments.
    file_sentence = lattice_horn.Sentence("x*y <= x   # a law", "laws.txt", 3, "language")
    assert lattice_horn.decide(file_sentence).holds
    assert lattice_horn.decide_many([file_sentence])[0].holds
