#include "data/settings.h"
#include "data/sqldriver.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSqlError>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(icons);

    const auto settings = Settings::open(Settings::Store::Velm);
    const bool connected = SQLDriver::connect(
        settings->value(QStringLiteral("address"), QStringLiteral("127.0.0.1")).toString(),
        settings->value(QStringLiteral("database"), QStringLiteral("postgres")).toString(),
        settings->value(QStringLiteral("user"), QStringLiteral("postgres")).toString(),
        settings->value(QStringLiteral("password"), QStringLiteral("83920")).toString());

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Система регистрации"));
    window.setCentralWidget(new QLabel(connected ? QStringLiteral("Подключено к БД")
                                                 : SQLDriver::getDB().lastError().text(), &window));
    window.showMaximized();
    return app.exec();
}
