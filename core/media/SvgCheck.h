// What an SVG would make its renderer do, judged from its XML before anything
// draws it. An SVG is drawn from what it holds and nothing else: a picture, a
// style sheet or a document it names elsewhere (a file beside it, a path on
// the computer, the network) would be read by the renderer as it draws, on
// the stage, in front of the hall. So every reference that leaves the file
// is refused, as are entities and a document type of its own (the ways XML
// pulls text in from elsewhere), and the structures that make a small file
// cost minutes to draw.
#pragma once

#include <QByteArray>
#include <QString>

struct SvgFacts {
    // The size the root element gives (width and height in pixels, else its
    // view box); 0 when it gives none.
    double width = 0;
    double height = 0;
};

// True when bytes are an SVG that draws from itself alone; false with
// *problem, a short Chinese phrase naming what it refers to or what is
// wrong, which the caller puts after the question and the file.
bool inspectSvgText(const QByteArray& bytes, SvgFacts* facts, QString* problem);

namespace SvgLimits {
// Elements inside elements: deeper than any drawing program writes, and
// shallow enough that the renderer's recursion stays small.
constexpr int kMaxDepth = 256;
// Every element is a node the renderer keeps while it draws: far more than
// an illustration holds, far less than the memory of a stage computer.
constexpr int kMaxElements = 200'000;
} // namespace SvgLimits
