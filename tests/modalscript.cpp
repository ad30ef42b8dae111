/*
 * Feeds a queue of actions to one ModalDriver, one for each modal, and arms it again from the
 * event loop after each.
 */
#include "modalscript.h"

#include <QDialog>
#include <QTimer>

ModalScript::ModalScript(QList<ModalDriver::Action> actions)
    : pending(std::move(actions))
{
    armNext();
}

void ModalScript::armNext()
{
    // An empty queue still arms the driver, with the rejecting action; such a modal raises both
    // unexpected and answered.
    ModalDriver::Action action = pending.isEmpty() ? ModalDriver::Action([this](QWidget *modal) {
        ++unexpected;
        qobject_cast<QDialog *>(modal)->reject();
    })
                                                   : pending.takeFirst();
    driver.onNextModal([this, action](QWidget *modal) {
        ++answered;
        action(modal);
        // The driver may not be re-armed from inside its own action.
        QTimer::singleShot(0, this, &ModalScript::armNext);
    });
}
