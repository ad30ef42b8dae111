/*
 * Runs three dialogs under Qt Test and reads their state back through child widgets found by
 * object name, so those names must stay in step with the forms. A modal question is answered by a
 * callback registered beforehand, since the asking call does not return until it is answered. The
 * import tests put their steps in a SampleImport's work function and start it with exec(), then
 * compare the log document and progress bar. Two of them also take snapshots from inside the
 * running import, which shows when lines appear and not just that they do.
 */
#include "framework/importstatusdialog.h"
#include "framework/progressdialog.h"
#include "framework/suredialog.h"
#include "messagerecorder.h"
#include "modaldriver.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <functional>

namespace {

// An import that writes the given lines and lets events through between them.
class SampleImport : public ImportStatusDialog
{
public:
    // Has to be set before exec(), because calling an empty std::function throws.
    std::function<void(SampleImport &)> work;
    // Counts the runs of import() that came to their end; an import cut short by an exception
    // would leave it at 0.
    int finished = 0;

    void import() override
    {
        // The window is made visible before the work starts, so the passes of events inside the
        // work run with it on screen.
        show();
        work(*this);
        ++finished;
    }
};

QDialogButtonBox *buttons(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
}

// The document belongs to the dialog's text browser, so the pointer is good only while the dialog
// lives.
const QTextDocument *importLog(const QWidget &dialog)
{
    return dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"))->document();
}

// What an import's window shows at this moment: its log, then its progress.
QString shownNow(const QWidget &dialog)
{
    const auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    // With "первая" logged and the bar at 1 this gives "первая @1"; an empty log at 0 gives " @0".
    // The log goes in first, so a logged line must hold no place marker such as %1, or the bar's
    // value would land there.
    return QStringLiteral("%1 @%2").arg(importLog(dialog)->toPlainText()).arg(bar->value());
}

} // namespace

// The confirmation, progress and import-log dialogs.
class TestFrameworkDialogs : public QObject
{
    Q_OBJECT

private slots:
    void sureDialogAsksForTheCount_data();
    void sureDialogAsksForTheCount();
    void sureDialogAnswers_data();
    void sureDialogAnswers();
    void progressTakesTheMaximumFirst();
    void importLogKeepsMarkupAsText();
    void importLogColoursItsLines();
    void importShowsLinesAndProgressWhileItRuns();
    void defaultCancelRefusesAndTheImportGoesOn();
    void showingIntervalHoldsLinesBack();
};

// Qt Test calls this before the test of the same name and then runs that test once for each row
// added.
void TestFrameworkDialogs::sureDialogAsksForTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << "Удалить запись (1) ?";
    QTest::newRow("none") << 0 << "Удалить запись (0) ?";
    QTest::newRow("twelve") << 12 << "Удалить запись (12) ?";
}

void TestFrameworkDialogs::sureDialogAsksForTheCount()
{
    QFETCH(int, count);
    SureDialog dialog(nullptr, count);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Вы уверены?"));
    // QTEST compares with the current row's "text" column, which is why that column is not fetched
    // by hand.
    QTEST(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), "text");
    QCOMPARE(buttons(&dialog)->standardButtons(), QDialogButtonBox::Yes | QDialogButtonBox::No);
}

void TestFrameworkDialogs::sureDialogAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("closed") << "close" << false;
}

void TestFrameworkDialogs::sureDialogAnswers()
{
    QFETCH(QString, answer);
    ModalDriver driver;
    QString shownText;
    // Registered before ask(), which blocks until its dialog is closed. The captured locals
    // outlive the callback's use, as ask() returns within this function.
    driver.onNextModal([&](QWidget *modal) {
        // ask() hands back only the answer, so the label is copied while the dialog is still open.
        shownText = modal->findChild<QLabel *>(QStringLiteral("label"))->text();
        if (answer == QLatin1String("yes"))
            buttons(modal)->button(QDialogButtonBox::Yes)->click();
        else if (answer == QLatin1String("no"))
            buttons(modal)->button(QDialogButtonBox::No)->click();
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->close();
    });
    const bool confirmed = SureDialog::ask(nullptr, QStringLiteral("Очистить журнал?"));
    // Without this check, an ask() that returned false with no dialog shown could pass for a
    // refusal.
    QVERIFY(driver.acted());
    QCOMPARE(shownText, QStringLiteral("Очистить журнал?"));
    QTEST(confirmed, "confirmed");
}

void TestFrameworkDialogs::progressTakesTheMaximumFirst()
{
    ProgressDialog dialog;
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    // A bare QProgressBar starts at -1, so 0 means that a value has been set.
    QCOMPARE(bar->value(), 0);
    dialog.setProgress(5, 10);
    // QProgressBar ignores a value outside its range. Were 50 set while the maximum was still 10,
    // the bar would stay at 5; the maximum of 200 has to go in first.
    dialog.setProgress(50, 200);
    QCOMPARE(bar->maximum(), 200);
    QCOMPARE(bar->value(), 50);
}

void TestFrameworkDialogs::importLogKeepsMarkupAsText()
{
    SampleImport dialog;
    dialog.work = [](SampleImport &self) {
        self.addInfo(QStringLiteral("<b>Иванов</b> & <i>сын</i>"));
        // The closing tag and the new paragraph would break out of surrounding markup if the line
        // were inserted as HTML unescaped.
        self.addError(QStringLiteral("строка 3: </color><p color=green>"));
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    const QTextDocument *log = importLog(dialog);
    // Tags read as markup would be missing from the plain text. Blocks are joined by a newline, so
    // the one newline also shows that each call made one line.
    QCOMPARE(log->toPlainText(),
             QStringLiteral("<b>Иванов</b> & <i>сын</i>\nстрока 3: </color><p color=green>"));
}

void TestFrameworkDialogs::importLogColoursItsLines()
{
    SampleImport dialog;
    dialog.work = [](SampleImport &self) {
        self.setMaximumProgress(3);
        self.addInfo(QStringLiteral("начато"));
        self.updateProgress(1);
        self.addWarning(QStringLiteral("пропущена строка 2"));
        self.updateProgress(2);
        self.addError(QStringLiteral("ошибка в строке 3"));
        self.addInfo(QStringLiteral("готово"));
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QCOMPARE(bar->format(), QStringLiteral("%v/%m"));
    QCOMPARE(bar->maximum(), 3);
    // The last update was 2, and the lines added after it do not move the bar, which reads "2/3"
    // in this format.
    QCOMPARE(bar->value(), 2);
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Отмена"));

    const QTextDocument *log = importLog(dialog);
    // A new document already holds one empty block; four blocks for four lines means the first
    // line took that block.
    QCOMPARE(log->blockCount(), 4);
    // Looks at the first fragment only, which is enough for a line in one colour; the block must
    // not be empty.
    const auto colourOf = [log](int block) {
        return log->findBlockByNumber(block).begin().fragment().charFormat().foreground().color();
    };
    // An unset foreground reads back as black, so a line without a colour is recognised by the
    // missing property and not by its colour.
    const auto coloured = [log](int block) {
        return log->findBlockByNumber(block).begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush);
    };
    QVERIFY(!coloured(0));
    QCOMPARE(colourOf(1), QColor(255, 165, 0));
    QCOMPARE(colourOf(2), QColor(Qt::red));
    // A plain line after a red one must not inherit the red.
    QVERIFY(!coloured(3));
    QCOMPARE(log->findBlockByNumber(3).text(), QStringLiteral("готово"));
}

// What an import logged and counted is on screen at each pass of events, in order,
// and all of it once the import returns.
void TestFrameworkDialogs::importShowsLinesAndProgressWhileItRuns()
{
    SampleImport dialog;
    const QTextDocument *log = importLog(dialog);
    QStringList seen;
    const auto look = [&] { seen << shownNow(dialog); };
    dialog.work = [&](SampleImport &self) {
        self.setMaximumProgress(10);
        self.addInfo(QStringLiteral("первая"));
        self.updateProgress(1);
        // Pending lines and progress get their chance to appear here; the snapshot is taken
        // straight after.
        QCoreApplication::processEvents();
        look();
        self.addError(QStringLiteral("вторая"));
        self.updateProgress(2);
        self.addWarning(QStringLiteral("третья"));
        self.updateProgress(3);
        QCoreApplication::processEvents();
        look();
        // No pass of events follows this line and its progress, so only the end of the import can
        // bring them to the screen.
        self.addInfo(QStringLiteral("четвёртая"));
        self.updateProgress(4);
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    look();
    QCOMPARE(seen, (QStringList{"первая @1", "первая\nвторая\nтретья @3", "первая\nвторая\nтретья\nчетвёртая @4"}));
    // Blocks 1 and 2 came to the screen in the same pass, and each must still keep its own colour.
    QCOMPARE(log->findBlockByNumber(1).begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    QCOMPARE(log->findBlockByNumber(2).begin().fragment().charFormat().foreground().color(), QColor(255, 165, 0));
    QVERIFY(!log->findBlockByNumber(3).begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
}

void TestFrameworkDialogs::defaultCancelRefusesAndTheImportGoesOn()
{
    MessageRecorder boxes;
    SampleImport dialog;
    dialog.work = [](SampleImport &self) {
        for (int line = 1; line <= 3; ++line) {
            self.addInfo(QStringLiteral("строка %1").arg(line));
            if (line == 2)
                self.findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            QCoreApplication::processEvents();
        }
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));

    QCOMPARE(dialog.finished, 1);
    QCOMPARE(boxes.count(Messages::Kind::Critical), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Операцию невозможно отменить!"));
    QCOMPARE(importLog(dialog)->blockCount(), 3);
}

// With a showing interval, what an import gives waits for the interval however
// often events get through, and then shows all at once.
void TestFrameworkDialogs::showingIntervalHoldsLinesBack()
{
    SampleImport dialog;
    dialog.setShowingInterval(200);
    const QTextDocument *log = importLog(dialog);
    QStringList seen;
    const auto look = [&] { seen << shownNow(dialog); };
    dialog.work = [&](SampleImport &self) {
        self.setMaximumProgress(10);
        self.addInfo(QStringLiteral("первая"));
        self.updateProgress(1);
        // These passes are expected to end well inside the interval, so the first snapshot finds
        // neither the line nor the progress: " @0".
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::processEvents();
        look();
        self.addInfo(QStringLiteral("вторая"));
        self.updateProgress(2);
        // Handles events while it polls and stops as soon as the line appears. On a timeout it
        // leaves only this lambda, so the import still ends and the comparison of snapshots
        // follows.
        QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QStringLiteral("вторая")), 5000);
        look();
        self.addInfo(QStringLiteral("третья"));
    };
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    look();
    // The second snapshot has both held lines and the newest progress together. The third line is
    // there when exec() returns, with the progress still at 2.
    QCOMPARE(seen, (QStringList{" @0", "первая\nвторая @2", "первая\nвторая\nтретья @2"}));
}

QTEST_MAIN(TestFrameworkDialogs)
#include "tst_frameworkdialogs.moc"
