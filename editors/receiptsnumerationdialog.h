#pragma once

#include "framework/dialogwithvalidation.h"

#include <memory>
#include <optional>

class Ui_ReceiptsNumerationDialog;

// Shows the number the next receipt gets and lets a user with the write right
// on "numeration" set where the numbering continues.
class ReceiptsNumerationDialog : public DialogWithValidation
{
    Q_OBJECT

public:
    explicit ReceiptsNumerationDialog(QWidget *parent = nullptr);
    ~ReceiptsNumerationDialog() override;

    bool validate() const override;
    QString validationError() const override;

public slots:
    // Reads the number afresh at every run.
    int exec() override;
    void accept() override;

private:
    // False when the number could not be read (a box has said why).
    bool showCurrentNumber();
    // The counter holds the number of this dialog's try whose answer was lost:
    // the box of the stored next to the typed; true to store the typed over it.
    bool storeOverOwnTry(int typed);

    std::unique_ptr<Ui_ReceiptsNumerationDialog> ui;
    // The number the field was filled with, so that a change made meanwhile
    // from another workstation is not overwritten.
    int shown = 0;
    // The number of the last try nobody could tell about, till it is settled.
    std::optional<int> untoldTry;
};
