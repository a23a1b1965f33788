#pragma once

// The Hasse diagram drawn: a dot for each element, a straight segment for each cover, and each
// label beside its dot, placed where it touches no dot, no segment and no other label; the same
// picture as SVG and as TikZ, in one coordinate system.

#include <string>
#include <vector>

#include "evidence/finite_lattice.hpp"
#include "evidence/hasse_layout.hpp"

// The sizes of the picture, in SVG pixels (a TikZ picture takes a pixel for 0.75 pt).
constexpr double kHasseDotRadius = 3.5;
constexpr double kHasseFontSize = 12;  // a monospace font, its letters at most kHasseLetterWidth
constexpr double kHasseLetterWidth = 0.62 * kHasseFontSize;
constexpr double kHasseColumn = 20;  // one column of the layout across
constexpr double kHasseLevel = 50;   // one level of the layout up

// A label's box: the baseline sits kHasseBaselineDrop below its middle, and the box reaches
// kHasseFontSize * 0.6 above and below the middle, which holds the letters with their ascenders
// and descenders.
constexpr double kHasseBaselineDrop = 0.35 * kHasseFontSize;

enum class LabelAnchor {
    kStart,
    kMiddle,
    kEnd
};  // the SVG text-anchor: the box's left, middle, right

struct HasseLabel {
    std::string text;  // UTF-8; empty when the element has none
    double x = 0;      // the anchor's place across
    double baseline = 0;
    LabelAnchor anchor = LabelAnchor::kStart;
};

struct HasseDrawing {
    double width = 0;  // the picture's size, in pixels
    double height = 0;
    std::vector<HassePoint> dot;              // [e]: the dot's centre, y growing downward
    std::vector<std::pair<int, int>> covers;  // (lower, upper): a segment between their dots
    std::vector<HasseLabel> label;            // [e]
    HasseLayoutKind kind = HasseLayoutKind::kLayered;
    int crossings = 0;  // pairs of segments that cross
};

// What each element is called in the picture: the names of the variables at it, joined by ", ",
// and 0 and 1 for the least and greatest elements ("x, y = 0"); element numbers in brackets
// first when asked for. namesAt[e] are the names at e.
std::vector<std::string> hasseLabelTexts(const FiniteLattice& lattice,
                                         const std::vector<std::vector<std::string>>& namesAt,
                                         bool withNumbers = false);

// The diagram laid out and its labels placed; texts[e] is element e's label.
HasseDrawing drawHasseDiagram(const FiniteLattice& lattice, const std::vector<std::string>& texts);

// A label's width in pixels: its letters (UTF-8 code points) at kHasseLetterWidth.
double hasseLabelWidth(const std::string& text);

// The picture as a standalone SVG document: circles, lines and texts.
std::string hasseSvg(const HasseDrawing& drawing);

// The picture as a tikzpicture environment (for \input), in the SVG's own coordinates: the
// picture's y unit points down.
std::string hasseTikzPicture(const HasseDrawing& drawing);

// A LaTeX document of the standalone class that holds only the picture.
std::string hasseTikzDocument(const HasseDrawing& drawing);
