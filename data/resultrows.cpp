#include "data/resultrows.h"

#include "data/connectionfailure.h"
#include "data/safesqlquery.h"
#include "data/sqldriver.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QVector>

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

namespace {

// The server's type for date-times: Qt's driver sends them as UTC moments too,
// so that a bound date-time means the same moment through either path.
constexpr Oid timestampWithTimeZone = 1184;

struct Parameter
{
    QByteArray text;
    bool null = false;
    Oid type = 0;
};

Parameter parameter(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {QByteArray(), true};
    switch (value.userType()) {
    case QMetaType::Bool:
        return {value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false")};
    case QMetaType::QDate:
        return {value.toDate().toString(Qt::ISODate).toLatin1()};
    case QMetaType::QTime:
        return {value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1()};
    case QMetaType::QDateTime:
        return {value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzzZ")).toLatin1(), false,
                timestampWithTimeZone};
    default:
        return {value.toString().toUtf8()};
    }
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Reads the digits of text[from, from + count) into value; false on anything else.
bool digits(const char *text, int from, int count, int &value)
{
    const char *begin = text + from;
    const auto [end, error] = std::from_chars(begin, begin + count, value);
    return error == std::errc() && end == begin + count;
}

// "YYYY-MM-DD" at the start of the text, as the server writes dates of our era.
QDate isoDate(const char *text, int length)
{
    int year = 0;
    int month = 0;
    int day = 0;
    if (length < 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, year) || !digits(text, 5, 2, month)
        || !digits(text, 8, 2, day))
        return QDate();
    return QDate(year, month, day);
}

// "HH:MM:SS[.ffffff]" at the given place; fractions round to milliseconds as Qt's reader does.
std::optional<QTime> isoTime(const char *text, int length, int from)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (length < from + 8 || text[from + 2] != ':' || text[from + 5] != ':' || !digits(text, from, 2, hour)
        || !digits(text, from + 3, 2, minute) || !digits(text, from + 6, 2, second))
        return std::nullopt;
    int millisecond = 0;
    int end = from + 8;
    if (end < length && text[end] == '.') {
        int fraction = 0;
        const int count = std::min(4, length - end - 1);
        if (count < 1 || !digits(text, end + 1, count, fraction))
            return std::nullopt;
        int scale = 1;
        for (int i = 0; i < count; ++i)
            scale *= 10;
        millisecond = std::min(qRound(fraction * 1000.0 / scale), 999);
        end += 1 + count;
        while (end < length && text[end] >= '0' && text[end] <= '9')
            ++end;
    }
    if (end != length)
        return std::nullopt;
    return QTime(hour, minute, second, millisecond);
}

// The server's types by their fixed ids, as Qt's driver sorts them.
QMetaType::Type driverType(Oid type)
{
    switch (type) {
    case 16: // bool
        return QMetaType::Bool;
    case 20: // int8
        return QMetaType::LongLong;
    case 21: // int2
    case 23: // int4
    case 26: // oid
    case 24: // regproc
    case 28: // xid
    case 29: // cid
        return QMetaType::Int;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
        return QMetaType::Double;
    case 1082: // date
        return QMetaType::QDate;
    case 1083: // time
    case 1266: // timetz
        return QMetaType::QTime;
    case 1114: // timestamp
    case timestampWithTimeZone:
        return QMetaType::QDateTime;
    default:
        return QMetaType::QString;
    }
}

} // namespace

void ResultRows::ResultDeleter::operator()(pg_result *result) const
{
    PQclear(result);
}

ResultRows::ResultRows() = default;
ResultRows::~ResultRows() = default;

ResultRows::Numbered ResultRows::numbered(const QString &statement)
{
    Numbered numbered;
    QString text;
    text.reserve(statement.size());
    QChar quote;
    for (int i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            text.append(c);
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            text.append(c);
            continue;
        }
        const bool cast = i + 1 < statement.size() && statement.at(i + 1) == QLatin1Char(':');
        if (c == QLatin1Char(':') && cast) {
            text.append(QLatin1String("::"));
            ++i;
            continue;
        }
        if (c != QLatin1Char(':') || i + 1 >= statement.size() || !isNameStart(statement.at(i + 1))) {
            text.append(c);
            continue;
        }
        int end = i + 1;
        while (end < statement.size() && isNamePart(statement.at(end)))
            ++end;
        const QString name = statement.mid(i, end - i);
        int index = numbered.names.indexOf(name);
        if (index < 0) {
            numbered.names.append(name);
            index = numbered.names.size() - 1;
        }
        text.append(QLatin1Char('$') + QString::number(index + 1));
        i = end - 1;
    }
    numbered.statement = text.toUtf8();
    return numbered;
}

namespace {

// A statement's values in the client library's form, in the order of its numbered names.
class Values
{
public:
    Values(const QStringList &names, const QVariantMap &bindings)
    {
        for (const QString &name : names)
            parameters.append(parameter(bindings.value(name)));
        for (const Parameter &each : qAsConst(parameters)) {
            texts.append(each.null ? nullptr : each.text.constData());
            types.append(each.type);
        }
    }

    int count() const { return parameters.size(); }
    const char *const *values() const { return texts.constData(); }
    const Oid *typeIds() const { return types.constData(); }

private:
    QVector<Parameter> parameters; // holds what texts points at
    QVector<const char *> texts;
    QVector<Oid> types;
};

} // namespace

// Forgets the last statement and keeps the new one for the box; null (with
// the failure) when there is no connection to run it on.
PGconn *ResultRows::begin(const QString &statement, const QVariantMap &bindings, const RowTaker &take)
{
    repeated.clear();
    result.reset();
    rows = 0;
    sentOn = nullptr;
    taker = take;
    passed = 0;
    lastStatement = statement;
    lastBindings = bindings;
    PGconn *connection = SQLDriver::handle(SQLDriver::getDB());
    unsent = !connection;
    failure = connection ? QString() : SQLDriver::currentDB().lastError().text();
    failureState.clear();
    return connection;
}

bool ResultRows::exec(const QString &statement, const QVariantMap &bindings, const RowTaker &take)
{
    PGconn *connection = begin(statement, bindings, take);
    if (connection && run(connection))
        return true;
    reportFailure();
    return false;
}

// Runs the statement kept by begin(), waiting for its result.
bool ResultRows::run(PGconn *connection)
{
    if (taker) {
        result.reset();
        passed = 0;
        if (sendOn(connection))
            passRows(connection, true);
        return take(connection);
    }
    const Numbered query = numbered(lastStatement);
    const Values values(query.names, lastBindings);
    SQLDriver::runOn(SQLDriver::currentDB(), [&] {
        result.reset(PQexecParams(connection, query.statement.constData(), values.count(), values.typeIds(),
                                  values.values(), nullptr, nullptr, 0));
        return true;
    });
    return take(connection);
}

bool ResultRows::send(const QString &statement, const QVariantMap &bindings, const RowTaker &take)
{
    PGconn *connection = begin(statement, bindings, take);
    if (!connection || !sendOn(connection)) {
        if (connection)
            failure = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        return false;
    }
    sentOn = connection;
    return true;
}

// Sends the statement kept by begin() without waiting, its rows to come one by
// one when they have a taker.
bool ResultRows::sendOn(PGconn *connection)
{
    const Numbered query = numbered(lastStatement);
    const Values values(query.names, lastBindings);
    return PQsendQueryParams(connection, query.statement.constData(), values.count(), values.typeIds(), values.values(),
                             nullptr, nullptr, 0)
        && (!taker || PQsetSingleRowMode(connection));
}

// Hands each row that has arrived to the taker and keeps the statement's own
// result after them; with `wait`, up to that result. True once it is in.
bool ResultRows::passRows(PGconn *connection, bool wait)
{
    while (wait || !PQisBusy(connection)) {
        PGresult *next = PQgetResult(connection);
        if (!next)
            return true;
        // One statement gives one result: anything after it is dropped.
        if (result && PQresultStatus(result.get()) != PGRES_SINGLE_TUPLE) {
            PQclear(next);
            continue;
        }
        result.reset(next);
        if (PQresultStatus(next) == PGRES_SINGLE_TUPLE) {
            // Sized before the first row: a column's strings keep their
            // places, which the keys copied from gone rows point into.
            if (passed == 0)
                repeated.resize(std::size_t(PQnfields(next)));
            rows = 1;
            taker(*this, passed++);
        }
    }
    return false;
}

int ResultRows::socket() const
{
    return sentOn ? PQsocket(sentOn) : -1;
}

// A connection that fails while reading has its failure as the result to take.
bool ResultRows::readArrived()
{
    if (!sentOn || !PQconsumeInput(sentOn))
        return true;
    return taker ? passRows(sentOn, false) : !PQisBusy(sentOn);
}

// One statement gives one result; anything after it is read and dropped, so
// that the connection is free for the next statement.
bool ResultRows::receive()
{
    PGconn *connection = sentOn;
    if (!connection)
        return false;
    sentOn = nullptr;
    if (taker)
        passRows(connection, true);
    else
        result.reset(PQgetResult(connection));
    // A statement run on the connection meanwhile past SQLDriver (a Qt SQL
    // model on its own copy of the connection) has the client library drop
    // the result it was not asked for: the statement runs again.
    const bool dropped = !result || (taker && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE);
    if (dropped && PQstatus(connection) == CONNECTION_OK)
        return run(connection);
    while (PGresult *more = PQgetResult(connection))
        PQclear(more);
    return take(connection);
}

bool ResultRows::take(PGconn *connection)
{
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        failure = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection))
                      .trimmed();
        failureState = result ? QString::fromLatin1(PQresultErrorField(result.get(), PG_DIAG_SQLSTATE)) : QString();
        result.reset();
        rows = 0;
        return false;
    }
    rows = PQntuples(result.get());
    // Each column's strings apart, so that columns can be read side by side.
    repeated.resize(std::size_t(PQnfields(result.get())));
    return true;
}

void ResultRows::reportFailure() const
{
    if (unsent)
        ConnectionFailure::report();
    else
        SafeSqlQuery::reportFailure(failure, failureState, SafeSqlQuery::withValues(lastStatement, lastBindings),
                                    lastBindings);
}

int ResultRows::size() const
{
    return rows;
}

int ResultRows::columnCount() const
{
    return result ? PQnfields(result.get()) : 0;
}

QString ResultRows::columnName(int column) const
{
    return QString::fromUtf8(PQfname(result.get(), column));
}

int ResultRows::columnType(int column) const
{
    return driverType(PQftype(result.get(), column));
}

std::vector<QVariant> ResultRows::values(int column) const
{
    const int type = columnType(column);
    std::vector<QVariant> values;
    values.reserve(std::size_t(rows));
    for (int row = 0; row < rows; ++row)
        values.push_back(value(row, column, type));
    return values;
}

QVariant ResultRows::value(int row, int column, int type) const
{
    if (isNull(row, column))
        return QVariant(QVariant::Type(type));
    switch (type) {
    case QMetaType::Bool:
        return text(row, column)[0] == 't';
    case QMetaType::LongLong: {
        // The driver reads a value without a sign as unsigned.
        const QByteArray digits = QByteArray::fromRawData(text(row, column), length(row, column));
        return digits.startsWith('-') ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    case QMetaType::Int:
        return toInt(row, column);
    case QMetaType::Double:
        return QByteArray::fromRawData(text(row, column), length(row, column)).toDouble();
    case QMetaType::QDate:
        return toDate(row, column);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(text(row, column), length(row, column)), Qt::ISODate);
    case QMetaType::QDateTime:
        return toDateTime(row, column);
    default:
        return toRepeatedString(row, column);
    }
}

bool ResultRows::isNull(int row, int column) const
{
    return PQgetisnull(result.get(), row, column);
}

const char *ResultRows::text(int row, int column) const
{
    return PQgetvalue(result.get(), row, column);
}

int ResultRows::length(int row, int column) const
{
    return PQgetlength(result.get(), row, column);
}

int ResultRows::toInt(int row, int column) const
{
    return toOptionalInt(row, column).value_or(0);
}

// The server's digits of a value; 0 for text that is no such number.
template<typename Number>
Number ResultRows::integer(int row, int column) const
{
    const char *value = text(row, column);
    Number number = 0;
    const auto [end, error] = std::from_chars(value, value + PQgetlength(result.get(), row, column), number);
    Q_UNUSED(end)
    return error == std::errc() ? number : 0;
}

qint64 ResultRows::toLongLong(int row, int column) const
{
    return isNull(row, column) ? 0 : integer<qint64>(row, column);
}

std::optional<int> ResultRows::toOptionalInt(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return integer<int>(row, column);
}

QString ResultRows::toString(int row, int column) const
{
    if (isNull(row, column))
        return QString();
    const int length = PQgetlength(result.get(), row, column);
    // Empty but not NULL, as the driver gives it, without an allocation of its own.
    if (length == 0)
        return QString(QLatin1String(""));
    return QString::fromUtf8(text(row, column), length);
}

QString ResultRows::toRepeatedString(int row, int column) const
{
    if (isNull(row, column))
        return QString();
    if (repeated.size() <= std::size_t(column))
        repeated.resize(column + 1);
    std::string_view key(text(row, column), PQgetlength(result.get(), row, column));
    Repeated &known = repeated[column];
    const auto found = known.strings.find(key);
    if (found != known.strings.end())
        return found->second;
    if (taker)
        key = known.texts.emplace_back(key);
    return known.strings.emplace(key, toString(row, column)).first->second;
}

QDate ResultRows::toDate(int row, int column) const
{
    if (isNull(row, column))
        return QDate();
    const char *value = text(row, column);
    const int length = PQgetlength(result.get(), row, column);
    const QDate date = length == 10 ? isoDate(value, length) : QDate();
    return date.isValid() ? date : QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate);
}

QDateTime ResultRows::toDateTime(int row, int column) const
{
    if (isNull(row, column))
        return QDateTime();
    const QByteArray value = QByteArray::fromRawData(text(row, column), PQgetlength(result.get(), row, column));
    const QDate date = isoDate(value.constData(), value.size());
    const std::optional<QTime> time = value.size() > 11 && value.at(10) == ' '
        ? isoTime(value.constData(), value.size(), 11)
        : std::nullopt;
    // Anything else (a zone, an era, "infinity") goes the driver's way.
    return date.isValid() && time ? QDateTime(date, *time)
                                  : QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate).toLocalTime();
}
