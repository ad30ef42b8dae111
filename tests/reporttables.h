#pragma once

#include <QList>
#include <QStringList>

class QTextDocument;
class QTextTable;

// The plain texts of a report's tables, for tests that state a table as its rows.
namespace ReportTables {

// The tables at the top level of the document, in reading order.
QList<QTextTable *> tables(const QTextDocument &document);

// Each row as its cells' texts joined by " | ", a merged cell once; a cell's
// paragraphs are joined by "\n".
QStringList rows(const QTextTable &table);

// The rows of the document's table at the index; empty when there is none.
QStringList rows(const QTextDocument &document, int index);

} // namespace ReportTables
