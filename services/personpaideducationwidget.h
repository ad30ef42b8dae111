#pragma once

#include "finance/paideducationreceipt.h"
#include "finance/paideducationviewentry.h"
#include "framework/entitytablemodel.h"
#include "records/person.h"

#include <QModelIndex>
#include <QWidget>

#include <memory>

class Logbook;
class PaidEducationReceiptDialog;
class ReceiptProvider;
class Ui_PersonPaidEducationWidget;

// The card's panel of one person's paid-education receipts. Stored additions
// and changes are audited and confirmed to the logbook service.
class PersonPaidEducationWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PersonPaidEducationWidget(QWidget *parent = nullptr);
    ~PersonPaidEducationWidget() override;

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
    void stored(const PaidEducationReceipt &receipt, const QString &description);
    void sendPaymentCallback(const PaidEducationReceipt &receipt);

    std::unique_ptr<Ui_PersonPaidEducationWidget> ui;
    EntityTableModel<PaidEducationViewEntry> *receiptsModel;
    Person person;
    bool writePossible = false;
    PaidEducationReceiptDialog *receiptDialog;
    ReceiptProvider *receiptProvider;
    Logbook *logbook;
};
