/*
 * Reads, shows and checks amounts typed into line edits. Each field carries its bound as a
 * property, which both the colouring on every change and the dialog's error message look up, so
 * the two agree on what is too large. Text becomes whole kopecks for the comparisons and turns
 * into roubles only when a value is handed out. Nothing here alters what the user typed.
 */
#include "framework/amountfield.h"

#include <QLineEdit>
#include <QLocale>

namespace {
const char *const maximumProperty = "amountMaximum";

// A field that install never saw has no such property and falls back to what a money column holds.
Money::Kopecks maximumOf(const QLineEdit *field)
{
    const QVariant maximum = field->property(maximumProperty);
    return maximum.isValid() ? maximum.toLongLong() : Money::columnMaximum;
}

// The bound counts both ways: with a maximum of 100000 kopecks, 1000.00 and -1000.00 pass and
// 1000.01 does not.
bool withinBound(const QLineEdit *field, Money::Kopecks amount)
{
    return amount <= maximumOf(field) && amount >= -maximumOf(field);
}
} // namespace

namespace AmountField {

void install(QLineEdit *field, Money::Kopecks maximum)
{
    field->setProperty(maximumProperty, maximum);
    // Runs only when the text changes, so a text already in the field at install keeps its ground
    // until then. The field is also the context object, which ends the connection with it.
    QObject::connect(field, &QLineEdit::textChanged, field, [field](const QString &text) {
        const std::optional<Money::Kopecks> typed = read(text);
        // An empty field is not marked as wrong, although read gives no amount for it.
        showValidity(field, text.trimmed().isEmpty() || (typed && withinBound(field, *typed)));
    });
}

QString text(double amount)
{
    // The C locale fixes the point and the option keeps out group separators: 1234.5 gives
    // "1234.50" on every workstation.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(amount, 'f', 2);
}

double fromText(const QString &text)
{
    // A text that is no amount comes out as 0 just as a typed 0 does; callers that must tell them
    // apart use read or error.
    return Money::toRoubles(read(text).value_or(0));
}

std::optional<Money::Kopecks> read(const QString &text)
{
    const std::optional<Money::Kopecks> typed = Money::parse(text);
    // This is the column's limit only; a field's narrower bound is left to withinBound.
    if (!typed || *typed > Money::columnMaximum || *typed < -Money::columnMaximum)
        return std::nullopt;
    return typed;
}

bool isAmount(const QString &text)
{
    return read(text).has_value();
}

void set(QLineEdit *field, double amount)
{
    field->setText(text(amount));
}

double value(const QLineEdit *field)
{
    return fromText(field->text());
}

// Every amount field refuses for the same reasons, each said in the field's name.
QString error(const QLineEdit *field, const QString &name)
{
    const QString text = field->text();
    // A disabled or empty field raises no error, so a dialog that requires an amount has to check
    // for that itself.
    if (!field->isEnabled() || text.trimmed().isEmpty())
        return QString();
    const QString wrong = QStringLiteral("Сумма в поле «%1» указана неверно: %2!").arg(name);
    switch (Money::fault(text)) {
    case Money::Fault::ThirdDecimal:
        return wrong.arg(QStringLiteral("больше двух знаков после запятой"));
    case Money::Fault::Exponent:
        return wrong.arg(QStringLiteral("запись с порядком («e») не принимается, введите сумму цифрами"));
    case Money::Fault::NotAnAmount:
        return wrong.arg(QStringLiteral("допустимы только цифры, минус в начале, «,» или «.» перед копейками и "
                                        "пробелы между группами из трёх цифр"));
    // Too many digits is a matter of size, so it goes on to the message about the bound, along
    // with texts that have no fault in their form.
    case Money::Fault::None:
    case Money::Fault::Empty:
    case Money::Fault::TooManyDigits:
        break;
    }
    const std::optional<Money::Kopecks> typed = Money::parse(text);
    if (typed && withinBound(field, *typed))
        return QString();
    const Money::Kopecks maximum = maximumOf(field);
    // With a bound of 100000 kopecks, "1500" is 150000 and is reported as above it, "-1500" as
    // below its negative.
    const QString bound =
        (typed && *typed < 0 ? QStringLiteral("меньше -") : QStringLiteral("больше ")) + Money::format(maximum);
    // A bound narrower than the column's is there for the sums reckoned from the amount, so the
    // reason given differs.
    const QString consequence = maximum == Money::columnMaximum
        ? QStringLiteral("такая сумма не поместится в базе данных")
        : QStringLiteral("суммы, которые из неё считаются, не поместятся в базе данных");
    return QStringLiteral("Сумма в поле «%1» %2: %3!").arg(name, bound, consequence);
}

void showValidity(QWidget *field, bool valid)
{
    if (valid) {
        field->setPalette(QPalette()); // back to the inherited one
        return;
    }
    // Starts from the field's present palette so that only the ground changes and the text colour
    // stays.
    QPalette invalid = field->palette();
    invalid.setColor(QPalette::Base, QColor(255, 205, 205));
    field->setPalette(invalid);
}

} // namespace AmountField
