#pragma once

#include "data/numberdraw.h"
#include "framework/entitytablemodel.h"
#include "finance/paymentviewentry.h"
#include "records/accommodationviewentry.h"
#include "services/cardpanel.h"

#include <QModelIndex>

#include <memory>
#include <optional>

class Accommodation;
class AccommodationEntry;
template<typename Repository>
class KeptWrite;

namespace Ui {
class AccommodationWidget;
}
class AccommodationDialog;
class PaymentsDialog;
class BillProvider;
class BillRoomProvider;

// The card's panel of a person's stays and accommodation payments. It owns the
// person's registration (registering user, legal unit, bill number), which the
// card copies into the person at every write.
class AccommodationWidget : public CardPanel
{
    Q_OBJECT

public:
    explicit AccommodationWidget(QWidget *parent = nullptr);
    ~AccommodationWidget() override;

    void refresh() override;
    void mergeData(Person &target) const;
    void setBillNum(int value);
    void recalcTotalAndLeft();

signals:
    void dataChanged();

public slots:
    void addAccommodationEntry();
    void removeAccommodationEntry(const QModelIndexList &rows);
    void editAccommodationEntry(const QModelIndex &index);
    void registerWithoutAccommodation();
    void cancelAccomodation();
    void addPayment();
    void removePayment(const QModelIndexList &rows);
    void editPayment(const QModelIndex &index);
    void printBill();
    void printRoomBill();
    void updateAccommodationButtonStates();
    void updatePaymentButtonStates();

private:
    void showPerson() override;
    void clearShown() override;
    void writePossibleChanged() override;
    bool personStored(const Person &before);
    bool storeNewStay(AccommodationEntry &stay, KeptWrite<Accommodation> &write);
    // Gives the person the bill number drawn for its first stay: drawn once,
    // and sent again by every try until the person's write is settled. False
    // while nobody can tell what a draw whose answer was lost drew (its box
    // has said so): the stay waits for the same OK.
    bool giveBillNumber();
    bool paymentsOpen() const;
    bool canCancelRegistration() const;
    void clearFigures();

    std::unique_ptr<Ui::AccommodationWidget> ui;
    EntityTableModel<AccommodationViewEntry> *accommodationModel;
    EntityTableModel<PaymentViewEntry> *paymentsModel;
    int billNum = 0;
    // The bill number drawn for the person not stored with it yet.
    NumberDraw drawnBill{NumberDraw::Kind::Bill};
    // The last read of the person's stays or payments failed.
    bool unread = false;
    double total = 0;
    double paid = 0;
    double left = 0;
    AccommodationDialog *accommodationDialog;
    PaymentsDialog *paymentsDialog;
    BillProvider *billProvider;
    BillRoomProvider *billRoomProvider;
};
