#pragma once

#include "data/room.h"
#include "framework/entitydialog.h"

#include <memory>

class Ui_RoomsDialog;

// The edit dialog of a room; the room belongs to the legal unit current when it is stored.
class RoomsDialog : public EntityDialog<Room>
{
public:
    explicit RoomsDialog(QWidget *parent = nullptr);
    ~RoomsDialog() override;

    bool validate() const override;
    void fromIndex(const QModelIndex &index) override;
    void fromEntity(const Room &room) override;
    Room toEntity() const override;
    void clear() override;
    QString getValidationError() const override;

private:
    std::unique_ptr<Ui_RoomsDialog> ui;
};
