#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SureDialog;
}

// A yes-or-no question, mostly whether the selected records are to go.
class SureDialog : public QDialog
{
    Q_OBJECT

public:
    SureDialog(QWidget *parent, const QString &text);
    // The deletion question for the given number of records.
    SureDialog(QWidget *parent, int count);
    ~SureDialog() override;

    // Runs the question modally; true only when the user answers Yes.
    static bool ask(QWidget *parent, const QString &text);
    static bool ask(QWidget *parent, int count);

private:
    std::unique_ptr<Ui::SureDialog> ui;
};
