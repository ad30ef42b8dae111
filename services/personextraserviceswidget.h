#pragma once

#include "finance/receiptpropertyviewentry.h"
#include "finance/receiptviewentry.h"
#include "framework/entitytablemodel.h"
#include "records/person.h"

#include <QDateTime>
#include <QModelIndex>
#include <QWidget>

#include <memory>

class ActForm1Provider;
class ActForm2Provider;
class ExtraServiceReceiptDialog;
class PropertyReceiveDialog;
class ReceiptProvider;
class Ui_PersonExtraServicesWidget;

// The card's panel of one person's extra-service receipt lines and the movable
// property rented through them: sale, further lines, returns, hand-back, the
// receipt and the two acts.
class PersonExtraServicesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PersonExtraServicesWidget(QWidget *parent = nullptr);
    ~PersonExtraServicesWidget() override;

    void setPerson(const Person &value);
    void refresh();
    void clear();
    // The latest check-out over the person's stays; invalid without a stay.
    QDateTime getOutDate() const;

signals:
    // The panel needs the person stored; the card writes it inside this emit.
    void writeRequested();

public slots:
    void setWritePossible(bool v);
    void add();
    void append(const QModelIndex &index);
    void remove(const QModelIndexList &indexes);
    void edit(const QModelIndex &index);
    void makeReturn(const QModelIndex &index);
    void receive(const QModelIndex &index);
    void printAct(const QModelIndex &idx, int form);
    void printReceipt(const QModelIndex &index);
    void updateButtonStates();

private:
    QModelIndexList selectedReceipts() const;
    QModelIndexList selectedProperty() const;
    // Runs the dialog prepared for a line; false when it was not accepted.
    bool runReceiptDialog();
    // Asks the card to store the person; false when it did not.
    bool personStored();

    std::unique_ptr<Ui_PersonExtraServicesWidget> ui;
    Person person;
    // Persons handed over by the card; a write request that stored one raises it.
    int personsHanded = 0;
    bool writePossible = false;
    EntityTableModel<ReceiptViewEntry> *receiptsModel;
    EntityTableModel<ReceiptPropertyViewEntry> *propertyModel;
    ExtraServiceReceiptDialog *receiptDialog;
    PropertyReceiveDialog *receiveDialog;
    ReceiptProvider *receiptProvider;
    ActForm1Provider *act1Provider;
    ActForm2Provider *act2Provider;
};
