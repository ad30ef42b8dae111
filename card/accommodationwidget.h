#pragma once

#include "framework/entitytablemodel.h"
#include "finance/paymentviewentry.h"
#include "records/accommodationviewentry.h"
#include "records/person.h"

#include <QModelIndex>
#include <QWidget>

#include <memory>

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
class AccommodationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AccommodationWidget(QWidget *parent = nullptr);
    ~AccommodationWidget() override;

    void setPerson(const Person &value);
    void clear();
    void refresh();
    void mergeData(Person &target) const;
    void setBillNum(int value);
    void recalcTotalAndLeft();

signals:
    void writeRequested();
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
    void setWritePossible(bool value);
    void printBill();
    void printRoomBill();
    void updateAccommodationButtonStates();
    void updatePaymentButtonStates();

private:
    bool isStored() const { return person.getId() > 0; }
    bool personStored(const Person &before);
    bool paymentsOpen() const;
    bool canCancelRegistration() const;
    static int rowId(const QModelIndex &index);

    std::unique_ptr<Ui::AccommodationWidget> ui;
    EntityTableModel<AccommodationViewEntry> *accommodationModel;
    EntityTableModel<PaymentViewEntry> *paymentsModel;
    Person person;
    // Persons handed over by the card; a write request that stored one raises it.
    int personsHanded = 0;
    int billNum = 0;
    double total = 0;
    double paid = 0;
    double left = 0;
    bool writePossible = false;
    AccommodationDialog *accommodationDialog;
    PaymentsDialog *paymentsDialog;
    BillProvider *billProvider;
    BillRoomProvider *billRoomProvider;
};
