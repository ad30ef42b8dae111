/*
 * Flattens a text document into lines by walking its frame tree from the root. readFrame and
 * readTable call each other: a frame yields tables, plain frames and blocks, a table yields its
 * cells, and each cell is read as a frame again, with the cell's place added to the indent.
 * blockLines turns one paragraph into its alignment and formatted runs. families needs no places,
 * so it goes over the blocks directly.
 */
#include "documentreader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

QString alignmentName(Qt::Alignment alignment)
{
    // AlignAbsolute lies inside the horizontal mask and may be combined with AlignRight; left in,
    // the sum would match no case and read "left".
    switch (int(alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)) {
    case Qt::AlignRight:
        return QStringLiteral("right");
    case Qt::AlignHCenter:
        return QStringLiteral("center");
    case Qt::AlignJustify:
        return QStringLiteral("justify");
    default:
        return QStringLiteral("left");
    }
}

QString formatName(const QTextCharFormat &format)
{
    QString name;
    // The size shows only where the format sets it: 12 points bold italic gives "[12bi]", a format
    // with none of these "[]".
    if (format.hasProperty(QTextFormat::FontPointSize))
        name += QString::number(format.fontPointSize());
    if (format.fontWeight() > QFont::Normal)
        name += QLatin1Char('b');
    if (format.fontItalic())
        name += QLatin1Char('i');
    return QLatin1Char('[') + name + QLatin1Char(']');
}

// A line separator inside a paragraph breaks the printed line as a new
// paragraph would, so it starts a line of its own here too.
QStringList blockLines(const QTextBlock &block)
{
    const QString alignment = alignmentName(block.blockFormat().alignment());
    QStringList lines{alignment};
    // Null means that the current line has no run yet. formatName never returns a null string, so
    // the first run of a line always differs and writes its format.
    QString lastFormat;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString format = formatName(fragment.charFormat());
        const QStringList pieces = fragment.text().split(QChar::LineSeparator);
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0) {
                lines.append(alignment);
                lastFormat.clear();
            }
            // Skipped before the format is compared, so a separator at either end of a fragment
            // leaves no format without text.
            if (pieces.at(i).isEmpty())
                continue;
            if (format != lastFormat) {
                // Only the first run is set off by a space: "Sum: " in 12 points followed by a
                // bold "500" gives "left [12]Sum: [12b]500".
                lines.last() += (lastFormat.isNull() ? QStringLiteral(" ") : QString()) + format;
                lastFormat = format;
            }
            lines.last() += pieces.at(i);
        }
    }
    return lines;
}

QString lengthName(const QTextLength &length)
{
    switch (length.type()) {
    case QTextLength::PercentageLength:
        return QString::number(length.rawValue()) + QLatin1Char('%');
    case QTextLength::FixedLength:
        return QString::number(length.rawValue());
    default:
        return QStringLiteral("auto");
    }
}

QString tableLine(const QTextTable &table, DocumentReader::Details details)
{
    const QTextTableFormat format = table.format();
    QString line = QStringLiteral("table %1x%2 header %3 border %4 spacing %5 padding %6")
                       .arg(table.rows())
                       .arg(table.columns())
                       .arg(format.headerRowCount())
                       .arg(format.border())
                       .arg(format.cellSpacing())
                       .arg(format.cellPadding());
    if (format.width().type() != QTextLength::VariableLength)
        line += QStringLiteral(" width ") + lengthName(format.width());
    QStringList widths;
    for (const QTextLength &width : format.columnWidthConstraints())
        widths.append(lengthName(width));
    if (!widths.isEmpty())
        line += QStringLiteral(" widths ") + widths.join(QLatin1Char(','));
    // Printed only when the table sets it, as an unset alignment would read "left" too.
    if (details.testFlag(DocumentReader::Alignment) && format.hasProperty(QTextFormat::BlockAlignment))
        line += QStringLiteral(" align ") + alignmentName(format.alignment());
    return line;
}

void readFrame(QTextFrame::iterator it, QStringList &lines, const QString &indent, DocumentReader::Details details);

// Nested tables carry the place of their cell when asked; the top level has none.
void readTable(const QTextTable &table, QStringList &lines, const QString &outer, DocumentReader::Details details)
{
    // Without Nesting the outer place is dropped, and a nested table reads like one at the top
    // level.
    const QString prefix = details.testFlag(DocumentReader::Nesting) ? outer : QString();
    lines.append(prefix + tableLine(table, details));
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // For a covered position cellAt returns the merged cell with its own first row and
            // column. If the cell at 3,0 spans three columns, 3,1 and 3,2 both return column 0 and
            // are passed over, so its text is read once.
            if (cell.row() != row || cell.column() != column)
                continue; // covered by a merged cell
            QString place = QStringLiteral("  %1,%2 ").arg(row).arg(column);
            if (cell.rowSpan() != 1 || cell.columnSpan() != 1)
                place += QStringLiteral("span %1x%2 ").arg(cell.rowSpan()).arg(cell.columnSpan());
            // With Nesting, cell 0,0 of a table inside cell 1,0 gets the indent "  1,0   0,0 ".
            readFrame(cell.begin(), lines, prefix + place, details);
        }
    }
}

void readFrame(QTextFrame::iterator it, QStringList &lines, const QString &indent, DocumentReader::Details details)
{
    for (; !it.atEnd(); ++it) {
        // The table is tested for first: it is a frame as well, and the next branch would read its
        // cells without their places.
        if (const auto *table = qobject_cast<const QTextTable *>(it.currentFrame())) {
            readTable(*table, lines, indent, details);
        } else if (it.currentFrame()) {
            readFrame(it.currentFrame()->begin(), lines, indent, details);
        } else if (it.currentBlock().isValid()) {
            const QTextBlock block = it.currentBlock();
            // Unless Rules is asked for, such a block goes on to blockLines like any other
            // paragraph.
            const bool rule = details.testFlag(DocumentReader::Rules)
                              && block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
            if (rule) {
                lines.append(indent + QStringLiteral("rule"));
                continue;
            }
            for (const QString &line : blockLines(block))
                lines.append(indent + line);
        }
    }
}

} // namespace

namespace DocumentReader {

QStringList lines(const QTextDocument &document, Details details)
{
    QStringList result;
    readFrame(document.rootFrame()->begin(), result, QString(), details);
    return result;
}

QStringList families(const QTextDocument &document)
{
    QStringList result;
    // Walking by next() also reaches the blocks inside table cells; families come out in the order
    // they first appear.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QString family = it.fragment().charFormat().fontFamily();
            if (!result.contains(family))
                result.append(family);
        }
    }
    return result;
}

} // namespace DocumentReader
