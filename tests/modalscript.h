#pragma once

#include "modaldriver.h"

#include <QList>
#include <QObject>

// Answers the modal widgets that come up, one action each, in turn. A modal
// beyond the script is rejected and counted, so no test can hang on it.
class ModalScript : public QObject
{
public:
    explicit ModalScript(QList<ModalDriver::Action> actions);

    int answered = 0;
    int unexpected = 0;

private:
    void armNext();

    QList<ModalDriver::Action> pending;
    ModalDriver driver;
};
