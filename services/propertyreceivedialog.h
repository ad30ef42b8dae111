#pragma once

#include "finance/receipt.h"
#include "framework/dialogwithvalidation.h"

#include <QDateTime>

#include <memory>

class Ui_PropertyReceiveDialog;

// Whether and when a rented item came back; the panel stores the answer.
class PropertyReceiveDialog : public DialogWithValidation
{
    Q_OBJECT
public:
    explicit PropertyReceiveDialog(QWidget *parent = nullptr);
    ~PropertyReceiveDialog() override;

    // False, with the fields left as they were, when the receipt row is gone.
    bool setTarget(int receiptId);
    // The line as setTarget read it, with its row's version.
    Receipt getTarget() const { return target; }
    QDateTime getDateTime() const;
    bool isReceived() const;

    bool validate() const override { return true; }
    QString validationError() const override { return QString(); }

private:
    std::unique_ptr<Ui_PropertyReceiveDialog> ui;
    Receipt target;
};
