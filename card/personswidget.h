#pragma once

#include "framework/editabletablewidget.h"

#include <QTimer>

class InfoWidget;
class PersonRegistrationCardWindow;
class PersonsTableModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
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

    // While on, a reload returns before the list's rows have arrived: the
    // program answers meanwhile, the window says that the list is filling, and
    // the rows show once they are in. The main window reads the first legal
    // unit's list so, to be on screen at once.
    void setReadingInBackground(bool on) { readingInBackground = on; }

public slots:
    void refreshDateFilter();
    void openInfoWidget();
    void updateInfoAmount(int v);

private:
    void buildFilterStrip();
    void fillYears();
    void buildLegend();
    void connectParts();
    void refreshForUnit();
    void showRows();
    // Loads the row's person and hands it to the card; id -1 makes it a copy.
    bool openCard(const QModelIndex &index, bool asCopy);

    PersonsTableModel *personsModel = nullptr;
    QCheckBox *dateCheckBox = nullptr;
    QDateEdit *dateEdit = nullptr;
    QPushButton *infoButton = nullptr;
    QCheckBox *yearCheckBox = nullptr;
    QComboBox *yearComboBox = nullptr;
    QLabel *fillingLabel = nullptr;
    PersonRegistrationCardWindow *cardWindow = nullptr;
    InfoWidget *infoWidget = nullptr;
    QTimer updateTimer;
    bool readingInBackground = false;
};
