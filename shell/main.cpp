/*
 * Prepares time zone and locale before QApplication exists, then returns the result of
 * Startup::run() as exit code.
 */
#include "platform/clock.h"
#include "platform/russianlocale.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    Clock::keepSystemTimeZone();
    RussianLocale::prepare();
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);
    RussianLocale::apply();
    return Startup::run();
}
