#pragma once

#include "data/room.h"
#include "data/rooms.h"
#include "framework/entitywidget.h"
#include "pickers/selector.h"

#include <QItemSelection>

#include <optional>

class RatesTableModel;

// The rooms of the current legal unit, with the rates bound to the selected room.
class RoomsWidget : public EntityWidget<Room>
{
public:
    explicit RoomsWidget(QWidget *parent = nullptr);

    bool handleAdd() override;
    bool handleDuplicate(const QModelIndex &index) override;
    void handleUpdate() override;
    void handleAssign() override;
    void handleUnassign() override;

    void updateRatesView(const QItemSelection &selected, const QItemSelection &deselected);
    std::optional<int> getSelectedRoomId() const;

private:
    // Whether a legal unit is current; says so in a box when none is.
    bool hasLegalUnit();
    // Runs the picker over the rates bound (inverted: not bound) to the
    // selected room and applies the binding to each pick.
    void changeBindings(bool inverted, bool (Rooms::*apply)(int, const Rate &) const);
    void showRates(std::optional<int> room);

    RatesTableModel *ratesModel;
    RatesTableModel *pickerModel;
    Selector<Rate> *picker;
};
