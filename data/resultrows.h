#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

// The whole result of a read, fetched at once on the calling thread's
// connection and converted here. Qt's driver turns every integer and date
// through QString and QDateTime parsing; for lists of tens of thousands of
// rows that is most of the reading time. Values read as the driver gives
// them: a NULL is 0, an empty text, an invalid date.
class ResultRows
{
public:
    ResultRows();
    ~ResultRows();
    ResultRows(const ResultRows &) = delete;
    ResultRows &operator=(const ResultRows &) = delete;

    // Takes the rows one by one as they arrive (the client library's
    // single-row mode), so that they are read while the server still sends the
    // rest: each is handed over as this object's one row (row 0), with its
    // place among the statement's rows, which counts from 0 again when the
    // statement has to run again. The object keeps no rows.
    using RowTaker = std::function<void(const ResultRows &row, int place)>;

    // Runs the statement with its ":name" values, its rows handed to `take`
    // when one is given. A failure shows the one "SQL error" box, leaves no
    // rows and returns false.
    bool exec(const QString &statement, const QVariantMap &bindings = {}, const RowTaker &take = {});

    // The same in steps, for rows taken while the program goes on (see
    // BackgroundRead): the statement sent without waiting, what has arrived
    // read whenever the socket has more, and the result taken, which frees
    // the connection again. A step that fails leaves no rows and shows
    // nothing: reportFailure() shows the box (the connection's own box, with
    // the reason, for a statement that found no connection to be sent on).
    bool send(const QString &statement, const QVariantMap &bindings = {}, const RowTaker &take = {});
    // The socket the result arrives on, while a statement sent is unfinished.
    int socket() const;
    // Reads what has arrived without waiting; true once the result is whole.
    bool readArrived();
    // Takes the result, waiting for what has not arrived yet.
    bool receive();
    void reportFailure() const;

    int size() const;
    int columnCount() const;
    // The name the server gives the column.
    QString columnName(int column) const;
    // The type of the column's values as Qt's driver gives them (a QMetaType::Type).
    int columnType(int column) const;
    // The values of a column as Qt's driver gives them, of the column's type:
    // a NULL is a null value of that type, and texts repeated from row to row
    // share one string as with toRepeatedString. Different columns may be
    // read on different threads at once.
    std::vector<QVariant> values(int column) const;
    bool isNull(int row, int column) const;
    int toInt(int row, int column) const;
    qint64 toLongLong(int row, int column) const;
    std::optional<int> toOptionalInt(int row, int column) const;
    // The server's text of the value.
    QString toString(int row, int column) const;
    // The same, for a column whose values repeat from row to row (a room, a
    // stream, a region): equal texts share one string, made once, so a long
    // list neither makes nor keeps a copy of each.
    QString toRepeatedString(int row, int column) const;
    QDate toDate(int row, int column) const;
    // A timestamp without time zone, as the workstation's local time.
    QDateTime toDateTime(int row, int column) const;

    // The statement in the client library's form ("$1" for each distinct
    // ":name", quoted texts and "::" casts untouched) and the names in order.
    struct Numbered
    {
        QByteArray statement;
        QStringList names;
    };
    static Numbered numbered(const QString &statement);

private:
    const char *text(int row, int column) const;
    template<typename Number>
    Number integer(int row, int column) const;
    int length(int row, int column) const;
    QVariant value(int row, int column, int type) const;
    pg_conn *begin(const QString &statement, const QVariantMap &bindings, const RowTaker &take);
    bool sendOn(pg_conn *connection);
    bool run(pg_conn *connection);
    bool passRows(pg_conn *connection, bool wait);
    // Keeps the result of the statement run on the connection, or its failure.
    bool take(pg_conn *connection);

    struct ResultDeleter
    {
        void operator()(pg_result *result) const;
    };
    std::unique_ptr<pg_result, ResultDeleter> result;
    int rows = 0;
    // While a statement sent is unfinished: the connection it runs on.
    pg_conn *sentOn = nullptr;
    // The statement last run, with its values and its failure (the server's
    // SQLSTATE with it, when the server answered), for the box.
    QString lastStatement;
    QVariantMap lastBindings;
    QString failure;
    QString failureState;
    // The statement found no connection to be sent on.
    bool unsent = false;
    // Given, the rows are taken one by one; the count handed over so far.
    RowTaker taker;
    int passed = 0;
    // The strings of toRepeatedString of a column, keyed by the texts in the
    // result, or by copies of them when the rows are taken one by one and
    // each row's result goes once it is taken. Sized to the columns before
    // the first row is read, so that no column's copies move.
    struct Repeated
    {
        std::deque<std::string> texts;
        std::unordered_map<std::string_view, QString> strings;
    };
    // Declared after the result, so they go first.
    mutable std::vector<Repeated> repeated;
};
