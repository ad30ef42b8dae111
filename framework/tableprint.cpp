/*
 * Copies a model into a text document as one table and hands that document to the print preview.
 * write() first gathers the header and all rows as lines of text, then creates a table of matching
 * size and fills it in one call.
 */
#include "framework/tableprint.h"

#include "documents/documentpreview.h"
#include "documents/documenttext.h"
#include "documents/reportlayout.h"

#include <QAbstractItemModel>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QWidget>

void TablePrint::write(QTextDocument &document, const QAbstractItemModel &model)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    // Checked before anything is inserted, so the document stays untouched.
    if (columns == 0)
        return;

    // A list prints each cell's rules whole, side by side.
    QTextTableFormat tableFormat = ReportLayout::dataTableFormat({}, 1);
    tableFormat.setCellSpacing(0);

    QTextCharFormat headerFormat;
    headerFormat.setFont(DocumentText::font(11));
    QVector<ReportLayout::TextRow> lines;
    lines.reserve(rows + 1);
    lines.append({{}, {}, headerFormat});
    for (int column = 0; column < columns; ++column)
        lines.first().texts.append(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int row = 0; row < rows; ++row) {
        QStringList texts;
        texts.reserve(columns);
        for (int column = 0; column < columns; ++column)
            texts.append(model.index(row, column).data(Qt::DisplayRole).toString());
        lines.append({texts, {}, {}});
    }

    QTextCursor cursor(&document);
    // One row more than the model for the header: 20 model rows make a table of 21.
    QTextTable *table = ReportLayout::insertTable(cursor, rows + 1, columns, tableFormat);
    ReportLayout::writeRows(table, 0, lines, QTextCharFormat());
}

void TablePrint::preview(const QAbstractItemModel &model, QWidget *parent, QTextDocument *&running)
{
    // A local document, destroyed when this method returns.
    QTextDocument document;
    write(document, model);
    DocumentPreview::show({document, {QPageLayout::Portrait, QMarginsF(1, 1, 1, 1)}, parent, running,
                           DocumentPreview::Window::Fitted, parent, {}});
}
