/*
 * Turns a finite lattice into a labelled Hasse diagram and writes it out as SVG or TikZ. The
 * layout gives abstract places; these are scaled to pixels, labels are placed one element at a
 * time against the dots, segments and earlier labels, and then everything is shifted into a frame
 * that starts at the origin. Placement works on estimated label boxes, so the width estimate, the
 * box geometry and the anchors written to the output have to agree. The writers only read the
 * finished drawing and do no geometry of their own, which keeps both formats the same picture.
 */
#include "evidence/hasse_drawing.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "evidence/evidence_exports.hpp"

namespace {

// Indices here are non-negative ints; a negative one would turn into a huge subscript.
std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Room kept between a label and anything else, and around the picture, in pixels.
constexpr double kLabelClearance = 1.5;
constexpr double kMargin = 8;

struct Box {
    double left, top, right, bottom;  // pixels, y growing downward
};

Box grown(Box box, double by) {
    return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

// Must undo exactly what placeLabel does with anchor and baseline, since collisions are tested on
// this box while the output uses only the anchor point. Four letters are 4 * 7.44 = 29.76 wide, so
// with kEnd at x = 100 the box runs from 70.24 to 100.
Box boxOf(const HasseLabel& label) {
    const double width = hasseLabelWidth(label.text);
    double left = label.x;
    if (label.anchor == LabelAnchor::kMiddle) left -= width / 2;
    if (label.anchor == LabelAnchor::kEnd) left -= width;
    const double middle = label.baseline - kHasseBaselineDrop;
    return {left, middle - 0.6 * kHasseFontSize, left + width, middle + 0.6 * kHasseFontSize};
}

// The comparisons are strict, so boxes that merely share an edge do not meet.
bool boxesMeet(Box a, Box b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Measures from the centre to the nearest point of the box: each difference is 0 while the centre
// lies within the box's span on that axis, so a centre inside the box gives distance 0 and meets
// any disc of positive radius.
bool boxMeetsDisc(Box box, HassePoint centre, double radius) {
    const double dx = std::max({box.left - centre.x, 0.0, centre.x - box.right});
    const double dy = std::max({box.top - centre.y, 0.0, centre.y - box.bottom});
    return dx * dx + dy * dy < radius * radius;
}

// The segment clipped to the box (Liang and Barsky): something is left exactly when they meet.
bool boxMeetsSegment(Box box, HassePoint a, HassePoint b) {
    double from = 0;
    double to = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // One entry per side, in the order left, right, top, bottom: the point a + t * (b - a) is on
    // the inner side when t * p[k] <= q[k]. For a box from 0 to 10 both ways and a segment from
    // (-10, 5) to (10, 5), the left side gives t >= 0.5 and the right side t <= 1, so the part
    // from 0.5 to 1 remains.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int k = 0; k < 4; ++k) {
        // The segment runs parallel to this side, so no t can change the answer and dividing by
        // p[k] must be avoided: it is either wholly outside or not limited by this side.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        // Dividing by a negative p[k] flips the inequality, so such a side bounds t from below,
        // and a positive one from above.
        if (p[k] < 0)
            from = std::max(from, t);
        else
            to = std::min(to, t);
        if (from > to) return false;
    }
    return true;
}

bool labelFits(const HasseDrawing& drawing, Box box, int placedBefore) {
    // Only the new box is grown, so the clearance counts once between two labels and not twice.
    const Box guarded = grown(box, kLabelClearance);
    for (const HassePoint& dot : drawing.dot)
        if (boxMeetsDisc(guarded, dot, kHasseDotRadius)) return false;
    for (auto [lower, upper] : drawing.covers)
        if (boxMeetsSegment(guarded, drawing.dot[at(lower)], drawing.dot[at(upper)])) return false;
    // Labels are placed in element order, so only those with smaller numbers can have a position
    // yet. An earlier element without a label has an empty text and takes no room.
    for (int e = 0; e < placedBefore; ++e) {
        const HasseLabel& other = drawing.label[at(e)];
        if (!other.text.empty() && boxesMeet(guarded, boxOf(other))) return false;
    }
    return true;
}

// The places tried for a label, nearest first: to the right of its dot, to the left, then
// diagonally and above and below, each a little further out if all of them are taken.
// Nothing when every place is taken.
std::optional<HasseLabel> placeLabel(const HasseDrawing& drawing, int element,
                                     const std::string& text) {
    const HassePoint dot = drawing.dot[at(element)];
    const double half = 0.6 * kHasseFontSize;
    for (int ring = 0; ring < 8; ++ring) {
        // The first ring leaves 3 pixels between dot and box, more than kLabelClearance, so a
        // label is never refused because of its own dot. The distance grows from 6.5 to 41.5 over
        // the eight rings.
        const double d = kHasseDotRadius + 3 + 5.0 * ring;
        // About 1/√2 of d on each axis, so the diagonal places are roughly as far from the dot as
        // the straight ones.
        const double diagonal = d * 0.7;
        const struct {
            double x, middle;
            LabelAnchor anchor;
        } tries[] = {
            {dot.x + d, dot.y, LabelAnchor::kStart},
            {dot.x - d, dot.y, LabelAnchor::kEnd},
            {dot.x + diagonal, dot.y - half - diagonal, LabelAnchor::kStart},
            {dot.x + diagonal, dot.y + half + diagonal, LabelAnchor::kStart},
            {dot.x - diagonal, dot.y - half - diagonal, LabelAnchor::kEnd},
            {dot.x - diagonal, dot.y + half + diagonal, LabelAnchor::kEnd},
            {dot.x, dot.y - half - d, LabelAnchor::kMiddle},
            {dot.x, dot.y + half + d, LabelAnchor::kMiddle},
        };
        for (const auto& tried : tries) {
            // The table holds the middle of the box, while a label stores its baseline; boxOf
            // subtracts the same drop again.
            const HasseLabel label{text, tried.x, tried.middle + kHasseBaselineDrop, tried.anchor};
            if (labelFits(drawing, boxOf(label), element)) return label;
        }
    }
    return std::nullopt;
}

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    // Whole numbers lose their decimal: 12.0 becomes "12".
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    // A small negative value such as -0.04 prints as "-0.0" and has just been cut to "-0".
    if (text == "-0") text = "0";
    return text;
}

// Works on one input character at a time, so the ampersands it writes are not escaped again. UTF-8
// bytes beyond ASCII pass through unchanged.
std::string xmlText(const std::string& text) {
    std::string result;
    for (char c : text) {
        if (c == '&')
            result += "&amp;";
        else if (c == '<')
            result += "&lt;";
        else if (c == '>')
            result += "&gt;";
        else if (c == '"')
            result += "&quot;";
        else
            result += c;
    }
    return result;
}

const char* svgAnchor(LabelAnchor anchor) {
    switch (anchor) {
        case LabelAnchor::kStart:
            return "start";
        case LabelAnchor::kMiddle:
            return "middle";
        case LabelAnchor::kEnd:
            return "end";
    }
    return "start";
}

// Names the point of the node put at the label's coordinates: with "base west" the left end of the
// baseline sits there and the text runs to the right, as with "start" in SVG.
const char* tikzAnchor(LabelAnchor anchor) {
    switch (anchor) {
        case LabelAnchor::kStart:
            return "base west";
        case LabelAnchor::kMiddle:
            return "base";
        case LabelAnchor::kEnd:
            return "base east";
    }
    return "base west";
}

}  // namespace

std::vector<std::string> hasseLabelTexts(const FiniteLattice& lattice,
                                         const std::vector<std::vector<std::string>>& namesAt,
                                         bool withNumbers) {
    std::vector<std::string> texts(at(lattice.size));
    for (int e = 0; e < lattice.size; ++e) {
        std::string names;
        // namesAt may be shorter than the lattice; the remaining elements count as unnamed.
        if (at(e) < namesAt.size()) {
            for (const std::string& name : namesAt[at(e)])
                names += (names.empty() ? "" : ", ") + name;
        }
        std::string bound;
        // Relies on the numbering along a linear extension, with the least element first and the
        // greatest last. A lattice of one element gets neither mark, as both would fall on it.
        if (lattice.size > 1 && e == 0) bound = "0";
        if (lattice.size > 1 && e == lattice.size - 1) bound = "1";
        std::string text = names;
        if (!bound.empty()) text = names.empty() ? bound : names + " = " + bound;
        // With names x and y at element 0 the result is "[0] x, y = 0"; an unnamed inner element 3
        // gives "[3]", or an empty text without numbers.
        if (withNumbers) text = "[" + std::to_string(e) + "]" + (text.empty() ? "" : " " + text);
        texts[at(e)] = text;
    }
    return texts;
}

double hasseLabelWidth(const std::string& text) {
    double letters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++letters;
    return letters * kHasseLetterWidth;
}

HasseDrawing drawHasseDiagram(const FiniteLattice& lattice, const std::vector<std::string>& texts) {
    const HasseLayout layout = layOutHasseDiagram(lattice);
    HasseDrawing drawing;
    drawing.covers = layout.covers;
    drawing.kind = layout.kind;
    drawing.crossings = layout.crossings;
    // Labels that find no room beside their dots get it from a wider picture: the same layout
    // stretched across, which keeps every segment clear of the dots and every crossing as it was.
    for (double widening : {1.0, 1.5, 2.0, 3.0, 4.0, 6.0}) {
        // Each widening starts afresh, because labels found for the old dots would no longer sit
        // beside them. The layout counts levels upward and the picture's y grows downward, hence
        // the minus sign: column 2, level 2 at widening 1.5 lands at (60, -100).
        drawing.dot.clear();
        for (const HassePoint& place : layout.place)
            drawing.dot.push_back({place.x * kHasseColumn * widening, -place.y * kHasseLevel});
        drawing.label.assign(at(lattice.size), HasseLabel{});
        bool placed = true;
        for (int e = 0; e < lattice.size; ++e) {
            // The conditional yields a temporary string, which the reference keeps alive for the
            // rest of this pass.
            const std::string& text = at(e) < texts.size() ? texts[at(e)] : std::string();
            if (text.empty()) continue;
            const std::optional<HasseLabel> label = placeLabel(drawing, e, text);
            // A failure does not end the pass, so the other labels still get their places. If even
            // the widest picture lacks room, that last attempt is kept and the unplaced labels
            // stay empty, which the writers skip.
            placed = placed && label.has_value();
            if (label) drawing.label[at(e)] = *label;
        }
        if (placed) break;
    }
    // Everything moved so that the picture starts a margin from its top left corner.
    Box extent{0, 0, 0, 0};
    // The first box replaces the initial zeros; otherwise the extent would always reach to the
    // origin, wherever the dots are.
    bool first = true;
    auto include = [&](Box box) {
        if (first) extent = box;
        extent = {std::min(extent.left, box.left), std::min(extent.top, box.top),
                  std::max(extent.right, box.right), std::max(extent.bottom, box.bottom)};
        first = false;
    };
    // Segments need no boxes of their own, since each runs between two dots that are already
    // included.
    for (const HassePoint& dot : drawing.dot)
        include(grown({dot.x, dot.y, dot.x, dot.y}, kHasseDotRadius));
    // An empty label still has its default position (0, 0) and would stretch the extent for
    // nothing.
    for (const HasseLabel& label : drawing.label)
        if (!label.text.empty()) include(boxOf(label));
    const double dx = kMargin - extent.left;
    const double dy = kMargin - extent.top;
    for (HassePoint& dot : drawing.dot) dot = {dot.x + dx, dot.y + dy};
    for (HasseLabel& label : drawing.label) {
        label.x += dx;
        label.baseline += dy;
    }
    // Rounded up so that the margin on the right and bottom is never less than kMargin.
    drawing.width = std::ceil(extent.right - extent.left + 2 * kMargin);
    drawing.height = std::ceil(extent.bottom - extent.top + 2 * kMargin);
    return drawing;
}

std::string hasseSvg(const HasseDrawing& drawing) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(drawing.width) +
                      "\" height=\"" + number(drawing.height) + "\" viewBox=\"0 0 " +
                      number(drawing.width) + " " + number(drawing.height) + "\">\n";
    svg += "<g stroke=\"black\" stroke-width=\"1.2\">\n";
    // The segments come before the dots, so the dots are painted over the line ends.
    for (auto [lower, upper] : drawing.covers) {
        const HassePoint a = drawing.dot[at(lower)];
        const HassePoint b = drawing.dot[at(upper)];
        svg += "<line x1=\"" + number(a.x) + "\" y1=\"" + number(a.y) + "\" x2=\"" + number(b.x) +
               "\" y2=\"" + number(b.y) + "\"/>\n";
    }
    svg += "</g>\n<g fill=\"black\">\n";
    for (const HassePoint& dot : drawing.dot) {
        svg += "<circle cx=\"" + number(dot.x) + "\" cy=\"" + number(dot.y) + "\" r=\"" +
               number(kHasseDotRadius) + "\"/>\n";
    }
    svg += "</g>\n<g font-family=\"monospace\" font-size=\"" + number(kHasseFontSize) + "\">\n";
    for (const HasseLabel& label : drawing.label) {
        if (label.text.empty()) continue;
        svg += "<text x=\"" + number(label.x) + "\" y=\"" + number(label.baseline) +
               "\" text-anchor=\"" + svgAnchor(label.anchor) + "\">" + xmlText(label.text) +
               "</text>\n";
    }
    return svg + "</g>\n</svg>\n";
}

std::string hasseTikzPicture(const HasseDrawing& drawing) {
    // The unit vectors scale plain coordinates only, from pixels to points with y pointing down.
    // Lengths with their own unit have to be converted by hand: the radius below is multiplied by
    // 0.75, and the 12 pixel font becomes 9pt.
    std::string tikz = "\\begin{tikzpicture}[x=0.75pt, y=-0.75pt]\n";
    for (auto [lower, upper] : drawing.covers) {
        const HassePoint a = drawing.dot[at(lower)];
        const HassePoint b = drawing.dot[at(upper)];
        tikz += "  \\draw (" + number(a.x) + "," + number(a.y) + ") -- (" + number(b.x) + "," +
                number(b.y) + ");\n";
    }
    for (const HassePoint& dot : drawing.dot) {
        tikz += "  \\fill (" + number(dot.x) + "," + number(dot.y) + ") circle (" +
                number(kHasseDotRadius * 0.75) + "pt);\n";
    }
    for (const HasseLabel& label : drawing.label) {
        if (label.text.empty()) continue;
        // Without inner sep=0pt the node's padding would push the text sideways away from the
        // coordinates that were tested for collisions.
        tikz += "  \\node[anchor=" + std::string(tikzAnchor(label.anchor)) +
                ", inner sep=0pt, font=\\ttfamily\\fontsize{9}{9}\\selectfont] at (" +
                number(label.x) + "," + number(label.baseline) + ") {" + texText(label.text) +
                "};\n";
    }
    return tikz + "\\end{tikzpicture}\n";
}

std::string hasseTikzDocument(const HasseDrawing& drawing) {
    return "\\documentclass[border=2pt]{standalone}\n\\usepackage{tikz}\n\\begin{document}\n" +
           hasseTikzPicture(drawing) + "\\end{document}\n";
}
