// The programme import: a generated file of tens of thousands of programmes,
// read, stored line by line under savepoints and logged, against the server's
// own time for the same lookups and writes replayed by psql, statement by
// statement, prepared once as the import prepares them. The first (uncounted)
// run creates the programmes; the counted runs find each one by its external
// id and update it.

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
    out << "ID;Наименование;Вид;Объём;Форма\r\n";
    for (int line = 0; line < lines; ++line)
        out << firstExternalId + line << ';' << nameOf(line) << ";ДПО;" << volumeOf(line) << ";очная\r\n";
    return out.status() == QTextStream::Ok;
}

// What the import sends for one known programme, with the values it binds: it
// prepares its look-up and its write on the first line and runs them on every line.
QString replayOf(int line, int id)
{
    const int externalId = firstExternalId + line;
    return QStringLiteral("savepoint import_line;\n")
           + Bench::withValues(QStringLiteral("execute import_find(:id);\n"), {{QStringLiteral(":id"), externalId}})
           + Bench::withValues(QStringLiteral("execute import_update(:name, :value, :f_id, :paid, :cost, :archive, "
                                              "null, :id);\n"),
                               {{QStringLiteral(":name"), nameOf(line)},
                                {QStringLiteral(":value"), volumeOf(line)},
                                {QStringLiteral(":f_id"), externalId},
                                {QStringLiteral(":paid"), false},
                                {QStringLiteral(":cost"), 0.0},
                                {QStringLiteral(":archive"), false},
                                {QStringLiteral(":id"), id}})
           + QStringLiteral("release savepoint import_line;\n");
}

// Made once the first run has created the programmes, so that it names their ids.
QString replayScript()
{
    if (!replay.isEmpty())
        return replay;
    QSqlQuery query;
    query.prepare(QStringLiteral("select foreign_id, id from learning_progs where foreign_id >= :first"));
    query.bindValue(QStringLiteral(":first"), firstExternalId);
    QHash<int, int> ids;
    if (query.exec())
        while (query.next())
            ids.insert(query.value(0).toInt(), query.value(1).toInt());
    replay = QStringLiteral("begin;\n"
                            "prepare import_find as select * from learning_progs where foreign_id = $1;\n"
                            "prepare import_update as update learning_progs set name=$1, value=$2, foreign_id=$3, "
                            "paid=$4, cost=$5, archive=$6, osn=$7 where id=$8;\n");
    for (int line = 0; line < lines; ++line)
        replay += replayOf(line, ids.value(firstExternalId + line, -1));
    replay += QStringLiteral("commit;\ndeallocate import_find;\ndeallocate import_update");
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
            if (shown.text != QStringLiteral("Импорт завершен."))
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
