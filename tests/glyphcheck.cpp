/*
 * Walks a text document block by block and fragment by fragment, and lays out each visible
 * character alone to see whether Qt finds a glyph for it. Each pair of font and character is laid
 * out once, which keeps long documents cheap.
 */
#include "glyphcheck.h"

#include <QGlyphRun>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

bool printed(uint character)
{
    // Spaces and control or format characters need no glyph, and U+FFFC merely marks an embedded
    // object such as an image.
    const QChar::Category category = QChar::category(character);
    return !QChar::isSpace(character) && category != QChar::Other_Control && category != QChar::Other_Format
        && character != QChar::ObjectReplacementCharacter && character != QChar::LineSeparator
        && character != QChar::ParagraphSeparator;
}

// Glyph 0 is the font's "missing glyph" box.
bool drawn(uint character, const QFont &font)
{
    // The layout applies Qt's font fallback, so glyph 0 remains when no fallback font helps
    // either. Glyph runs exist only once a line has been created.
    QTextLayout layout(QString::fromUcs4(&character, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return true;
}

} // namespace

QString GlyphCheck::missing(const QTextDocument &document)
{
    QSet<QString> checked;
    QString result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Attributes the fragment's format leaves unset come from the document's default font.
            const QFont font = fragment.charFormat().font().resolve(document.defaultFont());
            const QString key = font.key();
            for (const uint character : fragment.text().toUcs4()) {
                if (!printed(character))
                    continue;
                const QString seen = key + QLatin1Char('|') + QString::number(character);
                if (checked.contains(seen))
                    continue;
                checked.insert(seen);
                const QString text = QString::fromUcs4(&character, 1);
                // A character may be missing in several fonts but is reported once.
                if (!drawn(character, font) && !result.contains(text))
                    result += text;
            }
        }
    }
    return result;
}
