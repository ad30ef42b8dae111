#pragma once

#include "finance/receipt.h"
#include "framework/dialogwithvalidation.h"

#include <QDateTime>

#include <memory>

class Ui_ExtraServiceReceiptDialog;

// One extra-service receipt line: its number, service, rented item, quantity,
// period and payment. The end of the period follows the start, the quantity
// and the service's unit while the user edits them.
class ExtraServiceReceiptDialog : public DialogWithValidation
{
    Q_OBJECT
public:
    explicit ExtraServiceReceiptDialog(QWidget *parent = nullptr);
    ~ExtraServiceReceiptDialog() override;

    void fetch();
    void clear();
    void setNumber(int number);
    bool getNumberEditable() const;
    void setOutDate(const QDateTime &moment);
    // False, with every field left as it was, when the line could not be loaded.
    bool setupForId(int id);
    Receipt getEntity();

    // The end of the period by the service's unit: none, hours, days or the
    // person's check-out; invalid for an unknown unit or a missing check-out.
    static QDateTime periodEnd(int param, const QDateTime &start, int amount, const QDateTime &outDate);

    // A line needs its service.
    bool validate() const override;
    QString validationError() const override;

public slots:
    void setNumberEditable(bool newNumberEditable);
    void toggleNumberEditable();
    void refreshPropertyFilter();
    void refreshServiceInfo();
    void refreshPropertyInfo();
    void refreshDates();

private:
    std::unique_ptr<Ui_ExtraServiceReceiptDialog> ui;
    bool numberEditable = false;
    QDateTime outDate;
    Receipt receipt;
    // Set while a stored line fills the fields: they show what was stored.
    bool loading = false;
};
