"""Errors of sentences and files: where they lie, what they say, and never a crash."""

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


def test_premises_and_conclusion_errors_say_which():
    with pytest.raises(lattice_horn.SentenceError, match=r"^premise 2: 82:"):
        lattice_horn.decide(premises=["a<b", "a+<b"], conclusion="a<b")
    with pytest.raises(lattice_horn.SentenceError, match=r"^the conclusion: 78:"):
        lattice_horn.decide(premises=["a<b"], conclusion="(a<b")
    with pytest.raises(lattice_horn.SentenceError, match="line end"):
        lattice_horn.decide(premises=["a<b\r\n\\conclusion"], conclusion="a<b")


def test_texts_that_are_not_one_sentence():
    one = data_file("n", "a", [], "a<a")
    with pytest.raises(lattice_horn.SentenceError, match="2 sentences"):
        lattice_horn.decide(one + one)
    with pytest.raises(lattice_horn.SentenceError, match="name"):
        lattice_horn.decide("just words")
    with pytest.raises(TypeError):
        lattice_horn.decide()
    with pytest.raises(TypeError):
        lattice_horn.decide(one, conclusion="a<a")
    with pytest.raises(TypeError):
        lattice_horn.decide(42)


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
    names = ["v%d" % k for k in range(256)]
    text = data_file("n", ", ".join(names[:20]), [], "v0<v1")
    lines = text.split("\r\n")
    lines[3:4] = [", ".join(names[k : k + 20]) for k in range(0, 256, 20)]
    with pytest.raises(lattice_horn.SentenceError, match="too many variables"):
        lattice_horn.decide("\r\n".join(lines))
    premises = ["(a+b)*(a+b)<a*b"] * 200
    with pytest.raises(lattice_horn.SentenceError, match="500 reduced premises"):
        lattice_horn.decide(premises=premises, conclusion="a<b")
    with pytest.raises(lattice_horn.SentenceError, match="255 characters"):
        lattice_horn.decide(premises=["a<" + "+".join(["b"] * 200)], conclusion="a<b")


def mutations(rng, seed_texts, count):
    """Texts made from real sentences by changing, dropping and repeating characters."""
    alphabet = "ab()+*<\\{} ,\r\n\x1a@\x00\xff\u2228name"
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


# Internal faults that typing mistakes still reach in the engine's reading of data files.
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
    rng = random.Random(17)
    seeds = [path.read_text(errors="surrogateescape") for path in examples]
    inputs = list(mutations(rng, seeds, 1500))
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
        if outcome != "error" and outcome.evidence is not None:
            assert lattice_horn.verify(text, outcome)
        path.write_bytes(text if isinstance(text, bytes) else lattice_horn.as_bytes(text))
        read = outcome_of(lambda: lattice_horn.read(path))
        if read != "error":
            for sentence in read:
                outcome_of(lambda: lattice_horn.decide(sentence))
    # The mutations reach the verdicts as well as the errors.
    assert verdicts["error"] > 100 and verdicts[True] > 20 and verdicts[False] > 20, verdicts
    # The reader refuses every line that is no term as a data error: no input reaches a design
    # error of the engine.
    assert not INTERNAL_FAULTS, INTERNAL_FAULTS[:5]
