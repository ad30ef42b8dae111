#pragma once

#include "finance/receiptpropertyviewentry.h"
#include "finance/receiptviewentry.h"
#include "framework/dialogwithvalidation.h"
#include "framework/entitytablemodel.h"
#include "services/cardpanel.h"

#include <QDateTime>
#include <QModelIndex>

#include <memory>

class ActForm1Provider;
class ActForm2Provider;
class ExtraServiceReceiptDialog;
class PropertyReceiveDialog;
class Receipt;
class ReceiptProvider;
class Ui_PersonExtraServicesWidget;
class KeptKey;

// The card's panel of one person's extra-service receipt lines and the movable
// property rented through them: sale, further lines, returns, hand-back, the
// receipt and the two acts.
class PersonExtraServicesWidget : public CardPanel
{
    Q_OBJECT
public:
    explicit PersonExtraServicesWidget(QWidget *parent = nullptr);
    ~PersonExtraServicesWidget() override;

    void refresh() override;
    // The latest check-out over the person's stays; invalid without a stay.
    QDateTime getOutDate() const;

public slots:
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
    void clearShown() override;
    void writePossibleChanged() override;
    QModelIndexList selectedReceipts() const;
    QModelIndexList selectedProperty() const;
    // Runs the dialog prepared for a line, OK writing it; false when nothing was stored.
    bool runReceiptDialog(const DialogWithValidation::Write &write);
    // Marks the line's item received (or not) as the hand-back dialog says,
    // under the kept key, over the line as the dialog read it: a line changed
    // elsewhere since stores nothing, and the dialog closes. The user stores it
    // over a mark stored with other values by an earlier try, or drops it.
    bool markReceived(Receipt &line, KeptKey &kept);

    std::unique_ptr<Ui_PersonExtraServicesWidget> ui;
    EntityTableModel<ReceiptViewEntry> *receiptsModel;
    EntityTableModel<ReceiptPropertyViewEntry> *propertyModel;
    ExtraServiceReceiptDialog *receiptDialog;
    PropertyReceiveDialog *receiveDialog;
    ReceiptProvider *receiptProvider;
    ActForm1Provider *act1Provider;
    ActForm2Provider *act2Provider;
};
