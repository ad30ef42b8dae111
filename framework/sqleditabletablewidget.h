#pragma once

#include "framework/multicolumnfilterproxy.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>

#include <memory>

class QAction;
class QLineEdit;
class QPrinter;
class QSqlRelationalTableModel;
class QTextDocument;

namespace Ui {
class SqlEditableTableWidget;
}

// Base of the windows over one database table: a searched, sorted, read-only
// view of the table, rights by the table's name, printing, and an audit entry
// for every row a subclass adds, edits, copies or deletes through its hooks.
// The base itself changes no row.
class SqlEditableTableWidget : public QMainWindow
{
    Q_OBJECT

public:
    // A name that is not a table of the schema (the journals' "default") gives
    // a window without a table, under which a subclass puts rows of its own.
    SqlEditableTableWidget(QWidget *parent, const QString &tableName);
    ~SqlEditableTableWidget() override;

    // Takes the model (and destroys the previous one) without selecting it.
    void setModel(QSqlRelationalTableModel *newModel);
    // The menu action that opens the window, gated by the read right.
    void setAction(QAction *action);

public slots:
    virtual bool handleAdd();
    virtual bool handleEdit(const QModelIndex &index);
    virtual void handleEditButton();
    virtual bool handleDelete(const QModelIndexList &rows);
    virtual void handleExit();
    virtual void handleUpdate();
    virtual bool handleDuplicate(const QModelIndex &index);
    virtual void handleSearch(const QString &str);
    virtual void handlePermissionUpdate();
    virtual void handlePrint();
    void handlePaint(QPrinter *printer);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    std::unique_ptr<Ui::SqlEditableTableWidget> ui;
    QSqlRelationalTableModel *model = nullptr; // child of the window
    MultiColumnFilterProxy proxy;
    QLineEdit *searchEdit = nullptr;
    QAction *clearAction = nullptr;
    QPointer<QAction> menuAction;
    // The document of the running print preview; null outside one.
    QTextDocument *printDocument = nullptr;
    // Shown and updated since construction or the last close.
    bool shown = false;

private:
    // The hooks wrapped with their audit entries; each checks the write right.
    void auditedAdd();
    void auditedEdit(const QModelIndex &index);
    void auditedDelete();
    void auditedDuplicate();
    void auditNewestRow() const;
    QStringList rowTexts(int row) const;

    QString node() const;
    bool canWrite() const;
    void setWriteActionsEnabled(bool enabled);
    void reload();

    QMetaObject::Connection doubleClickEdit;
};
