#pragma once

#include "framework/editabletablewidget.h"

#include <QTimer>

class InfoWidget;
class PersonRegistrationCardWindow;
class PersonsTableModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

// The persons list: every person of the current legal unit with the debt
// marker, filtered by a day or a year; it owns the one registration card and
// the one info window of the program and reloads both every hour.
class PersonsWidget : public EditableTableWidget
{
    Q_OBJECT

public:
    explicit PersonsWidget(QWidget *parent = nullptr);
    ~PersonsWidget() override;

    bool handleAdd() override;
    bool handleEdit(const QModelIndex &index) override;
    bool handleDelete(const QModelIndexList &indexes) override;
    void handleOpen() override;
    void handleUpdate() override;
    bool handleDuplicate(const QModelIndex &index) override;
    void handlePrint() override;

    void printRegistrationCard(const QModelIndex &index);
    void printRegistrationCard(int id);

    // The hourly reload, running from construction on.
    const QTimer &getUpdateTimer() const { return updateTimer; }

public slots:
    void refreshDateFilter();
    void openInfoWidget();
    void updateInfoAmount(int v);

private:
    void buildFilterStrip();
    void fillYears();
    void buildLegend();
    void connectParts();
    // Loads the row's person and hands it to the card; id -1 makes it a copy.
    bool openCard(const QModelIndex &index, bool asCopy);

    PersonsTableModel *personsModel = nullptr;
    QCheckBox *dateCheckBox = nullptr;
    QDateEdit *dateEdit = nullptr;
    QPushButton *infoButton = nullptr;
    QCheckBox *yearCheckBox = nullptr;
    QComboBox *yearComboBox = nullptr;
    PersonRegistrationCardWindow *cardWindow = nullptr;
    InfoWidget *infoWidget = nullptr;
    QTimer updateTimer;
};
