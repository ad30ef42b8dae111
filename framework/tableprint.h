#pragma once

class QAbstractItemModel;
class QTextDocument;
class QWidget;

// The print of a list window: the whole model as one table, in the model's own
// order, whatever a view shows of it.
class TablePrint
{
public:
    TablePrint() = delete;

    // A header row in Times New Roman 11, repeated on every page, then a row per
    // model row with every column. A model without columns writes nothing.
    static void write(QTextDocument &document, const QAbstractItemModel &model);

    // Writes the model on a portrait page with 1 mm margins and shows it in the
    // print preview; `running` points at the document while the preview runs.
    static void preview(const QAbstractItemModel &model, QWidget *parent, QTextDocument *&running);
};
