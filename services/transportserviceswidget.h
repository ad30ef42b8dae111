#pragma once

#include "finance/transportservicereceipt.h"
#include "finance/transportservicereceiptviewentry.h"
#include "framework/entitytablemodel.h"
#include "records/person.h"

#include <QModelIndex>
#include <QWidget>

#include <memory>

class Logbook;
class ReceiptProvider;
class TransportServiceReceiptDialog;
class Ui_TransportServicesWidget;

// The card's panel of one person's transport-service receipts: places on
// excursion routes. Stored additions and changes are audited; those with an
// external id are confirmed to the logbook service.
class TransportServicesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TransportServicesWidget(QWidget *parent = nullptr);
    ~TransportServicesWidget() override;

    void setPerson(const Person &value);
    void refresh();
    void clear();

signals:
    // The panel needs the person stored; the card writes it inside this emit.
    void writeRequested();

public slots:
    void setWritePossible(bool value);
    void add();
    void edit(const QModelIndex &index);
    void remove(const QModelIndexList &indexes);
    void makeReturn(const QModelIndex &index);
    void printReceipt(const QModelIndex &index);
    void updateButtonStates();

private:
    QModelIndexList selectedRows() const;
    // Audits, confirms and shows a receipt just stored.
    void stored(const TransportServiceReceipt &receipt, const QString &description);
    void sendPaymentCallback(const TransportServiceReceipt &receipt);

    std::unique_ptr<Ui_TransportServicesWidget> ui;
    EntityTableModel<TransportServiceReceiptViewEntry> *receiptsModel;
    Person person;
    bool writePossible = false;
    TransportServiceReceiptDialog *receiptDialog;
    ReceiptProvider *receiptProvider;
    Logbook *logbook;
};
