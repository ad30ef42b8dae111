#include "data/safesqlquery.h"
#include "messagerecorder.h"
#include "platform/russianlocale.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStyledItemDelegate>
#include <QTcpServer>
#include <QtTest>

// Russian whatever the machine's locale: this suite runs under LANG=C (see main).
class TestRussianLocale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogButtonsAreRussian_data();
    void dialogButtonsAreRussian();
    void messageBoxButtonsAreRussian();
    void datesReadDayMonthYear();
    void machineDatesAreRussian();
    void numbersTakeTheDecimalComma();
    void serverErrorsAreRussian();
    void clientErrorsAreRussian();
};

void TestRussianLocale::initTestCase()
{
    // The machine's locale stays for all but the dates.
    QCOMPARE(QString::fromLatin1(qgetenv("LC_CTYPE")), QStringLiteral("C"));
    QCOMPARE(QString::fromLatin1(qgetenv("LC_NUMERIC")), QStringLiteral("C"));
    QVERIFY(TestDatabase::open());
}

void TestRussianLocale::dialogButtonsAreRussian_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << "Отмена";
    QTest::newRow("Close") << int(QDialogButtonBox::Close) << "Закрыть";
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << "Сохранить";
}

void TestRussianLocale::dialogButtonsAreRussian()
{
    QFETCH(int, button);
    const QDialogButtonBox buttons{QDialogButtonBox::StandardButtons(button)};
    QTEST(buttons.button(QDialogButtonBox::StandardButton(button))->text().remove(QLatin1Char('&')), "text");
}

void TestRussianLocale::messageBoxButtonsAreRussian()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Удалить?"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
}

// A date field and a table cell show a date alike, as the documents print it.
void TestRussianLocale::datesReadDayMonthYear()
{
    const QDate date(2026, 12, 14);
    QDateEdit field(date);
    QCOMPARE(field.text(), QStringLiteral("14.12.2026"));
    QStyledItemDelegate cell;
    QCOMPARE(cell.displayText(date, field.locale()), QStringLiteral("14.12.2026"));
    QCOMPARE(cell.displayText(date, QLocale()), QStringLiteral("14.12.2026"));
    QCOMPARE(cell.displayText(QDateTime(date, QTime(9, 5)), QLocale()), QStringLiteral("14.12.2026 09:05"));
}

// Qt's own dialogs show dates in the machine's locale: a file's in the file
// dialog, say, which would otherwise read "14 Dec 2026".
void TestRussianLocale::machineDatesAreRussian()
{
    const QDateTime moment(QDate(2026, 12, 14), QTime(9, 5));
    QCOMPARE(QLocale::system().toString(moment, QLocale::ShortFormat), QStringLiteral("14.12.2026 09:05"));
}

void TestRussianLocale::numbersTakeTheDecimalComma()
{
    QStyledItemDelegate cell;
    QCOMPARE(cell.displayText(1500.5, QLocale()), QStringLiteral("1500,5"));
}

// The server's own words in the SQL error box are Russian, not only its frame.
void TestRussianLocale::serverErrorsAreRussian()
{
    MessageRecorder messages;
    SafeSqlQuery query;
    QVERIFY(!query.safeExec(QStringLiteral("select 1 / 0")));
    QCOMPARE(messages.count(), 1);
    const QString text = messages.lastText();
    QVERIFY2(text.contains(QStringLiteral("ОШИБКА")) && text.contains(QStringLiteral("деление на ноль")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("division")), qPrintable(text));
}

// What the client library says itself, before any server answers, is Russian too.
void TestRussianLocale::clientErrorsAreRussian()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close(); // nothing listens there now
    {
        QSqlDatabase refused = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("refused"));
        refused.setHostName(QStringLiteral("127.0.0.1"));
        refused.setPort(port);
        refused.setDatabaseName(QStringLiteral("divivored"));
        QVERIFY(!refused.open());
        const QString text = refused.lastError().text();
        QVERIFY2(text.contains(QStringLiteral("не удалось")) && text.contains(QStringLiteral("В соединении отказано")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("refused")) && !text.contains(QStringLiteral("Unable")), qPrintable(text));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refused"));
}

int main(int argc, char *argv[])
{
    // The machine's locale is not Russian.
    qputenv("LC_ALL", "C");
    qputenv("LANG", "C");
    qputenv("LANGUAGE", "C");
    RussianLocale::prepare();
    QApplication application(argc, argv);
    RussianLocale::apply();
    TestRussianLocale suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_russianlocale.moc"
