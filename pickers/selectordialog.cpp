/*
 * Emits the signal before the modal loop starts, so directly connected slots finish before the
 * user can act.
 */
#include "pickers/selectordialog.h"

SelectorDialog::SelectorDialog(QWidget *parent)
    : QDialog(parent)
{
}

int SelectorDialog::exec()
{
    emit opened();
    return QDialog::exec();
}
