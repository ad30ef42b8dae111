#pragma once

#include "framework/listwindow.h"
#include "framework/readonlytablewidget.h"

#include <QModelIndex>
#include <QPointer>

class QAction;
class QPrinter;
class QSqlRelationalTableModel;
class QTextDocument;

// Base of the windows over one database table: a searched, sorted, read-only
// view of the table, rights by the table's name, printing, and an audit entry
// for every row a subclass adds, edits, copies or deletes through its hooks.
// The base itself changes no row.
class SqlEditableTableWidget : public ReadOnlyTableWidget, public ListWindow
{
    Q_OBJECT
    Q_INTERFACES(ListWindow)

public:
    // A name that is not a table of the schema (the journals' "default") gives
    // a window without a table, under which a subclass puts rows of its own.
    SqlEditableTableWidget(QWidget *parent, const QString &tableName);
    ~SqlEditableTableWidget() override;

    // Takes the model (and destroys the previous one) without selecting it.
    void setModel(QSqlRelationalTableModel *newModel);
    // The menu action that opens the window, gated by the read right.
    void setAction(QAction *action);
    // Takes the entry as its menu action, which its read right then gates.
    void applyRights(QAction *menuEntry) override;
    // The table's name.
    QString getPermissionNode() const override;

public slots:
    virtual bool handleAdd();
    virtual bool handleEdit(const QModelIndex &index);
    virtual void handleEditButton();
    virtual bool handleDelete(const QModelIndexList &rows);
    void handleUpdate() override;
    virtual bool handleDuplicate(const QModelIndex &index);
    virtual void handlePermissionUpdate();
    virtual void handlePrint();
    void handlePaint(QPrinter *printer);

protected:
    QSqlRelationalTableModel *model = nullptr; // child of the window
    QPointer<QAction> menuAction;
    // The document of the running print preview; null outside one.
    QTextDocument *printDocument = nullptr;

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
