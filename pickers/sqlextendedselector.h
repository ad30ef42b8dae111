#pragma once

#include "framework/multicolumnfilterproxy.h"
#include "ui_extendedselector.h"

#include <QDialog>
#include <QVariant>

class QSqlRelationalTableModel;

// A picker of one row of a database table: searched, sortable, and handing the
// pick on as the row's id and a text. The report filters build its subclasses.
class SqlExtendedSelector : public QDialog
{
    Q_OBJECT

public:
    // A name that is not a table of the schema gives a picker without rows.
    SqlExtendedSelector(QWidget *parent, const QString &tableName, int displayColumn);
    ~SqlExtendedSelector() override;

    Ui_ExtendedSelector *getUi() { return &ui; }
    QSqlRelationalTableModel *getModel() const { return model; }
    MultiColumnFilterProxy *getProxy() { return &proxy; }
    void setClosedOnSelection(bool value) { closedOnSelection = value; }

    // The display column of the row with this id, from a fresh read; invalid
    // when no row has it.
    virtual QVariant displayValueFromId(int id);

signals:
    void selected(int id, QVariant data);
    // Every showing, after the rows were reloaded.
    void opened();

public slots:
    void applySearch(const QString &filter);
    void applySort(int idx, Qt::SortOrder order);
    // A double click or OK on a row.
    virtual void pickRow(const QModelIndex &index);
    void pick(int id, const QString &text);
    void onAccepted();

protected:
    void showEvent(QShowEvent *event) override;
    // Puts another model in place of the table model, which it destroys.
    void replaceModel(QSqlRelationalTableModel *newModel);
    // Reads every row now: the filters and the search see only fetched rows.
    void reload();

    MultiColumnFilterProxy proxy;
    QSqlRelationalTableModel *model = nullptr; // child of the dialog
    Ui_ExtendedSelector ui;
    bool closedOnSelection = true;
    int displayColumn;
};
