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
            shown = self.text if len(self.text) <= 60 else self.text[:57] + "..."
            text += " (in %r)" % shown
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
    kind = "data"  # "data": a data file's sentence, from \\name to \\end; "language": one line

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


_SEPARATORS = re.compile(r"[\r\n]")
_NOT_IN_A_NAME = re.compile(r"[:#%\r\n]")


def language_text(premises, conclusion, name=None):
    """One sentence of the language from its premises and conclusion, each a relation.

    Returns the text and, for each part, where it starts in the text and what it is, so that an
    error's column can be told in the part's own terms.
    """
    if isinstance(premises, (str, bytes)):
        raise TypeError("premises is a list of relations, not one text")
    premises = [as_text(as_bytes(p)) for p in premises]
    conclusion = as_text(as_bytes(conclusion))
    parts = []
    text = ""
    if name is not None:
        name = as_text(as_bytes(name))
        if _NOT_IN_A_NAME.search(name):
            raise SentenceError("a name holds no colon, no comment sign (# or %%) and no line end: %r"
                                % name)
        text = name + ": "
    for k, premise in enumerate(premises):
        if k > 0:
            text += ", "
        parts.append((len(text), "premise %d" % (k + 1), premise))
        text += premise
    if premises:
        text += " => "
    parts.append((len(text), "the conclusion", conclusion))
    text += conclusion
    for _, what, part in parts:
        if _SEPARATORS.search(part):
            raise SentenceError(what + " holds a line end: each is one line")
    return text, parts
