"""The Hasse diagram of a countermodel as SVG, drawn without any program outside Python."""

from xml.sax.saxutils import escape

_LEVEL_HEIGHT = 70
_SPACING = 80
_MARGIN = 40


def _ranks(size, covers):
    """The length of the longest chain from the least element up to each element."""
    rank = [0] * size
    upper = [[] for _ in range(size)]
    below = [0] * size
    for lower, higher in covers:
        upper[lower].append(higher)
        below[higher] += 1
    ready = [e for e in range(size) if below[e] == 0]
    while ready:
        element = ready.pop()
        for higher in upper[element]:
            rank[higher] = max(rank[higher], rank[element] + 1)
            below[higher] -= 1
            if below[higher] == 0:
                ready.append(higher)
    return rank


def hasse_svg(size, covers, labels):
    """An SVG picture: the elements by rank from the bottom, a line for each covering pair."""
    rank = _ranks(size, covers)
    top = max(rank, default=0)
    levels = [[] for _ in range(top + 1)]
    for element in range(size):
        levels[rank[element]].append(element)
    widest = max((len(level) for level in levels), default=1)
    width = 2 * _MARGIN + (widest - 1) * _SPACING + 120
    height = 2 * _MARGIN + top * _LEVEL_HEIGHT
    place = {}
    for level_rank, level in enumerate(levels):
        offset = (width - (len(level) - 1) * _SPACING) / 2
        for k, element in enumerate(level):
            place[element] = (offset + k * _SPACING, _MARGIN + (top - level_rank) * _LEVEL_HEIGHT)
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
        'viewBox="0 0 %d %d" font-family="sans-serif" font-size="12">' % (width, height, width, height)
    ]
    for lower, higher in covers:
        (x1, y1), (x2, y2) = place[lower], place[higher]
        parts.append(
            '<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="black"/>' % (x1, y1, x2, y2)
        )
    for element in range(size):
        x, y = place[element]
        parts.append('<circle cx="%g" cy="%g" r="5" fill="black"/>' % (x, y))
        text = str(element)
        if labels[element]:
            text += ": " + ", ".join(labels[element])
        parts.append('<text x="%g" y="%g">%s</text>' % (x + 9, y + 4, escape(text)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"
