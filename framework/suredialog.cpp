/*
 * Puts a question into a modal dialog that lives only for the call to ask(); the count constructor
 * delegates to the text one.
 */
#include "framework/suredialog.h"

#include "ui_suredialog.h"

SureDialog::SureDialog(QWidget *parent, const QString &text)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SureDialog>())
{
    ui->setupUi(this);
    ui->label->setText(text);
}

SureDialog::SureDialog(QWidget *parent, int count)
    : SureDialog(parent, QStringLiteral("Удалить запись (%1) ?").arg(count))
{
}

SureDialog::~SureDialog() = default;

bool SureDialog::ask(QWidget *parent, const QString &text)
{
    SureDialog dialog(parent, text);
    // Escape or closing the window gives Rejected, so both count as a no.
    return dialog.exec() == QDialog::Accepted;
}

bool SureDialog::ask(QWidget *parent, int count)
{
    SureDialog dialog(parent, count);
    return dialog.exec() == QDialog::Accepted;
}
