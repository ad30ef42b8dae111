#pragma once

#include <QDialog>

// A dialog whose OK closes it only when the input is valid; otherwise the
// error is shown and everything typed stays in place.
class DialogWithValidation : public QDialog
{
    Q_OBJECT

public:
    explicit DialogWithValidation(QWidget *parent = nullptr);

    virtual bool validate() const = 0;
    virtual QString validationError() const = 0;

public slots:
    void accept() override;

protected:
    // The error box of every validating dialog.
    void showError(const QString &text);
};
