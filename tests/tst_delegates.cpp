/*
 * Checks the item delegates through the style option they fill, the size they ask for and the
 * pixels they paint. A data row names its delegate by a string, makeDelegate() builds it, and
 * cell() wraps the row's value in a model index to read, measure or paint. That one-cell model is
 * shared by the tests and wiped by each cell() call, so an index is good only until the next call.
 * Expected sizes are worked out from the same font metrics the delegate is given, which keeps them
 * independent of the installed fonts.
 */
#include "optionreader.h"
#include "framework/checkoutformulaperiodtypedelegate.h"
#include "framework/datetimeformatdelegate.h"
#include "framework/extraserviceparameterdelegate.h"
#include "framework/moneyformatdelegate.h"
#include "framework/paymarkdelegate.h"
#include "framework/paytypeattributedelegate.h"
#include "framework/yesnodelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Turns the delegate name of a data row into a fresh instance that the caller owns. A name without
// a branch gives null, and the tests dereference the result at once, so a new name in a data table
// needs its branch here first.
std::unique_ptr<QStyledItemDelegate> makeDelegate(const QString &name)
{
    if (name == QLatin1String("DateTime"))
        return std::make_unique<DateTimeFormatDelegate>(nullptr, DateTimeFormatDelegate::DateTime);
    if (name == QLatin1String("Date"))
        return std::make_unique<DateTimeFormatDelegate>(nullptr, DateTimeFormatDelegate::Date);
    if (name == QLatin1String("Time"))
        return std::make_unique<DateTimeFormatDelegate>(nullptr, DateTimeFormatDelegate::Time);
    if (name == QLatin1String("Money"))
        return std::make_unique<MoneyFormatDelegate>();
    if (name == QLatin1String("YesNo"))
        return std::make_unique<YesNoDelegate>();
    if (name == QLatin1String("Parameter"))
        return std::make_unique<ExtraServiceParameterDelegate>();
    if (name == QLatin1String("PayType"))
        return std::make_unique<PayTypeAttributeDelegate>();
    if (name == QLatin1String("Period"))
        return std::make_unique<CheckoutFormulaPeriodTypeDelegate>();
    return nullptr;
}

} // namespace

// The cell delegates: the text each shows for a value, their size hints and
// the payment mark dots.
class TestDelegates : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the data of a slot by its name plus _data, so the two have to be renamed
    // together.
    void showsText_data();
    void showsText();
    void measuredHintFitsTheText_data();
    void measuredHintFitsTheText();
    void dateTimeHintFitsTheMoment_data();
    void dateTimeHintFitsTheMoment();
    void formatDelegatesTakeNothingElseFromTheModel();
    void payMarkDots_data();
    void payMarkDots();
    void selectedPayMarkKeepsItsDot();

private:
    QModelIndex cell(const QVariant &value);

    QStandardItemModel model{1, 1};
};

QModelIndex TestDelegates::cell(const QVariant &value)
{
    // clear() also sets the row and column counts to zero, so without the two lines below index(0,
    // 0) would be invalid. It drops the other roles too, such as an alignment set by an earlier
    // test.
    model.clear();
    model.setRowCount(1);
    model.setColumnCount(1);
    model.setData(model.index(0, 0), value, Qt::DisplayRole);
    return model.index(0, 0);
}

void TestDelegates::showsText_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7));
    QTest::newRow("date-time") << "DateTime" << QVariant(moment) << "05.03.2024 14:07";
    QTest::newRow("date of a moment") << "Date" << QVariant(moment) << "05.03.2024";
    QTest::newRow("time") << "Time" << QVariant(QTime(9, 30)) << "09:30";
    // An invalid variant and a valid variant holding a null date both have to end as empty text.
    QTest::newRow("null date-time") << "DateTime" << QVariant() << "";
    QTest::newRow("null date") << "Date" << QVariant(QDate()) << "";
    QTest::newRow("null time") << "Time" << QVariant() << "";
    // Money is expected with a dot, exactly two decimals and no group separators.
    QTest::newRow("money with one decimal") << "Money" << QVariant(1234.5) << "1234.50";
    QTest::newRow("negative money") << "Money" << QVariant(-3) << "-3.00";
    QTest::newRow("money without groups") << "Money" << QVariant(1000000) << "1000000.00";
    // Just above the halfway point, so the result is 0.13 whichever way an exact half would be
    // rounded.
    QTest::newRow("money rounded") << "Money" << QVariant(0.125001) << "0.13";
    // Nothing and a word both convert to the number 0, so money shows 0.00 where the date
    // delegates show an empty text.
    QTest::newRow("null money") << "Money" << QVariant() << "0.00";
    QTest::newRow("money of a word") << "Money" << QVariant("abc") << "0.00";
    QTest::newRow("yes") << "YesNo" << QVariant(true) << "Да";
    QTest::newRow("no") << "YesNo" << QVariant(false) << "Нет";
    QTest::newRow("one is yes") << "YesNo" << QVariant(1) << "Да";
    QTest::newRow("null is no") << "YesNo" << QVariant() << "Нет";
    QTest::newRow("parameter 0") << "Parameter" << QVariant(0) << "Не предусмотрен";
    QTest::newRow("parameter 1") << "Parameter" << QVariant(1) << "Час";
    // The first letter is Latin and the rest Cyrillic. Joining two pieces keeps that visible,
    // since retyping the word in one alphabet would look the same and fail.
    QTest::newRow("parameter 2, Latin C") << "Parameter" << QVariant(2) << QStringLiteral("C") + "утки";
    QTest::newRow("parameter 3") << "Parameter" << QVariant(3) << "Выезд";
    // The texts cover 0 to 3; the values just outside on both sides give an empty text, while a
    // null value below counts as 0.
    QTest::newRow("parameter 4") << "Parameter" << QVariant(4) << "";
    QTest::newRow("parameter -1") << "Parameter" << QVariant(-1) << "";
    QTest::newRow("null parameter") << "Parameter" << QVariant() << "Не предусмотрен";
    QTest::newRow("awaiting payment") << "PayType" << QVariant(0) << "Ожидает оплаты";
    QTest::newRow("payment") << "PayType" << QVariant(1) << "Оплата";
    // Here -1 is a value with its own text, unlike the parameter delegate's -1.
    QTest::newRow("return") << "PayType" << QVariant(-1) << "Возврат";
    QTest::newRow("pay type 2") << "PayType" << QVariant(2) << "";
    // A word converts to 0 and so shows the text of 0.
    QTest::newRow("pay type of a word") << "PayType" << QVariant("x") << "Ожидает оплаты";
    QTest::newRow("checkout hour") << "Period" << QVariant(0) << "Расчётный час";
    QTest::newRow("hourly") << "Period" << QVariant(1) << "Почасовая";
    QTest::newRow("half day") << "Period" << QVariant(2) << "Полсуток";
    QTest::newRow("period 3") << "Period" << QVariant(3) << "";
}

void TestDelegates::showsText()
{
    QFETCH(QString, delegate);
    QFETCH(QVariant, value);
    const auto instance = makeDelegate(delegate);
    // QTEST compares with the column named "text" of the current data row, so that column needs no
    // QFETCH.
    QTEST(OptionReader::read(*instance, cell(value)).text, "text");
}

void TestDelegates::measuredHintFitsTheText_data()
{
    QTest::addColumn<QString>("delegate");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("money") << "Money" << QVariant(12.5) << "12.50";
    QTest::newRow("parameter") << "Parameter" << QVariant(3) << "Выезд";
    QTest::newRow("pay type without text") << "PayType" << QVariant(5) << "";
    QTest::newRow("period without text") << "Period" << QVariant(7) << "";
}

void TestDelegates::measuredHintFitsTheText()
{
    QFETCH(QString, delegate);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QStyleOptionViewItem option;
    // The option carries its own metrics, and the expected rectangle is measured with the same
    // ones.
    option.fontMetrics = QFontMetrics(QApplication::font());
    const QRect bounds = option.fontMetrics.boundingRect(text);
    const QSize hint = makeDelegate(delegate)->sizeHint(option, cell(value));
    // The hint is the text's bounding rectangle widened by 10 pixels, with no height added.
    QCOMPARE(hint, QSize(bounds.width() + 10, bounds.height()));
    // A fixed check beside the computed one: an empty text measures 0 by 0, which leaves the 10
    // pixels of padding and no height.
    if (text.isEmpty())
        QCOMPARE(hint, QSize(10, 0));
}

void TestDelegates::dateTimeHintFitsTheMoment_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("roomEnough"); // whether the 125 pixels hold the text
    QTest::newRow("usual font") << 12 << true;
    QTest::newRow("large font") << 60 << false;
}

// 125 pixels beyond the base hint, unless the text itself needs more.
void TestDelegates::dateTimeHintFitsTheMoment()
{
    QFETCH(int, pixelSize);
    QFETCH(bool, roomEnough);
    const QModelIndex index = cell(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    QStyleOptionViewItem option;
    // Font and metrics are separate fields of the option, and setting one does not update the
    // other.
    option.font = font;
    option.fontMetrics = QFontMetrics(font);
    const DateTimeFormatDelegate delegate(nullptr, DateTimeFormatDelegate::DateTime);
    // The qualified call skips the delegate's own sizeHint(), giving the width that the 125 pixels
    // are added to.
    const QSize base = delegate.QStyledItemDelegate::sizeHint(option, index);
    const QSize hint = delegate.sizeHint(option, index);
    const int textWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("05.03.2024 14:07"));

    QCOMPARE(hint.height(), base.height());
    // Checks the data row's own assumption first, so that an unusual font fails here instead of
    // sending the test into the wrong branch.
    QCOMPARE(textWidth < base.width() + 125, roomEnough);
    // With room enough the width is exact; for a large font it only has to exceed the text.
    if (roomEnough)
        QCOMPARE(hint.width(), base.width() + 125);
    else
        QVERIFY(hint.width() > textWidth);
}

// Only the yes/no delegate takes the model's other roles; the others set the text alone.
void TestDelegates::formatDelegatesTakeNothingElseFromTheModel()
{
    const QModelIndex index = cell(1);
    // Set after cell(), which would have wiped it. The index stays valid, because setting a role
    // does not change the model's shape.
    model.setData(index, int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);

    const QStyleOptionViewItem money = OptionReader::read(MoneyFormatDelegate(), index);
    QCOMPARE(money.text, QStringLiteral("1.00"));
    // The base initStyleOption() would set HasDisplay and copy the alignment, so their absence
    // shows that the model's roles were not taken over.
    QVERIFY(!(money.features & QStyleOptionViewItem::HasDisplay));
    QVERIFY(!(money.displayAlignment & Qt::AlignRight));

    const QStyleOptionViewItem yesNo = OptionReader::read(YesNoDelegate(), index);
    QCOMPARE(yesNo.text, QStringLiteral("Да"));
    QVERIFY(yesNo.features & QStyleOptionViewItem::HasDisplay);
    QVERIFY(yesNo.displayAlignment & Qt::AlignRight);
}

void TestDelegates::payMarkDots_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("height");
    QTest::addColumn<QColor>("colour"); // invalid: no dot at all

    QTest::newRow("no debt") << QVariant(1) << 30 << QColor(0x51, 0xcd, 0x64);
    QTest::newRow("debt on checkout day") << QVariant(2) << 30 << QColor(0xf5, 0x5b, 0x56);
    QTest::newRow("imported") << QVariant(3) << 30 << QColor(0xfa, 0x96, 0x37);
    QTest::newRow("without a stay") << QVariant(4) << 30 << QColor(0x39, 0x8f, 0xf4);
    // A height that 6 does not divide: 17 / 6 gives a radius of 2.
    QTest::newRow("small row") << QVariant(2) << 17 << QColor(0xf5, 0x5b, 0x56);
    // Codes 1 to 4 have a colour; 0, 5 and an empty value draw no dot.
    QTest::newRow("code 0") << QVariant(0) << 30 << QColor();
    QTest::newRow("code 5") << QVariant(5) << 30 << QColor();
    QTest::newRow("empty value") << QVariant() << 30 << QColor();
}

// The dot has radius height / 6 around the cell's centre and nothing else is drawn.
void TestDelegates::payMarkDots()
{
    QFETCH(QVariant, value);
    QFETCH(int, height);
    QFETCH(QColor, colour);
    const int width = 100;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, height);
    {
        // The painter has to end with this block, before the image's pixels are read.
        QPainter painter(&image);
        PayMarkDelegate().paint(&painter, option, cell(value));
    }
    // Height 30 gives radius 5 and centre (50, 15), so the probes below hit (50, 21) and (44, 15),
    // one pixel outside the dot. Height 17 gives radius 2, centre (50, 8) and probes (50, 11) and
    // (47, 8).
    const int radius = height / 6;
    const QPoint centre(width / 2, height / 2);
    QCOMPARE(image.pixelColor(centre), colour.isValid() ? colour : QColor(Qt::white));
    QCOMPARE(image.pixelColor(centre + QPoint(0, radius + 1)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(centre - QPoint(radius + 1, 0)), QColor(Qt::white));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
}

void TestDelegates::selectedPayMarkKeepsItsDot()
{
    QImage image(100, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 100, 30);
    option.state |= QStyle::State_Selected;
    // A colour unlike the white background and the dots, so that each pixel tells who painted it.
    option.palette.setBrush(QPalette::Highlight, QColor(10, 20, 200));
    {
        QPainter painter(&image);
        PayMarkDelegate().paint(&painter, option, cell(4));
    }
    // Two opposite corners stand for the whole cell being filled with the highlight, and the
    // centre shows the dot painted over it.
    QCOMPARE(image.pixelColor(0, 0), QColor(10, 20, 200));
    QCOMPARE(image.pixelColor(99, 29), QColor(10, 20, 200));
    QCOMPARE(image.pixelColor(50, 15), QColor(0x39, 0x8f, 0xf4));
}

// Supplies a main() with an application object, which the fonts and painting need. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
