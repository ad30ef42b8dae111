#include "framework/tableprint.h"

#include "platform/printpreview.h"

#include <QAbstractItemModel>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

void TablePrint::write(QTextDocument &document, const QAbstractItemModel &model)
{
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    if (columns == 0)
        return;

    QTextTableFormat tableFormat;
    tableFormat.setBorder(0.5);
    tableFormat.setBorderBrush(QBrush(Qt::black, Qt::SolidPattern));
    tableFormat.setCellSpacing(0);
    tableFormat.setCellPadding(1);
    tableFormat.setHeaderRowCount(1);

    QTextCursor cursor(&document);
    QTextTable *table = cursor.insertTable(rows + 1, columns, tableFormat);

    QTextCharFormat headerFormat;
    headerFormat.setFont(QFont(QStringLiteral("Times new roman"), 11));
    for (int column = 0; column < columns; ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(
            model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), headerFormat);

    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            table->cellAt(row + 1, column).firstCursorPosition().insertText(
                model.index(row, column).data(Qt::DisplayRole).toString());
}

void TablePrint::preview(const QAbstractItemModel &model, QWidget *parent, QTextDocument *&running)
{
    QTextDocument document;
    write(document, model);

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Millimeter);
    document.setPageSize(printer.pageRect(QPrinter::DevicePixel).size());

    running = &document;
    PrintPreview::show(document, parent, printer.pageLayout());
    running = nullptr;
}
