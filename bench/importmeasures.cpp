// The programme import: a generated file of tens of thousands of programmes,
// read, stored line by line under savepoints and logged, against the server's
// own time for the same writes replayed by psql, statement by statement,
// prepared once as the import prepares it. The first (uncounted) run creates
// the programmes; the counted runs meet each one by its external id and update it.

#include "measure.h"

#include "editors/curriculumsimportdialog.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

constexpr int lines = 20000;
constexpr int firstExternalId = 2000000; // far above the generated programmes' ids

std::unique_ptr<QTemporaryDir> folder;
QString path;
QString replay;

QString nameOf(int line)
{
    return QStringLiteral("Программа замера %1").arg(line);
}

int volumeOf(int line)
{
    return 16 + line % 200;
}

bool writeFile()
{
    folder = std::make_unique<QTemporaryDir>();
    path = folder->filePath(QStringLiteral("programmes.csv"));
    QFile file(path);
    if (!folder->isValid() || !file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // Texts, not bytes: the stream would take bytes for Latin-1 and write the
    // Cyrillic fields garbled, with control characters the import refuses.
    out << QStringLiteral("ID;Наименование;Вид;Объём;Форма\r\n");
    for (int line = 0; line < lines; ++line)
        out << firstExternalId + line << ';' << nameOf(line) << QStringLiteral(";ДПО;") << volumeOf(line)
            << QStringLiteral(";очная\r\n");
    return out.status() == QTextStream::Ok;
}

// What the import sends for one known programme, with the values it binds: it
// prepares its one statement on the first line and runs it on every line.
QString replayOf(int line)
{
    const int externalId = firstExternalId + line;
    return QStringLiteral("savepoint import_line;\n")
           + Bench::withValues(QStringLiteral("execute import_store(:name, :value, :f_id, :paid, :cost, :archive, "
                                              "null);\n"),
                               {{QStringLiteral(":name"), nameOf(line)},
                                {QStringLiteral(":value"), volumeOf(line)},
                                {QStringLiteral(":f_id"), externalId},
                                {QStringLiteral(":paid"), false},
                                {QStringLiteral(":cost"), 0.0},
                                {QStringLiteral(":archive"), false}})
           + QStringLiteral("release savepoint import_line;\n");
}

QString replayScript()
{
    if (!replay.isEmpty())
        return replay;
    replay = QStringLiteral("begin;\n"
                            "prepare import_store as insert into learning_progs values(DEFAULT, $1, $2, $3, $4, $5, "
                            "$6, $7) on conflict (foreign_id) where foreign_id <> 0 do update set name = "
                            "excluded.name, value = excluded.value returning *;\n");
    for (int line = 0; line < lines; ++line)
        replay += replayOf(line);
    replay += QStringLiteral("commit;\ndeallocate import_store");
    return replay;
}

void removeProgrammes()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from learning_progs where foreign_id >= :first"));
    query.bindValue(QStringLiteral(":first"), firstExternalId);
    query.exec();
}

const Bench::Registrar import({QStringLiteral("programme import: 20 000 lines"),
    [] {
        removeProgrammes();
        FileDialogs::setInterceptor([](const FileDialogs::Asked &) { return path; });
        Messages::setInterceptor([](const Messages::Shown &shown) {
            if (shown.title != QStringLiteral("Успех"))
                QTextStream(stderr) << "box: " << shown.title << ": " << shown.text << '\n';
            return QMessageBox::Ok;
        });
        return writeFile();
    },
    [](int) {
        CurriculumsImportDialog dialog;
        dialog.import();
    },
    [](int) { return replayScript(); }, false, {0, 0, 2},
    [] {
        removeProgrammes();
        FileDialogs::setInterceptor({});
        Messages::setInterceptor({});
        folder.reset();
        replay.clear();
    }});

} // namespace
