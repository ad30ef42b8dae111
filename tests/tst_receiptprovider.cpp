/*
 * Checks the printed service receipt by handing ReceiptProvider a record through a loader function
 * and reading back the document it sends to the print preview. sourceOf builds the loader, and
 * print() runs the provider under a PreviewCapture and returns the document as text lines, which
 * tests compare whole or cell by cell through valueAfter. The legal unit comes from the
 * LoginStateManager singleton, which the tests share, so a test that changes it must put it back.
 * Further tests cover a missing record, the release of the record before the preview, and the
 * painted page.
 */
#include "documents/documenttext.h"
#include "documents/receiptprovider.h"
#include "login/loginstatemanager.h"
#include "documentreader.h"
#include "messagerecorder.h"
#include "previewcapture.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QtTest>

namespace {

// A receipt of three lines sold under one number: a sale, its partial return
// and a line still awaiting payment.
receipt_data sampleReceipt()
{
    receipt_data receipt;
    receipt.num = 42;
    receipt.name = QStringLiteral("Пётр");
    receipt.surname = QStringLiteral("Иванов");
    receipt.fname = QStringLiteral("Сергеевич");
    receipt.dat_start = QDate(2024, 3, 1);
    receipt.dat_end = QDate(2024, 3, 5);
    receipt.osn = QStringLiteral("Приказ № 7");
    receipt.cassir = QStringLiteral("Кассирова Анна Львовна");
    receipt.pay_date = QDate(2024, 3, 5);
    // Prices and sums are in kopecks. The sale is 2 × 15000 = 30000, printed as 300,00; the return
    // keeps a positive price and has a negative sum; the unpaid line has its price of 5005 but a
    // sum of 0.
    receipt.entries = {{QStringLiteral("Прокат лыж"), QStringLiteral("сутки"), 2, 15000, 30000, 20.0},
                       {QStringLiteral("Прокат лыж"), QStringLiteral("сутки"), 1, 15000, -15000, 20.0},
                       {QStringLiteral("Прокат санок"), QStringLiteral("сутки"), 1, 5005, 0, 20.0}};
    // This is 30000 - 15000 + 0. The total is handed over beside the lines and printed as given,
    // so it does not follow a change of the lines.
    receipt.total = 15000;
    return receipt;
}

// The sample with no line bearing VAT.
receipt_data withoutVat(receipt_data receipt)
{
    // An empty rate means the line bears no VAT, which prints differently from a rate of 0. The
    // record is passed by value, so the caller's stays as it was.
    for (receipt_entry_t &entry : receipt.entries)
        entry.nds.reset();
    return receipt;
}

// Builds a loader that returns the same receipt whatever id it is asked for: it notes the id when
// a list is given and hands out a fresh copy of the record. The receipt is kept inside the
// function object, but the list behind the pointer must outlive it.
ReceiptProvider::Source sourceOf(const receipt_data &receipt, QList<int> *asked = nullptr)
{
    return [receipt, asked](int receiptId) {
        if (asked)
            asked->append(receiptId);
        return std::make_unique<receipt_data>(receipt);
    };
}

// The cell that follows the label in the document's lines.
QString valueAfter(const QStringList &lines, const QString &label)
{
    // Finds the label in column 0 of whichever row holds it and takes the following line, as a
    // row's cells come one after another: "Основание: " at 2,0 leads to the cell at 2,1. The label
    // is escaped so that its characters match literally, and the result keeps its position prefix.
    const int at = lines.indexOf(QRegularExpression(QStringLiteral("^  \\d+,0 left \\[10\\]") +
                                                    QRegularExpression::escape(label) + QLatin1Char('$')));
    return at < 0 ? QStringLiteral("<no %1>").arg(label) : lines.value(at + 1);
}

} // namespace

// The service receipt laid out from the record a tab's loader hands over.
class TestReceiptProvider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void twoIdenticalCopiesEachEndingWithTheCutLine();
    void vatRemark_data();
    void vatRemark();
    void totalInWords_data();
    void totalInWords();
    void receiptWithoutLines();
    void numberLongerThanItsPadding();
    void withoutLegalUnitThePartsStayEmpty();
    void recordIsReleasedBeforeThePreview();
    void missingReceiptGivesTheBoxAndNoPreview_data();
    void missingReceiptGivesTheBoxAndNoPreview();
    void pageIsNotBlank();

private:
    QStringList print(const receipt_data &receipt);

    OrganizationInfo unit;
};

void TestReceiptProvider::initTestCase()
{
    unit = OrganizationInfo(QStringLiteral("Unit A"), QStringLiteral("г. Тарлинск, ул. Мира, 1"),
                            QStringLiteral("г. Тарлинск, ул. Мира, 3"), QStringLiteral("7701000001"),
                            QStringLiteral("770101001"), {}, {}, {}, {}, 1);
    LoginStateManager::instance()->setOrganizationInfo(unit);
}

// Returns the preview's lines, or an empty list unless exactly one preview was shown, so that a
// comparison fails instead of reading a document that is not there. The capture has to exist
// before handle() runs.
QStringList TestReceiptProvider::print(const receipt_data &receipt)
{
    ReceiptProvider provider;
    provider.setSource(sourceOf(receipt));
    provider.setTarget(1);
    PreviewCapture capture;
    provider.handle();
    return capture.count() == 1 ? capture.lines() : QStringList();
}

// One copy, block by block: the legal unit of the login, the title, the
// customer, the lines with a return and an unpaid line, the total in words
// with the VAT it holds, the signatures and the cut line.
void TestReceiptProvider::layout()
{
    // A line gives a paragraph's alignment, font mark and text, with a bare alignment for an empty
    // one; a cell's line starts with its row and column. The VAT in the words is 20/120 of each
    // line's sum: 50.00 - 25.00 + 0 = 25.00.
    const QStringList expected = {
        "left",
        "left [8b]Unit A",
        "left [8]ИНН 7701000001  КПП 770101001",
        "left [8]г. Тарлинск, ул. Мира, 1",
        "left [8]г. Тарлинск, ул. Мира, 3",
        "left",
        "left [12]\t\tКВИТАНЦИЯ № 000042",
        "left [12]\t\t(на оплату услуг)",
        "left",
        "left",
        "table 3x2 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]ФИО заказчика: ",
        "  0,1 left [10]Иванов Пётр Сергеевич",
        "  1,0 left [10]Период оказания услуги: ",
        "  1,1 left [10]01.03.2024 - 05.03.2024",
        "  2,0 left [10]Основание: ",
        "  2,1 left [10]Приказ № 7",
        "left",
        "left",
        "left",
        "table 5x5 header 1 border 0.5 spacing -1 padding 2 widths 50.9%,14.4%,12.8%,9.1%,12.8%",
        "  0,0 center [10]Наименование услуги",
        "  0,1 center [10]Ед. изм.",
        "  0,2 center [10]Цена",
        "  0,3 center [10]Кол-во",
        "  0,4 center [10]Сумма, руб.",
        "  1,0 left [10]Прокат лыж",
        "  1,1 center [10]сутки",
        "  1,2 right [10]150,00",
        "  1,3 center [10]2",
        "  1,4 right [10]300,00",
        "  2,0 left [10]Прокат лыж",
        "  2,1 center [10]сутки",
        "  2,2 right [10]150,00",
        "  2,3 center [10]1",
        "  2,4 right [10]-150,00",
        "  3,0 left [10]Прокат санок",
        "  3,1 center [10]сутки",
        "  3,2 right [10]50,05",
        "  3,3 center [10]1",
        "  3,4 right [10]0,00",
        "  4,0 span 1x4 left [10] ИТОГО",
        "  4,4 right [10]150,00",
        "left",
        "left",
        "left",
        "table 4x2 header 1 border 0 spacing 0 padding 1",
        "  0,0 left [10]Сумма прописью: ",
        "  0,1 left [10]Сто пятьдесят рублей 00 копеек \t\t в т.ч. НДС (20%) - 25.00 руб.",
        "  1,0 left [10]Оплатил заказчик:",
        "  1,1 left [10]__________________Иванов П.С.",
        "  2,0 left [10]Принял кассир:",
        "  2,1 left [10]__________________Кассирова Анна Львовна",
        "  3,0 left [10]Дата оплаты: ",
        "  3,1 left [10]05.03.2024",
        "left",
        "left [10]_ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _",
    };
    // The document goes on with a second copy, so the comparison stops where the first one ends.
    QCOMPARE(print(sampleReceipt()).mid(0, expected.size()), expected);
}

void TestReceiptProvider::twoIdenticalCopiesEachEndingWithTheCutLine()
{
    ReceiptProvider provider;
    QList<int> asked;
    provider.setSource(sourceOf(sampleReceipt(), &asked));
    provider.setTarget(17);
    PreviewCapture capture;
    provider.handle();

    // The loader is asked once, with the target's id, and both copies come from that one record.
    QCOMPARE(asked, QList<int>{17});
    QCOMPARE(capture.count(), 1);
    // The paragraph after each cut line opens the next copy; the last one ends the document.
    QStringList lines = capture.lines();
    QCOMPARE(lines.takeLast(), QStringLiteral("left"));
    // An odd count would lose its last line in the halving below, so evenness is checked before
    // the two halves are compared.
    QCOMPARE(lines.size() % 2, 0);
    const int half = lines.size() / 2;
    QCOMPARE(lines.mid(half), lines.mid(0, half));
    QCOMPARE(lines.at(half - 1), QStringLiteral("left [10]") + DocumentText::cutLine());
    QCOMPARE(lines.last(), QStringLiteral("left [10]") + DocumentText::cutLine());
    QCOMPARE(DocumentReader::families(*capture.shown().document), QStringList{"Times new roman"});
}

void TestReceiptProvider::vatRemark_data()
{
    // Each line's sum and VAT rate (none: its service bears none).
    QTest::addColumn<QList<double>>("sums");
    // Variants, because a null one can mean a line without VAT while 0.0 means a zero rate.
    QTest::addColumn<QVariantList>("rates");
    QTest::addColumn<QString>("words");
    const QVariant none;
    QTest::newRow("no VAT") << QList<double>{120} << QVariantList{none}
                            << "Сто двадцать рублей 00 копеек \t\t НДС не облагается";
    QTest::newRow("zero VAT") << QList<double>{120} << QVariantList{0.0}
                              << "Сто двадцать рублей 00 копеек \t\t в т.ч. НДС (0%) - 0.00 руб.";
    QTest::newRow("twenty") << QList<double>{120} << QVariantList{20.0}
                            << "Сто двадцать рублей 00 копеек \t\t в т.ч. НДС (20%) - 20.00 руб.";
    // VAT is contained in the sum: 100 × 12.5 / 112.5 = 11.11.
    QTest::newRow("share rounded to kopecks") << QList<double>{100} << QVariantList{12.5}
                                              << "Сто рублей 00 копеек \t\t в т.ч. НДС (12.5%) - 11.11 руб.";
    QTest::newRow("share of a return") << QList<double>{-120} << QVariantList{20.0}
                                       << "Минус сто двадцать рублей 00 копеек \t\t в т.ч. НДС (20%) - -20.00 руб.";
    // 20/120 of 360 and of 400 is 60.00 and 66.67, together 126.67.
    QTest::newRow("lines of one rate") << QList<double>{360, 400} << QVariantList{20.0, 20.0}
                                       << "Семьсот шестьдесят рублей 00 копеек \t\t в т.ч. НДС (20%) - 126.67 руб.";
    // Only the first line has VAT, 60.00; the line without it does not stop the rate from being
    // named.
    QTest::newRow("a line without VAT beside one with")
        << QList<double>{360, 400} << QVariantList{20.0, none}
        << "Семьсот шестьдесят рублей 00 копеек \t\t в т.ч. НДС (20%) - 60.00 руб.";
    // 60.00 at 20% and 110 × 10 / 110 = 10.00 at 10% make 70.00; with two rates present no
    // percentage is printed.
    QTest::newRow("lines of two rates") << QList<double>{360, 110} << QVariantList{20.0, 10.0}
                                        << "Четыреста семьдесят рублей 00 копеек \t\t в т.ч. НДС - 70.00 руб.";
    // The sale's 60.00 and its return's -60.00 cancel, yet the remark still names the rate, since
    // lines bearing VAT are there.
    QTest::newRow("a sale returned beside a line without VAT")
        << QList<double>{360, -360, 400} << QVariantList{20.0, 20.0, none}
        << "Четыреста рублей 00 копеек \t\t в т.ч. НДС (20%) - 0.00 руб.";
}

// The VAT is each line's own, at its own rate; the remark names the rate that
// all of them share.
void TestReceiptProvider::vatRemark()
{
    QFETCH(QList<double>, sums);
    QFETCH(QVariantList, rates);
    QFETCH(QString, words);
    receipt_data receipt = sampleReceipt();
    receipt.entries.clear();
    receipt.total = 0;
    for (int i = 0; i < sums.size(); ++i) {
        // The price stays positive even when the sum is negative, as in a return. The rate starts
        // empty and is filled in below only for a line that has one.
        receipt_entry_t entry{QStringLiteral("Стирка"), QStringLiteral("кг"), 1,
                              Money::fromRoubles(qAbs(sums.at(i))).value(), Money::fromRoubles(sums.at(i)).value(),
                              std::nullopt};
        if (!rates.at(i).isNull())
            entry.nds = rates.at(i).toDouble();
        receipt.entries.append(entry);
        receipt.total += entry.sum;
    }
    QCOMPARE(valueAfter(print(receipt), QStringLiteral("Сумма прописью: ")), QStringLiteral("  0,1 left [10]") + words);
}

void TestReceiptProvider::totalInWords_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("words");
    QTest::newRow("five kopecks") << 12.05 << "12,05" << "Двенадцать рублей 05 копеек";
    QTest::newRow("half a rouble") << 0.5 << "0,50" << "Ноль рублей 50 копеек";
    // Rounding to whole kopecks gives 43500; cutting the fraction off would print 434,99.
    QTest::newRow("a hair below a rouble") << 434.99999999999994 << "435,00" << "Четыреста тридцать пять рублей 00 копеек";
    // Too large for the words, which give way to the error text; the figures and the kopecks are
    // still printed.
    QTest::newRow("beyond the words") << 1234567890.0 << "1234567890,00" << "ОШИБКА ПРЕОБРАЗОВАНИЯ рублей 00 копеек";
}

// Figures and words come from the one kopeck total.
void TestReceiptProvider::totalInWords()
{
    QFETCH(double, total);
    QFETCH(QString, figures);
    QFETCH(QString, words);
    // With no VAT the remark after the words is the same for all rows. The lines are left as they
    // are, so the figures and words must come from the total, not from adding up the lines.
    receipt_data receipt = withoutVat(sampleReceipt());
    receipt.total = Money::fromRoubles(total).value();
    const QStringList lines = print(receipt);
    QVERIFY(lines.contains(QStringLiteral("  4,4 right [10]") + figures));
    QCOMPARE(valueAfter(lines, QStringLiteral("Сумма прописью: ")),
             QStringLiteral("  0,1 left [10]") + words + QStringLiteral(" \t\t НДС не облагается"));
}

// Without lines the table holds its header row and the total row.
void TestReceiptProvider::receiptWithoutLines()
{
    receipt_data receipt = sampleReceipt();
    receipt.entries.clear();
    receipt.total = 0;
    const QStringList lines = print(receipt);
    const int table = lines.indexOf(QRegularExpression(QStringLiteral("table 2x5 .*")));
    QVERIFY(table > 0);
    // After the table's own line come the five header cells, so the total row begins six lines on.
    QCOMPARE(lines.mid(table + 6, 2),
             QStringList({"  1,0 span 1x4 left [10] ИТОГО", "  1,4 right [10]0,00"}));
    QCOMPARE(valueAfter(lines, QStringLiteral("Сумма прописью: ")),
             QStringLiteral("  0,1 left [10]Ноль рублей 00 копеек \t\t НДС не облагается"));
}

void TestReceiptProvider::numberLongerThanItsPadding()
{
    receipt_data receipt = sampleReceipt();
    // Six digits is the least width, not the greatest: seven digits are printed in full, and 0
    // becomes 000000.
    receipt.num = 1234567;
    QVERIFY(print(receipt).contains(QStringLiteral("left [12]\t\tКВИТАНЦИЯ № 1234567")));
    receipt.num = 0;
    QVERIFY(print(receipt).contains(QStringLiteral("left [12]\t\tКВИТАНЦИЯ № 000000")));
}

// No legal unit chosen, no dates, no cashier, a name without patronymic: the
// parts stay empty and the short name has no stray point.
void TestReceiptProvider::withoutLegalUnitThePartsStayEmpty()
{
    LoginStateManager::instance()->setOrganizationInfo(OrganizationInfo());
    receipt_data receipt = sampleReceipt();
    receipt.fname.clear();
    receipt.dat_start = QDate();
    receipt.dat_end = QDate();
    receipt.pay_date = QDate();
    receipt.cassir.clear();
    // The %1 and the tab have to be printed as typed; a QString::arg() call on text already
    // holding them would replace the %1.
    receipt.osn = QStringLiteral("%1\tпо договору");
    const QStringList lines = print(receipt);
    // Put back before the first check, because a failing QCOMPARE returns at once and would leave
    // the following tests without a legal unit.
    LoginStateManager::instance()->setOrganizationInfo(unit);

    QCOMPARE(lines.mid(0, 5), QStringList({"left", "left", "left [8]ИНН   КПП ", "left", "left"}));
    QCOMPARE(valueAfter(lines, QStringLiteral("ФИО заказчика: ")), QStringLiteral("  0,1 left [10]Иванов Пётр "));
    QCOMPARE(valueAfter(lines, QStringLiteral("Период оказания услуги: ")), QStringLiteral("  1,1 left [10] - "));
    QCOMPARE(valueAfter(lines, QStringLiteral("Основание: ")), QStringLiteral("  2,1 left [10]%1\tпо договору"));
    QCOMPARE(valueAfter(lines, QStringLiteral("Оплатил заказчик:")),
             QStringLiteral("  1,1 left [10]__________________Иванов П."));
    QCOMPARE(valueAfter(lines, QStringLiteral("Принял кассир:")), QStringLiteral("  2,1 left [10]__________________"));
    QCOMPARE(valueAfter(lines, QStringLiteral("Дата оплаты: ")), QStringLiteral("  3,1 left"));
}

// The loader's record is gone by the time the preview shows the document.
void TestReceiptProvider::recordIsReleasedBeforeThePreview()
{
    receipt_data receipt = sampleReceipt();
    receipt.entries.append({QStringLiteral("Прокат коньков"), QStringLiteral("сутки"), 1, 10000, 10000, 20.0});
    const QList<receipt_entry_t> lines = receipt.entries; // shared with every record the loader makes
    // Qt lists share their data until one is changed, and isDetached() tells whether another
    // holder exists. Clearing this one leaves lines as the sole holder, so from then on only the
    // loader's record, or a copy taken from it, can share the data.
    receipt.entries.clear();

    ReceiptProvider provider;
    provider.setSource([&lines, &receipt](int) {
        auto record = std::make_unique<receipt_data>(receipt);
        record->entries = lines;
        return record;
    });
    // Starts as true so that the test fails if the preview hook does not run.
    bool heldWhileShown = true;
    PreviewCapture capture;
    capture.setOnShow([&](const PrintPreview::Preview &) { heldWhileShown = !lines.isDetached(); });
    QVERIFY(lines.isDetached());
    provider.handle();
    QCOMPARE(capture.count(), 1);
    QVERIFY(!heldWhileShown);
    QVERIFY(capture.lines().contains(QStringLiteral("  4,0 left [10]Прокат коньков")));
}

void TestReceiptProvider::missingReceiptGivesTheBoxAndNoPreview_data()
{
    QTest::addColumn<bool>("withLoader");
    QTest::newRow("loader finds no receipt") << true;
    // No source is set at all; this must end in the same single box as a loader that returns null.
    QTest::newRow("no loader") << false;
}

void TestReceiptProvider::missingReceiptGivesTheBoxAndNoPreview()
{
    QFETCH(bool, withLoader);
    ReceiptProvider provider;
    if (withLoader)
        provider.setSource([](int) { return std::unique_ptr<receipt_data>(); });
    provider.setTarget(5);
    MessageRecorder messages;
    PreviewCapture capture;
    provider.handle();
    QCOMPARE(capture.count(), 0);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.count(Messages::Kind::Critical), 1);
    QCOMPARE(messages.lastTitle(), QStringLiteral("Ошибка"));
}

// The first page, painted as the printer would, carries ink.
void TestReceiptProvider::pageIsNotBlank()
{
    ReceiptProvider provider;
    provider.setSource(sourceOf(sampleReceipt()));
    PreviewCapture capture;
    provider.handle();
    QCOMPARE(capture.count(), 1);
    QTextDocument &document = *capture.shown().document;
    QVERIFY(document.pageCount() >= 1);
    QImage page(document.pageSize().toSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before painting; otherwise leftovers
    // would count as ink.
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        document.drawContents(&painter, QRectF(QPointF(0, 0), document.pageSize()));
    }
    int inked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            inked += page.pixel(x, y) != qRgb(255, 255, 255);
    }
    QVERIFY2(inked > 2000, qPrintable(QString::number(inked)));
}
QTEST_MAIN(TestReceiptProvider)
#include "tst_receiptprovider.moc"
