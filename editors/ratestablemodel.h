#pragma once

#include "data/rate.h"
#include "framework/repositorytablemodel.h"

#include <optional>

// Every rate, or the rates bound (inverted: not bound) to one room.
class RatesTableModel : public RepositoryTableModel<Rate>
{
public:
    explicit RatesTableModel(QObject *parent = nullptr);

    void setRoom(int roomId) { room = roomId; }
    void resetRoom() { room.reset(); }
    void setInverted(bool value) { inverted = value; }

    void select() override;

private:
    std::optional<int> room;
    bool inverted = false;
};
