/*
 * Asks after a refused write whether to load the stored row, with Yes as the default button. It
 * loads nothing itself: the caller acts on the answer.
 */
#include "framework/changedelsewhere.h"

#include "platform/messages.h"

bool ChangedElsewhere::askReload(QWidget *parent)
{
    return Messages::question(parent, QStringLiteral("Запись изменена"),
                              QStringLiteral("Пока вы редактировали эту запись, её изменили или удалили на другом "
                                             "рабочем месте. Ваши изменения не записаны.\n\n"
                                             "Загрузить сохранённые данные?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}
