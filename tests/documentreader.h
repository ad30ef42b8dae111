#pragma once

#include <QFlags>
#include <QStringList>

class QTextDocument;

// Reads a printed document back as lines, one per paragraph in reading order
// (a line separator starts a line too, as it does on paper), so
// that a test states a document as a table of expected lines:
//   "center [12]СЧЕТ № 0042\t от 15.03.2024"       a block: alignment, then runs
//   "left [8b]Unit A"                               [size, b bold, i italic]
//   "table 2x4 header 1 border 0.5 spacing -1 padding 1 widths 3%,15%,15%,15%"
//   "  0,0 center [10]№ п/п"                        a block of the cell at row 0, column 0
//   "  3,0 span 1x3 left [10] ИТОГО"                a cell that spans columns
// Runs of equal format are joined; an empty block shows its alignment alone.
namespace DocumentReader {

// What the reports' layouts need read back beyond the plain lines:
//   Nesting     a table inside a cell, and its lines, carry the cell's place
//               ("  1,0 table 3x2 ...", "  1,0   0,0 left [9]Оплачено:");
//   Rules       a horizontal rule between tables reads "rule";
//   Alignment   a table's own alignment ends its line (" align right").
enum Detail { Nesting = 0x1, Rules = 0x2, Alignment = 0x4, Everything = Nesting | Rules | Alignment };
Q_DECLARE_FLAGS(Details, Detail)

QStringList lines(const QTextDocument &document, Details details = {});

// The font families the text of the document is written in.
QStringList families(const QTextDocument &document);

} // namespace DocumentReader

Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentReader::Details)
