#pragma once

#include <QDateTime>
#include <QDialog>
#include <QPair>

#include <memory>

namespace Ui {
class ReportsRoomsFilter;
}

// The inputs of the room load map: a date and a whole hour, a floor, a room
// type, and free, occupied or all rooms. The lists are those of the legal unit
// current when the dialog is built.
class ReportsRoomsFilter : public QDialog
{
    Q_OBJECT

public:
    explicit ReportsRoomsFilter(QWidget *parent = nullptr);
    ~ReportsRoomsFilter() override;

    QDateTime getDateTime() const;
    bool needFree() const;
    bool needOccupied() const;
    // 0 for every floor.
    int getFloor() const;
    // Whether a type is chosen, and the chosen item's text.
    QPair<bool, QString> getTypes() const;

public slots:
    void handleFloorChange();

private:
    void loadTypes(int floor);

    std::unique_ptr<Ui::ReportsRoomsFilter> ui;
    int unitId = -1;
};
