#pragma once

#include "framework/multicolumnfilterproxy.h"

#include <QMainWindow>

#include <memory>

class ColumnFit;
class QLineEdit;

namespace Ui {
class SqlEditableTableWidget;
}

// Base of the windows that list rows they never write: the rows under a live
// search (column 1 and those a subclass adds) and a sort, and only "Обновить"
// on the toolbar. The rows are read again on the first show after
// construction or a close.
class ReadOnlyTableWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit ReadOnlyTableWidget(QWidget *parent = nullptr);
    ~ReadOnlyTableWidget() override;

public slots:
    // Run when the window is closed; nothing by default.
    virtual void handleExit();
    // Reads the rows again; nothing by default.
    virtual void handleUpdate();
    virtual void handleSearch(const QString &str);

protected:
    // Reads the rows again when the database can be reached; otherwise the box
    // says why and the rows shown stay.
    void refresh();
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Shows or hides the form's write actions and "Печать", which this base
    // keeps hidden, with the separators after them.
    void setWriteActionsVisible(bool visible);
    // Fits the columns to the rows now; they fit again by themselves whenever rows arrive.
    void fitColumns();

    std::unique_ptr<Ui::SqlEditableTableWidget> ui;
    MultiColumnFilterProxy proxy;
    QLineEdit *searchEdit = nullptr;
    QAction *clearAction = nullptr;
    // Shown and updated since construction or the last close.
    bool shown = false;

private:
    ColumnFit *columnFit = nullptr;
};
