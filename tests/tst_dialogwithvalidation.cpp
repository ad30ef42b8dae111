/*
 * Checks that a dialog built on EntityDialog closes on accept() only when its input is valid, and
 * that rejecting it asks nothing. A test sets up a message recorder and a modal driver first,
 * because exec() blocks: the driver's callback then works the open dialog from inside while the
 * recorder collects the error boxes. Afterwards the dialog's result is compared with the boxes
 * shown.
 */
#include "framework/dialogwithvalidation.h"
#include "framework/entitydialog.h"
#include "messagerecorder.h"
#include "modaldriver.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Valid while its field holds text.
class NameDialog : public EntityDialog<QString>
{
public:
    // The dialog is the field's parent and deletes it, so the pointer is valid as long as the
    // dialog.
    NameDialog()
        : field(new QLineEdit(this))
    {
    }

    bool validate() const override { return !field->text().isEmpty(); }
    void fromIndex(const QModelIndex &index) override { field->setText(index.data().toString()); }
    void fromEntity(const QString &entity) override { field->setText(entity); }
    QString toEntity() const override { return field->text(); }
    void clear() override { field->clear(); }
    QString getValidationError() const override { return QStringLiteral("Название должно быть заполнено!"); }

    // Public so that a test can enter text directly.
    QLineEdit *field;
};

// Keeps every default of the entity dialog.
class PlainDialog : public EntityDialog<int>
{
public:
    void fromIndex(const QModelIndex &) override {}
    void fromEntity(const int &) override {}
    int toEntity() const override { return 0; }
    void clear() override {}
};

} // namespace

// The validating dialog bases: OK closes only valid input, Cancel always closes.
class TestDialogWithValidation : public QObject
{
    Q_OBJECT

private slots:
    void okNeedsValidInput_data();
    void okNeedsValidInput();
    void cancelNeverChecks();
    void defaultsAcceptEverything();
};

void TestDialogWithValidation::okNeedsValidInput_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("result");

    // Each attempt is a text entered before one accept(). Every empty one costs a box, and the
    // result is what exec() returns: 1 when accepted, 0 when rejected.
    QTest::newRow("valid at once") << QStringList{QStringLiteral("Север")} << 0 << 1;
    QTest::newRow("corrected after a refusal") << QStringList{QString(), QStringLiteral("Север")} << 1 << 1;
    QTest::newRow("refused every time") << QStringList{QString(), QString()} << 2 << 0;
}

void TestDialogWithValidation::okNeedsValidInput()
{
    QFETCH(QStringList, attempts);
    MessageRecorder boxes;
    NameDialog dialog;
    ModalDriver driver;
    QStringList keptAfterRefusal;
    // Registered before exec(), which returns only after the callback has closed the dialog.
    driver.onNextModal([&](QWidget *) {
        for (const QString &text : attempts) {
            dialog.field->setText(text);
            dialog.accept();
            // An accepted dialog is hidden, so still being visible means the input was refused.
            if (!dialog.isVisible())
                return;
            keptAfterRefusal.append(dialog.field->text());
        }
        // Reached only when every attempt was refused; without it exec() would not return.
        dialog.reject();
    });

    QTEST(dialog.exec(), "result");
    QTEST(boxes.count(), "boxes");
    for (const Messages::Shown &box : boxes.shown()) {
        QCOMPARE(box.kind, Messages::Kind::Critical);
        QCOMPARE(box.title, QStringLiteral("Ошибка"));
        QCOMPARE(box.text, QStringLiteral("Название должно быть заполнено!"));
    }
    // One box for each refusal, no more and no fewer.
    QCOMPARE(keptAfterRefusal.size(), boxes.count());
}

void TestDialogWithValidation::cancelNeverChecks()
{
    MessageRecorder boxes;
    NameDialog dialog;
    ModalDriver driver;
    // Escape makes a QDialog reject itself. The field is empty at this point, so a validity check
    // would have shown a box.
    driver.onNextModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(boxes.count(), 0);
}

void TestDialogWithValidation::defaultsAcceptEverything()
{
    MessageRecorder boxes;
    PlainDialog dialog;
    QVERIFY(dialog.validate());
    QCOMPARE(dialog.validationError(), QString());
    dialog.fetch();
    // open() returns at once, unlike exec(), so accept() can be called directly without a driver.
    dialog.open();
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestDialogWithValidation)
#include "tst_dialogwithvalidation.moc"
