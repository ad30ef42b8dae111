#include "editors/curriculumsimportdialog.h"

#include "data/commitoutcome.h"
#include "data/connectionfailure.h"
#include "data/curriculums.h"
#include "data/connectionwatch.h"
#include "data/sqldriver.h"
#include "data/writecontent.h"
#include "data/writekey.h"
#include "editors/curriculumsfilelines.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace {

constexpr int minimumFields = 5;
// What the programme dialog's four-character volume field can hold.
constexpr qint64 largestVolume = 9999;
constexpr qint64 smallestVolume = -999;
// Far above any programme's name: a longer field is no name but a damaged file.
constexpr int longestField = 1000;
// Milliseconds between the log's repaints.
constexpr int showingInterval = 50;

QString tooLarge(qint64 size)
{
    const QLocale russian(QLocale::Russian);
    return QStringLiteral("файл слишком велик (%1 байт), импорт читает файлы не больше %2 байт")
        .arg(russian.toString(size), russian.toString(CurriculumsImportDialog::largestFile));
}

// The start of the warning that refuses a line for a field longer than a
// programme's name can sensibly be; empty when every field is short enough.
QString tooLongField(const QStringList &fields)
{
    for (int field = 0; field < fields.size(); ++field) {
        if (fields.at(field).size() > longestField) {
            const QLocale russian(QLocale::Russian);
            return QStringLiteral("Слишком длинное поле %1 (знаков: %2, допустимо не больше %3), "
                                  "строка не импортирована: ")
                .arg(QString::number(field + 1), russian.toString(fields.at(field).size()),
                     russian.toString(longestField));
        }
    }
    return QString();
}

// The start of the warning that refuses a line for a control character (a
// bell, an escape, a vertical tab…), which no name holds and which would show
// nowhere; empty when the line has none.
QString controlCharacter(const QStringList &fields)
{
    for (int field = 0; field < fields.size(); ++field) {
        const QString &text = fields.at(field);
        const auto found = std::find_if(text.cbegin(), text.cend(),
                                        [](QChar character) { return character.category() == QChar::Other_Control; });
        if (found != text.cend()) {
            return QStringLiteral("Управляющий символ (код %1) в поле %2, строка не импортирована: ")
                .arg(QString::number(found->unicode()), QString::number(field + 1));
        }
    }
    return QString();
}

// The start of the warning that refuses a line for what one of its fields
// holds; empty when the fields can be read.
QString refusedField(const QStringList &fields)
{
    const QString tooLong = tooLongField(fields);
    return tooLong.isEmpty() ? controlCharacter(fields) : tooLong;
}

// The programme a line's fields describe, or none for a line the format refuses:
// too few fields, no positive external id, no name (the programme dialog takes
// none either), a volume that reads as no number or one the dialog could not show.
std::optional<Curriculum> programFrom(const QStringList &fields)
{
    if (fields.size() < minimumFields || fields.at(1).isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const int externalId = fields.at(0).toInt(&isNumber);
    if (!isNumber || externalId <= 0)
        return std::nullopt;
    const qint64 volume = fields.at(3).toLongLong(&isNumber);
    if (!isNumber || volume > largestVolume || volume < smallestVolume)
        return std::nullopt;
    return Curriculum(fields.at(1), int(volume), externalId, false, 0.0, false, QString(), -1);
}

} // namespace

CurriculumsImportDialog::CurriculumsImportDialog(QWidget *parent)
    : ImportStatusDialog(parent)
{
    // Any other statement meanwhile would run inside, or end, the import's transaction.
    setWindowModality(Qt::ApplicationModal);
    // Events get through after every line; the log repaints a few times a second,
    // since repainting it after every line would cost more than the line.
    setShowingInterval(showingInterval);
}

void CurriculumsImportDialog::cancel()
{
    emit canceled();
    cancelled = true;
}

void CurriculumsImportDialog::reject()
{
    if (connection)
        cancel();
    else
        ImportStatusDialog::reject();
}

void CurriculumsImportDialog::import()
{
    const QString path =
        FileDialogs::openFileName(this, QStringLiteral("Файл для импорта"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    // Opening a named pipe would wait for a writer, and a device need never end.
    const QFileInfo chosen(path);
    if (chosen.exists() && !chosen.isFile()) {
        refuseFile(QStringLiteral("Не удалось открыть файл! Импорт читает только обычные файлы, а «%1» — "
                                  "папка, канал или устройство.")
                       .arg(chosen.fileName()));
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл!"));
        return;
    }
    QByteArray bytes;
    if (!readWhole(file, bytes))
        return;
    file.close();
    CurriculumsFileLines lines(bytes);
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (!lines.problem().isEmpty()) {
        refuseFile(lines.problem());
        return;
    }

    // Its own connection, closed as soon as the run's transaction has ended.
    connection.emplace();
    if (!connection->isOpen()) {
        const QString reason = connection->failure();
        connection.reset();
        ConnectionFailure::report(reason, this);
        return;
    }
    Counts counts;
    const Outcome outcome = importAll(lines, digest, counts);
    connection.reset();
    reportEnd(outcome, counts);
}

CurriculumsImportDialog::Outcome CurriculumsImportDialog::importAll(CurriculumsFileLines &lines, const QByteArray &file,
                                                                    Counts &counts)
{
    QSqlDatabase &database = connection->database();
    // The run's key, stored with its lines: a commit whose answer is lost is
    // asked about by it. A run again makes a key of its own.
    const WriteKey key;
    WriteContent content(QStringLiteral("curriculums import"));
    content.hidden(QStringLiteral("file"), QString::fromLatin1(file.toHex()));
    if (!SQLDriver::beginTransaction(database)) {
        failure = database.lastError().text();
        return Outcome::Failed;
    }
    if (!execute(QStringLiteral("select claim_write_key('%1', '%2')").arg(key.text(), content.digest()))) {
        SQLDriver::rollbackTransaction(database);
        return Outcome::Failed;
    }
    // Prepared on the first line and freed before the connection closes.
    Curriculums::ImportQueries queries(database);
    setMaximumProgress(qMax(0, lines.count() - 1));
    show();
    const bool finished = importLines(lines, queries, counts);
    // The whole log stands behind the closing box.
    showPending();
    if (!finished || cancelled) {
        // A connection the watch shut says so rather than the client library's words.
        if (ConnectionWatch::gaveUp(database.connectionName()))
            failure = ConnectionWatch::explanation(database.connectionName());
        CommitOutcome::endStalled(database);
        SQLDriver::rollbackTransaction(database);
        return finished ? Outcome::Cancelled : Outcome::Failed;
    }
    return commitRun(key);
}

// A commit whose answer is lost is asked about by the run's key, as every
// write's is. A run that changed nothing journals nothing, so the server keeps
// no key of it: whatever becomes of its COMMIT, the programmes stand as the
// file gives them, which the server says before the COMMIT.
CurriculumsImportDialog::Outcome CurriculumsImportDialog::commitRun(const WriteKey &key)
{
    QSqlDatabase &database = connection->database();
    QSqlQuery asked(database);
    if (!SQLDriver::runOn(database, [&asked, &key] {
            return asked.exec(QStringLiteral("select write_key_kept('%1')").arg(key.text()));
        })
        || !asked.next()) {
        failure = asked.lastError().type() != QSqlError::NoError ? asked.lastError().text()
                                                                 : SQLDriver::failure(database);
        SQLDriver::rollbackTransaction(database);
        return Outcome::Failed;
    }
    const bool changed = asked.value(0).toBool();
    QSqlError error;
    switch (CommitOutcome::commit(database, key, error)) {
    case CommitOutcome::State::Committed:
        return Outcome::Stored;
    case CommitOutcome::State::Unknown:
        if (!changed)
            return Outcome::Stored;
        // Nobody keeps the run's key: a run again may store the lines again.
        CommitOutcome::countUnknown();
        untold = error;
        return Outcome::Unknown;
    case CommitOutcome::State::RolledBack:
        if (!changed && CommitOutcome::lostUnstored(error))
            return Outcome::Stored;
        break;
    }
    failure = error.text();
    return Outcome::Failed;
}

// Reads to the end, whatever size the file reports: one that grows meanwhile or
// a special file says less than it holds.
bool CurriculumsImportDialog::readWhole(QFile &file, QByteArray &bytes)
{
    QString reason;
    if (file.size() > largestFile) {
        reason = tooLarge(file.size());
    } else {
        bytes.reserve(int(file.size()));
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        for (;;) {
            const qint64 read = file.read(chunk.data(), chunk.size());
            if (read < 0) {
                reason = file.errorString();
                break;
            }
            if (read == 0)
                return true;
            if (bytes.size() + read > largestFile) {
                reason = tooLarge(bytes.size() + read);
                break;
            }
            bytes.append(chunk.constData(), int(read));
        }
    }
    bytes.clear();
    refuseFile(QStringLiteral("Не удалось прочитать файл целиком: %1.").arg(reason));
    return false;
}

void CurriculumsImportDialog::refuseFile(const QString &sentence)
{
    Messages::critical(nullptr, QStringLiteral("Ошибка"), sentence + QStringLiteral(" Ничего не импортировано."));
}

bool CurriculumsImportDialog::importLines(CurriculumsFileLines &lines, Curriculums::ImportQueries &queries,
                                          Counts &counts)
{
    // The first line is the header.
    if (!lines.atEnd())
        lines.next();
    while (!lines.atEnd() && !cancelled) {
        ++counts.read;
        if (!importLine(lines.next(), queries, counts))
            return false;
        // "Отмена" is taken after the line it was pressed during.
        QApplication::processEvents();
    }
    return true;
}

bool CurriculumsImportDialog::importLine(const QString &line, Curriculums::ImportQueries &queries, Counts &counts)
{
    const QString shown = CurriculumsFileLines::shown(line);
    const QStringList fields = line.split(QLatin1Char(';'));
    const QString refused = refusedField(fields);
    std::optional<Curriculum> program = refused.isEmpty() ? programFrom(fields) : std::nullopt;
    if (!program) {
        addWarning((refused.isEmpty() ? QStringLiteral("Некорректный формат: ") : refused) + shown);
        return true;
    }
    if (!execute(QStringLiteral("savepoint import_line")))
        return false;
    for (int turn = 0; !Curriculums::instance()->createOrUpdateByAIS(*program, queries); ++turn) {
        if (!queries.heldElsewhere) {
            addError(QStringLiteral("Не удалось добавить программу: ") + shown + QStringLiteral(" — ")
                     + queries.failure.simplified());
            return execute(QStringLiteral("rollback to savepoint import_line"));
        }
        if (!waitForOtherImport(turn == 0))
            return false;
        // Nothing of the run is kept: it ends as a cancelled run does.
        if (cancelled)
            return true;
    }
    if (!execute(QStringLiteral("release savepoint import_line")))
        return false;
    ++counts.stored;
    addInfo(QStringLiteral("Запись добавлена/обновлена: ") + CurriculumsFileLines::shown(program->toString()));
    updateProgress(counts.stored);
    return true;
}

// Another workstation's import of the same programme is open: the line waits
// for it in turns, saying so once, and "Отмена" is taken between the turns.
bool CurriculumsImportDialog::waitForOtherImport(bool first)
{
    if (!execute(QStringLiteral("rollback to savepoint import_line")))
        return false;
    if (first)
        addWarning(QStringLiteral("Ожидание: другое рабочее место импортирует ту же программу…"));
    showPending();
    QApplication::processEvents();
    return true;
}

bool CurriculumsImportDialog::execute(const QString &statement)
{
    QSqlQuery query(connection->database());
    if (SQLDriver::runOn(connection->database(), [&query, &statement] { return query.exec(statement); }))
        return true;
    failure = query.lastError().text();
    return false;
}

// The closing box says how the run ended. A run that stored nothing is no
// success, whatever the file held.
void CurriculumsImportDialog::reportEnd(Outcome outcome, const Counts &counts)
{
    switch (outcome) {
    case Outcome::Failed:
        // Nothing of the run is kept; the driver says why.
        Messages::critical(this, QStringLiteral("Ошибка"),
                           failure.trimmed() + QStringLiteral("\nНичего не импортировано."));
        return;
    case Outcome::Cancelled:
        Messages::information(this, QStringLiteral("Внимание"),
                              QStringLiteral("Импорт отменён, все изменения не сохранены."));
        return;
    case Outcome::Unknown:
        CommitOutcome::reportUnknown(false, untold);
        return;
    case Outcome::Stored:
        break;
    }
    const QString text = QStringLiteral("Импорт завершен. Сохранено строк: %1 из %2.")
                             .arg(QString::number(counts.stored), QString::number(counts.read));
    if (counts.stored > 0)
        Messages::information(this, QStringLiteral("Успех"), text);
    else
        Messages::warning(this, QStringLiteral("Внимание"), text);
}
