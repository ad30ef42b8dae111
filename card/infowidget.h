#pragma once

#include "framework/entitytablemodel.h"
#include "records/personinfoentry.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class InfoWidget;
}

// The window of info messages about the persons of the current legal unit.
class InfoWidget : public QMainWindow
{
    Q_OBJECT

public:
    explicit InfoWidget(QWidget *parent = nullptr);
    ~InfoWidget() override;

    // Reloads the messages and announces how many there are.
    void select();

signals:
    void infoEntriesAmountChanged(int amount);
    // The entries could not be read: how many there are is not known.
    void infoEntriesUnread();

private:
    std::unique_ptr<Ui::InfoWidget> ui;
    std::unique_ptr<EntityTableModel<PersonInfoEntry>> model;
};
