#pragma once

#include "framework/dialogwithvalidation.h"
#include "records/accommodationentry.h"

#include <QTime>

#include <memory>

class QComboBox;

namespace Ui {
class AccommodationDialog;
}

// Enters a new stay or changes a stored one: room, check-in, check-out and a
// rate of the room valid at the check-in. It writes nothing.
class AccommodationDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit AccommodationDialog(QWidget *parent = nullptr);
    ~AccommodationDialog() override;

    // Reloads the rooms of the current legal unit and the checkout hour.
    void fetch();
    // The defaults of a new stay.
    void clear();
    void setOutDate(const QDate &date);
    // Loads a stored stay; false when there is none, the dialog then unchanged.
    bool setupFromId(int id);
    AccommodationEntry getEntity();

    bool validate() const override;
    QString validationError() const override;

public slots:
    void refreshRates();

private:
    QDateTime checkIn() const;
    QDateTime checkOut() const;
    int currentRoomId() const;
    bool selectData(QComboBox *box, int id) const;
    void addStoredRate();

    std::unique_ptr<Ui::AccommodationDialog> ui;
    QTime checkoutHour;
    AccommodationEntry entry;
};
