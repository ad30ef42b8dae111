#include "platform/clock.h"
#include "platform/printpreview.h"
#include "platform/settings.h"
#include "modaldriver.h"

#include <QDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

// The platform seams: settings stores, the clock, the print preview and the modal driver.
class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storesAreSeparateFiles();
    void velmStoreIsOwnerOnly();
    void clockCanBePinned();
    void printPreviewHandsOverTheDocument();
    void printPreviewLaysTheDocumentOutOnItsPage();
    void modalDriverEndsADialog();

private:
    QTemporaryDir configFolder;
};

void TestPlatform::initTestCase()
{
    QVERIFY(configFolder.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder.path());
}

void TestPlatform::storesAreSeparateFiles()
{
    {
        auto velm = Settings::open(Settings::Store::Velm);
        auto own = Settings::open(Settings::Store::DiviVored);
        velm->setValue(QStringLiteral("updateUrl"), QStringLiteral("https://updates.example/meta"));
        own->setValue(QStringLiteral("auditExportPath"), QStringLiteral("/home/office"));
        QVERIFY(velm->fileName() != own->fileName());
        QVERIFY(velm->fileName().startsWith(configFolder.path()));
    }
    auto velm = Settings::open(Settings::Store::Velm);
    auto own = Settings::open(Settings::Store::DiviVored);
    QCOMPARE(velm->value(QStringLiteral("updateUrl")).toString(), QStringLiteral("https://updates.example/meta"));
    QVERIFY(!own->contains(QStringLiteral("updateUrl")));
    QCOMPARE(own->value(QStringLiteral("auditExportPath")).toString(), QStringLiteral("/home/office"));
}

void TestPlatform::velmStoreIsOwnerOnly()
{
    auto velm = Settings::open(Settings::Store::Velm);
    velm->setValue(QStringLiteral("password"), QStringLiteral("s3cret"));
    Settings::restrictToOwner(*velm);
    const QFileInfo file(velm->fileName());
    QVERIFY(file.exists());
    QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A later write keeps the file private.
    velm->setValue(QStringLiteral("user"), QStringLiteral("clerk"));
    velm->sync();
    QCOMPARE(QFileInfo(velm->fileName()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void TestPlatform::clockCanBePinned()
{
    const QDateTime moment(QDate(2025, 12, 31), QTime(23, 59));
    Clock::set(moment);
    QCOMPARE(Clock::now(), moment);
    QCOMPARE(Clock::today(), QDate(2025, 12, 31));
    Clock::set(QDateTime());
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

void TestPlatform::printPreviewHandsOverTheDocument()
{
    QString captured;
    PrintPreview::setRunner([&captured](QTextDocument &document, QWidget *) { captured = document.toPlainText(); });
    QTextDocument document;
    document.setPlainText(QStringLiteral("Счёт № 15"));
    PrintPreview::show({document});
    PrintPreview::setRunner({});
    QCOMPARE(captured, QStringLiteral("Счёт № 15"));
}

// The runner gets the page set-up and the preview options with the document,
// which is already laid out on the printer's page rectangle.
void TestPlatform::printPreviewLaysTheDocumentOutOnItsPage()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("Отчёт"));
    PrintPreview::Preview request(document, {QPageLayout::Landscape, QMarginsF(8, 10, 8, 10)});
    request.twoThirdsOfScreen = true;
    request.zoom = 1.0;

    bool shown = false;
    PrintPreview::setRunner([&](const PrintPreview::Preview &preview) {
        shown = true;
        QCOMPARE(&preview.document, &document);
        QCOMPARE(preview.page.orientation, QPageLayout::Landscape);
        QCOMPARE(preview.page.margins, QMarginsF(8, 10, 8, 10));
        QCOMPARE(preview.page.resolution, QPrinter::ScreenResolution);
        QVERIFY(preview.twoThirdsOfScreen);
        QCOMPARE(preview.zoom, 1.0);
    });
    PrintPreview::show(request);
    PrintPreview::setRunner(nullptr);
    QVERIFY(shown);

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(8, 10, 8, 10), QPageLayout::Millimeter);
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    QCOMPARE(document.pageSize(), QSizeF(page.width(), page.height()));
    QVERIFY(document.pageSize().width() > document.pageSize().height());
}

void TestPlatform::modalDriverEndsADialog()
{
    QDialog dialog;
    ModalDriver driver;
    driver.onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(driver.acted());
    QVERIFY(!driver.timedOut());
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
