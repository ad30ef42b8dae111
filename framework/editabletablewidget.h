#pragma once

#include "framework/listwindow.h"
#include "framework/multicolumnfilterproxy.h"

#include <QMainWindow>
#include <QModelIndex>

#include <functional>
#include <memory>
#include <optional>

class ColumnFit;
class QAbstractItemModel;
class QAbstractTableModel;
class QAction;
class QCheckBox;
class QItemSelection;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableView;
class QTextDocument;
class QToolBar;

namespace Ui {
class EditableTableWidget;
}

// Base of the list windows: one table model shown through a search proxy, a
// fixed toolbar whose actions end in virtual hooks, an optional check box and
// second pane, write actions gated by a permission node, and printing.
// Subclasses reach the form through the few calls below, never directly.
class EditableTableWidget : public QMainWindow, public ListWindow
{
    Q_OBJECT
    Q_INTERFACES(ListWindow)

public:
    explicit EditableTableWidget(QWidget *parent = nullptr);
    ~EditableTableWidget() override;

    // Takes ownership of the model and shows it through the search proxy.
    void setModel(QAbstractTableModel *model);
    QAbstractTableModel *getModel() const { return model; }

    void setPermissionNode(const QString &node) { permissionNode = node; }
    QString getPermissionNode() const override { return permissionNode; }

    void setDoublePaned(bool on);
    bool isDoublePaned() const { return doublePaned; }
    void setButtonsVisible(bool visible);
    void setCheckboxVisible(bool visible);

    // Applies the write rights and enables the entry when the node may be read.
    void applyRights(QAction *menuEntry) override;

public slots:
    // Reads the rows again.
    void handleOpen() override;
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
    // Reads the rows again when the database can be reached; otherwise the box
    // says why and the rows shown stay.
    void refresh();

    // When the pane's two buttons are enabled (always with the write right only).
    enum class PaneButtons {
        Hidden,             // the pane has nothing to change
        WhileRowSelected,   // off until a row is selected
        UntilNoRowSelected, // on until a selection change leaves no row selected
        Always,             // whatever the selection
    };

    // Whether the logged user may write this window's node.
    bool canWrite() const;
    QTableView *primaryView() const;
    QTableView *secondaryView() const;
    QToolBar *toolBar() const;
    // Puts tools of the window's own after the toolbar's; they go on in a second
    // row where the window is too narrow for one.
    void addTools(QWidget *tools);
    // Fits the columns to the rows now; they fit again by themselves whenever rows arrive.
    void fitColumns();
    QAction *printAction() const;
    void setPaneButtonTexts(const QString &assignText, const QString &unassignText);
    void setCheckboxText(const QString &text);
    bool isCheckboxChecked() const;

    // Shows the second pane with the model, which `show` fills for the id of the
    // row selected in the list, or empties for none, whenever the window hands
    // a selection change of the list to `followSelection`.
    void bindPane(QAbstractItemModel *paneModel, std::function<void(std::optional<int>)> show,
                  PaneButtons buttons);
    void followSelection(const QItemSelection &selected);
    // The id (column 0) of the first row selected in the list.
    std::optional<int> selectedId() const;
    // A change of the selected row's pane: `ask` runs its question (a picker, a
    // dialog) and `change` follows only if the write right still holds after
    // it, since the rights may be refreshed while the question is open.
    void changeSelected(const std::function<bool(int id)> &ask, const std::function<void(int id)> &change);

    QAbstractTableModel *model = nullptr;
    MultiColumnFilterProxy proxy;
    // The document of the running print preview; null outside one.
    QTextDocument *printDocument = nullptr;

private:
    void buildToolbar();
    void nameToolbarParts();
    void flowToolbars();
    void updateTailBar();
    void connectActions();
    void setWriteActionsEnabled(bool enabled);
    void updatePaneButtons();

    std::unique_ptr<Ui::EditableTableWidget> ui;
    QLineEdit *searchEdit = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *assignButton = nullptr;
    QPushButton *unassignButton = nullptr;
    QAction *assignAction = nullptr;
    QAction *unassignAction = nullptr;
    QAction *assignSeparator = nullptr;
    // The check box and the pane's buttons, after the toolbar.
    QToolBar *tailBar = nullptr;
    QCheckBox *checkbox = nullptr;
    QAction *checkboxAction = nullptr;
    QAction *checkboxSeparator = nullptr;
    QString permissionNode;
    bool doublePaned = false;
    ColumnFit *columnFit = nullptr;

    std::function<void(std::optional<int>)> showPane;
    PaneButtons paneButtons = PaneButtons::Hidden;
    // Whether the last selection change left a row selected.
    bool rowSelected = false;
};
