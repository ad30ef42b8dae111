#include "editors/curriculumsimportdialog.h"

#include "data/curriculums.h"
#include "data/sqldriver.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>

#include <optional>

namespace {

constexpr int minimumFields = 5;
// What the programme dialog's four-character volume field can hold.
constexpr qint64 largestVolume = 9999;
constexpr qint64 smallestVolume = -999;
// How often, in milliseconds, the run lets events through.
constexpr qint64 eventsInterval = 50;

// A BOM names UTF-8; without one, text that is valid UTF-8 is read as such and
// anything else as the outside system's Windows-1251.
QString decode(QByteArray bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    QTextCodec::ConverterState state;
    const QString utf8 = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return utf8;
    return QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
}

// The file's lines without their ends; a closing line end starts no line.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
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

CurriculumsImportDialog::CurriculumsImportDialog(QWidget *parent)
    : ImportStatusDialog(parent)
{
    // Any other statement meanwhile would run inside, or end, the import's transaction.
    setWindowModality(Qt::ApplicationModal);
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
    const QStringList lines = splitLines(decode(file.readAll()));
    file.close();

    // Prepared on the first line and freed once the transaction has ended.
    Curriculums::ImportQueries queries;
    if (!SQLDriver::beginTransaction()) {
        reportFailure(SQLDriver::currentDB().lastError().text());
        return;
    }
    setMaximumProgress(qMax(0, lines.size() - 1));
    show();
    const bool finished = importLines(lines, queries);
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
        Messages::information(this, QStringLiteral("Успех"), QStringLiteral("Импорт завершен."));
    }
}

bool CurriculumsImportDialog::importLines(const QStringList &lines, Curriculums::ImportQueries &queries)
{
    int stored = 0;
    QElapsedTimer sinceEvents;
    // The first line is the header.
    for (int index = 1; index < lines.size() && !cancelled; ++index) {
        if (!importLine(lines.at(index), stored, queries))
            return false;
        // Lets "Отмена" and repainting through between lines, a few times a
        // second: repainting the log after every line would cost more than the line.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= eventsInterval) {
            QApplication::processEvents();
            sinceEvents.start();
        }
    }
    return true;
}

bool CurriculumsImportDialog::importLine(const QString &line, int &stored, Curriculums::ImportQueries &queries)
{
    std::optional<Curriculum> program = programFrom(line);
    if (!program) {
        addWarning(QStringLiteral("Некорректный формат: ") + line);
        return true;
    }
    if (!execute(QStringLiteral("savepoint import_line")))
        return false;
    if (!Curriculums::instance()->createOrUpdateByAIS(*program, queries)) {
        addError(QStringLiteral("Не удалось добавить программу: ") + line);
        return execute(QStringLiteral("rollback to savepoint import_line"));
    }
    if (!execute(QStringLiteral("release savepoint import_line")))
        return false;
    ++stored;
    addInfo(QStringLiteral("Запись добавлена/обновлена: ") + program->toString());
    updateProgress(stored);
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
