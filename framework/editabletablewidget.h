#pragma once

#include "framework/multicolumnfilterproxy.h"

#include <QMainWindow>
#include <QModelIndex>

#include <memory>

class QAbstractTableModel;
class QAction;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTextDocument;

namespace Ui {
class EditableTableWidget;
}

// Base of the list windows: one table model shown through a search proxy, a
// fixed toolbar whose actions end in virtual hooks, an optional check box and
// second pane, write actions gated by a permission node, and printing.
class EditableTableWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditableTableWidget(QWidget *parent = nullptr);
    ~EditableTableWidget() override;

    // Takes ownership of the model and shows it through the search proxy.
    void setModel(QAbstractTableModel *model);
    QAbstractTableModel *getModel() const { return model; }

    void setPermissionNode(const QString &node) { permissionNode = node; }
    QString getPermissionNode() const { return permissionNode; }

    void setDoublePaned(bool on);
    bool isDoublePaned() const { return doublePaned; }
    void setButtonsVisible(bool visible);
    void setCheckboxVisible(bool visible);

public slots:
    virtual void handleOpen();
    virtual bool handleAdd();
    virtual bool handleEdit(const QModelIndex &idx);
    virtual bool handleDelete(const QModelIndexList &indexes);
    virtual void handleExit();
    virtual void handleUpdate();
    virtual bool handleDuplicate(const QModelIndex &idx);
    virtual void handleSearch(const QString &str);
    virtual void handlePermissionUpdate();
    virtual void handlePrint();
    virtual void handleAssign();
    virtual void handleUnassign();
    virtual void invokeDelete();
    virtual void invokeEdit(const QModelIndex &idx = QModelIndex());
    virtual void invokeAdd();
    virtual void invokeDuplicate();
    void handlePaint(QPrinter *printer);

protected:
    // Whether the logged user may write this window's node.
    bool canWrite() const;
    QTableView *primaryView() const;

    QAbstractTableModel *model = nullptr;
    MultiColumnFilterProxy proxy;
    // The document of the running print preview; null outside one.
    QTextDocument *printDocument = nullptr;
    QLineEdit *searchEdit = nullptr;
    QPushButton *clearButton = nullptr;
    std::unique_ptr<Ui::EditableTableWidget> ui;
    QPushButton *assignButton = nullptr;
    QPushButton *unassignButton = nullptr;
    QAction *assignAction = nullptr;
    QAction *unassignAction = nullptr;
    QAction *assignSeparator = nullptr;
    QCheckBox *checkbox = nullptr;
    QAction *checkboxAction = nullptr;
    QAction *checkboxSeparator = nullptr;
    QString permissionNode;
    bool doublePaned = false;

private:
    void buildToolbar();
    void connectActions();
    void setWriteActionsEnabled(bool enabled);
};
