#include "editors/curriculumsimportdialog.h"

#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>

#include <optional>

namespace {

constexpr int minimumFields = 5;
// What the programme dialog's four-character volume field can hold.
constexpr qint64 largestVolume = 9999;
constexpr qint64 smallestVolume = -999;
// Milliseconds between the log's repaints.
constexpr int showingInterval = 50;

const QByteArray bom("\xEF\xBB\xBF");

bool isUtf8(const QByteArray &line)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(line.constData(), line.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QString tooLarge(qint64 size)
{
    const QLocale russian(QLocale::Russian);
    return QStringLiteral("файл слишком велик (%1 байт), импорт читает файлы не больше %2 байт")
        .arg(russian.toString(size), russian.toString(CurriculumsImportDialog::largestFile));
}

// The programme a line describes, or none for a line the format refuses: too
// few fields, no positive external id, a volume the dialog could not show.
std::optional<Curriculum> programFrom(const QString &line)
{
    const QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() < minimumFields)
        return std::nullopt;
    bool isNumber = false;
    const int externalId = fields.at(0).toInt(&isNumber);
    if (!isNumber || externalId <= 0)
        return std::nullopt;
    qint64 volume = fields.at(3).toLongLong(&isNumber);
    if (!isNumber)
        volume = 0;
    if (volume > largestVolume || volume < smallestVolume)
        return std::nullopt;
    return Curriculum(fields.at(1), int(volume), externalId, false, 0.0, false, QString(), -1);
}

} // namespace

// The file's lines without their ends, decoded one at a time; a closing line end
// starts no line. A BOM names UTF-8; without one, a file whose every line is
// valid UTF-8 is read as such and anything else as the outside system's Windows-1251.
class CurriculumsImportDialog::Lines
{
public:
    explicit Lines(const QByteArray &bytes)
        : bytes(bytes)
        , first(bytes.startsWith(bom) ? bom.size() : 0)
        , position(first)
    {
        bool utf8 = true;
        while (!atEnd()) {
            const QByteArray line = nextBytes();
            ++lineCount;
            utf8 = utf8 && (first > 0 || isUtf8(line));
        }
        codec = QTextCodec::codecForName(utf8 ? "UTF-8" : "Windows-1251");
        position = first;
    }

    int count() const { return lineCount; }
    bool atEnd() const { return position >= bytes.size(); }
    QString next() { return codec->toUnicode(nextBytes()); }

private:
    QByteArray nextBytes()
    {
        int end = bytes.indexOf('\n', position);
        if (end < 0)
            end = bytes.size();
        QByteArray line = QByteArray::fromRawData(bytes.constData() + position, end - position);
        position = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    const QByteArray &bytes;
    const int first;
    int position;
    int lineCount = 0;
    QTextCodec *codec = nullptr;
};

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

void CurriculumsImportDialog::import()
{
    const QString path =
        FileDialogs::openFileName(this, QStringLiteral("Файл для импорта"), QString(), QStringLiteral("*.csv"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(nullptr, QStringLiteral("Ошибка"), QStringLiteral("Не удалось открыть файл!"));
        return;
    }
    QByteArray bytes;
    if (!readWhole(file, bytes))
        return;
    file.close();
    Lines lines(bytes);

    // Prepared on the first line and freed once the transaction has ended.
    Curriculums::ImportQueries queries;
    if (!SQLDriver::beginTransaction()) {
        reportFailure(SQLDriver::currentDB().lastError().text());
        return;
    }
    setMaximumProgress(qMax(0, lines.count() - 1));
    show();
    Counts counts;
    const bool finished = importLines(lines, queries, counts);
    // The whole log stands behind the closing box.
    showPending();
    if (!finished) {
        SQLDriver::rollbackTransaction();
        reportFailure(failure);
    } else if (cancelled) {
        SQLDriver::rollbackTransaction();
        Messages::information(this, QStringLiteral("Внимание"),
                              QStringLiteral("Импорт отменён, все изменения не сохранены."));
    } else if (!SQLDriver::commitTransaction()) {
        reportFailure(SQLDriver::currentDB().lastError().text());
    } else {
        reportEnd(counts);
    }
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
    Messages::critical(nullptr, QStringLiteral("Ошибка"),
                       QStringLiteral("Не удалось прочитать файл целиком: %1. Ничего не импортировано.").arg(reason));
    return false;
}

bool CurriculumsImportDialog::importLines(Lines &lines, Curriculums::ImportQueries &queries, Counts &counts)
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
    std::optional<Curriculum> program = programFrom(line);
    if (!program) {
        addWarning(QStringLiteral("Некорректный формат: ") + line);
        return true;
    }
    if (!execute(QStringLiteral("savepoint import_line")))
        return false;
    for (int turn = 0; !Curriculums::instance()->createOrUpdateByAIS(*program, queries); ++turn) {
        if (!queries.heldElsewhere) {
            addError(QStringLiteral("Не удалось добавить программу: ") + line + QStringLiteral(" — ")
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
    addInfo(QStringLiteral("Запись добавлена/обновлена: ") + program->toString());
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
    QSqlQuery query(SQLDriver::getDB());
    if (query.exec(statement))
        return true;
    failure = query.lastError().text();
    return false;
}

// Nothing of the run is kept; the driver says why.
void CurriculumsImportDialog::reportFailure(const QString &reason)
{
    Messages::critical(this, QStringLiteral("Ошибка"), reason);
}

// A run that stored nothing is no success, whatever the file held.
void CurriculumsImportDialog::reportEnd(const Counts &counts)
{
    const QString text = QStringLiteral("Импорт завершен. Сохранено строк: %1 из %2.")
                             .arg(QString::number(counts.stored), QString::number(counts.read));
    if (counts.stored > 0)
        Messages::information(this, QStringLiteral("Успех"), text);
    else
        Messages::warning(this, QStringLiteral("Внимание"), text);
}
