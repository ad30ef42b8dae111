#pragma once

#include <QString>

class QTextDocument;

// Whether every printed character of a document has a glyph in the font that
// draws it (its format's font, or the font Qt falls back to for the character).
namespace GlyphCheck {

// The characters without a glyph, each once, in the order met; empty when all have one.
QString missing(const QTextDocument &document);

} // namespace GlyphCheck
