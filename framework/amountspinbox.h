#pragma once

#include <QDoubleSpinBox>

// A spin box of an amount, typed as in the amount fields (AmountField): ","
// or "." before the kopecks, no exponent. A text that is no amount within the
// range is kept as typed on a red ground; Enter or leaving the box then brings
// back the amount it held before the typing, never a part of what was typed.
class AmountSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit AmountSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &text, int &position) const override;
    double valueFromText(const QString &text) const override;
    QString textFromValue(double value) const override;

    // The value with what is typed taken first, for a reading while the box
    // may still be in the middle of an edit.
    double typedValue();

private:
    void showValidity();
};
