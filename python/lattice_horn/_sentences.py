"""Sentences as the engine takes them: the text, where it came from, and the errors it can give."""

import re


class SentenceError(ValueError):
    """A sentence that cannot be read or decided as written.

    line and column count from 1 (None where unknown); message says what is wrong; hint names a
    likely mistake (empty when none fits); text is the line or term the fault lies in, if known.
    """

    def __init__(self, message, line=None, column=None, hint="", text="", file=None):
        self.message = message
        self.line = line
        self.column = column
        self.hint = hint
        self.text = text
        self.file = file
        super().__init__(str(self))

    def __str__(self):
        place = ""
        if self.file:
            place = self.file + ":"
        if self.line is not None:
            place += "%d:" % self.line
            if self.column is not None:
                place += "%d:" % self.column
        text = (place + " " if place else "") + self.message
        if self.text:
            text += " (in %r)" % self.text
        if self.hint:
            text += "; hint: " + self.hint
        return text

    def __reduce__(self):
        return (
            type(self),
            (self.message, self.line, self.column, self.hint, self.text, self.file),
        )


class Sentence(str):
    """One sentence of a file, as read(): the text, with the file and the line it starts at."""

    file = None  # the file as named to read()
    line = 1  # the line of the file where the sentence starts, from 1
    kind = "data"  # "data": a data file's sentence, from \\name to \\end

    def __new__(cls, text, file=None, line=1, kind="data"):
        made = super().__new__(cls, text)
        made.file = file
        made.line = line
        made.kind = kind
        return made

    def __repr__(self):
        return "Sentence(%s, file=%r, line=%d)" % (str.__repr__(self), self.file, self.line)


def as_bytes(text):
    """The bytes of a text: a str read from bytes by read() gives its own bytes back."""
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    if not isinstance(text, str):
        raise TypeError("a sentence is a str, not %s" % type(text).__name__)
    try:
        return text.encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        return text.encode("utf-8", "surrogatepass")


def as_text(data):
    """Bytes as a str that as_bytes turns back into the same bytes."""
    return data.decode("utf-8", "surrogateescape")


_NAME_LINE = re.compile(rb"^[^{\r\n\x1a]*\\name", re.MULTILINE)


def is_data_file(data):
    """True when the bytes hold a \\name line: they are a data file's text."""
    return _NAME_LINE.search(data) is not None


_DATA_NAME = re.compile(r"[A-Za-z0-9]+")


def data_file_text(premises, conclusion, name="sentence"):
    """A data file's text of premises and a conclusion written as in a data file (a < b).

    The variables are the names that occur, in the order they first occur.
    """
    if isinstance(premises, (str, bytes)):
        raise TypeError("premises is a list of premises, not one text")
    premises = [as_text(as_bytes(p)) for p in premises]
    conclusion = as_text(as_bytes(conclusion))
    for k, line in enumerate(premises + [conclusion]):
        if re.search(r"[\r\n\x1a]", line):
            what = "the conclusion" if k == len(premises) else "premise %d" % (k + 1)
            raise SentenceError(what + " holds a line end: each is one line")
    names = []
    for line in premises + [conclusion]:
        for found in _DATA_NAME.findall(line):
            if found not in names:
                names.append(found)
    lines = ["\\name", name, "\\variables"]
    # Twenty names of at most four characters keep every line below the reader's 255.
    lines += [", ".join(names[k : k + 20]) for k in range(0, len(names), 20)] or [""]
    first_premise_line = len(lines) + 2
    lines.append("\\premises")
    lines += premises
    lines += ["\\conclusion", conclusion, "\\end"]
    return "\r\n".join(lines) + "\r\n", first_premise_line
