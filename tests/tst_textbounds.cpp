#include "card/personregistrationcardwindow.h"
#include "data/serverrefusal.h"
#include "editors/checkoutformulawidget.h"
#include "loggeduser.h"
#include "messagerecorder.h"
#include "modaldriver.h"
#include "testdatabase.h"
#include "textbound.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {

// One text column the program's login writes, and the field a user types it
// in: the form and its widget (none where the program has no field for it),
// and the words of the field's label.
struct TextColumn
{
    QString table;
    QString column;
    QString form;
    QString widget;
    QString label;
    // The longest text the column's other checks let stand, where they allow
    // less than its bound of any letters.
    QString longest = QString();
};

const QList<TextColumn> &textColumns()
{
    static const QList<TextColumn> columns{
        {"districts", "name", "districtsdialog", "name", "Название"},
        {"regions", "name", "regionsdialog", "name", "Название"},
        {"positions", "name", "positionsdialog", "name", "Название"},
        {"orgs", "name", "organizationsdialog", "nameLineEdit", "Наименование"},
        {"orgs", "code", "organizationsdialog", "codeLineEdit", "Код", "9999"},
        {"orgs", "full_name", "", "", "Полное наименование"},
        {"orgs", "addr", "", "", "Адрес"},
        {"orgs", "inn", "organizationsdialog", "innLineEdit", "ИНН"},
        {"org_info", "name", "organizationinfodialog", "nameLineEdit", "Краткое наименование"},
        {"org_info", "addr1", "organizationinfodialog", "addr1LineEdit", "Юридический адрес"},
        {"org_info", "addr2", "organizationinfodialog", "addr2LineEdit", "Адрес общежития"},
        {"org_info", "inn", "organizationinfodialog", "innLineEdit", "ИНН"},
        {"org_info", "kpp", "organizationinfodialog", "kppLineEdit", "КПП"},
        {"org_info", "comment", "organizationinfodialog", "commentLineEdit", "Комментарий"},
        {"org_info", "full_name", "organizationinfodialog", "fullNameLineEdit", "Полное наименование"},
        {"org_info", "contact", "organizationinfodialog", "contactLineEdit", "Контакт"},
        {"org_info", "usl_name", "organizationinfodialog", "uslNameLineEdit", "Условное наименование"},
        {"pay_type", "name", "paytypesdialog", "nameLineEdit", "Название"},
        {"checkout_formulas", "name", "checkoutformuladialog", "nameLineEdit", "Название"},
        {"checkout_formulas", "comment", "checkoutformuladialog", "commentPlainTextEdit", "Комментарий"},
        {"checkout_formulas_periods", "type", "", "", "Оплата", "half-day"},
        {"rates", "type", "ratesdialog", "typeLineEdit", "Тип"},
        {"rates", "name", "ratesdialog", "nameLineEdit", "Название"},
        {"rates", "base", "ratesdialog", "baseLineEdit", "Основание"},
        {"rates", "comment", "ratesdialog", "commentLineEdit", "Примечание"},
        {"rates", "notes", "ratesdialog", "notesLineEdit", "Заметки"},
        {"rooms", "num", "roomsdialog", "numberLineEdit", "Номер"},
        {"rooms", "descr", "roomsdialog", "descriptionTextEdit", "Описание"},
        {"extra_usl", "name", "extraservicedialog", "nameLineEdit", "Наименование"},
        {"extra_usl", "ed_izm", "extraservicedialog", "unitLineEdit", "Ед. изм."},
        {"extra_usl", "osn", "extraservicedialog", "baseLineEdit", "Основание"},
        {"property", "name", "propertydialog", "nameLineEdit", "Наименование"},
        {"property", "num", "propertydialog", "numberLineEdit", "Номенклатурный номер"},
        {"learning_progs", "name", "curriculumsdialog", "nameLineEdit", "Наименование"},
        {"learning_progs", "osn", "curriculumsdialog", "baseLineEdit", "Основание"},
        {"streams", "name", "streamsdialog", "nameLineEdit", "Наименование"},
        {"users", "fio", "usersdialog", "fioLineEdit", "ФИО"},
        {"users", "position", "usersdialog", "positionLineEdit", "Должность"},
        // The card's one name field holds the three parts.
        {"ph_person", "surname", "", "", "ФИО (фамилия)"},
        {"ph_person", "name", "", "", "ФИО (имя)"},
        {"ph_person", "fname", "", "", "ФИО (отчество)"},
        {"ph_person", "indx", "", "", "Индекс"},
        {"ph_person", "address", "personalinfowidget", "passportAddressLineEdit", "Адрес"},
        {"ph_person", "comments", "personalinfowidget", "commentsLineEdit", "Заметки"},
        {"ph_person", "phone", "personalinfowidget", "phoneLineEdit", "Конт. телефон"},
        {"ph_person_passport", "type", "personalinfowidget", "passportTypeLineEdit", "Вид"},
        {"ph_person_passport", "seria", "personalinfowidget", "passportSeriesLineEdit", "Серия"},
        {"ph_person_passport", "num", "personalinfowidget", "passportNumberLineEdit", "Номер"},
        {"ph_person_passport", "who", "personalinfowidget", "passportWhoLineEdit", "Кем выдан"},
        {"ph_person_passport", "snils", "", "", "СНИЛС"},
    };
    return columns;
}

// A line edit's own limit, where its form sets none.
constexpr int lineEditLimit = 32767;

// A widget of a form as its .ui file makes it: its class and maxLength.
struct FormField
{
    QString className;
    int maxLength = lineEditLimit;
};

std::optional<FormField> formField(const QString &form, const QString &widget)
{
    QFile file(QStringLiteral(DIVIVORED_SOURCE_DIR "/forms/%1.ui").arg(form));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("widget")
            || xml.attributes().value(QLatin1String("name")) != widget)
            continue;
        FormField field{xml.attributes().value(QLatin1String("class")).toString()};
        // Its own properties: the elements right inside it.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("property")
                && xml.attributes().value(QLatin1String("name")) == QLatin1String("maxLength")
                && xml.readNextStartElement())
                field.maxLength = xml.readElementText().toInt();
            xml.skipCurrentElement();
        }
        return field;
    }
    return std::nullopt;
}

QString refusal(const QString &label, int most, int typed)
{
    return QStringLiteral("Слишком длинный текст в поле «%1»: допустимо не больше %2 знаков, введено %3. "
                          "Сократите его и сохраните снова.")
        .arg(label)
        .arg(most)
        .arg(typed);
}

// Writes the text into the suite's row of the table as the owner, for whom no
// right or session is checked; the server's sentence when it refuses it.
std::optional<QString> write(const QString &table, const QString &column, int id, const QString &text)
{
    QSqlQuery query(TestDatabase::ownerConnection());
    query.prepare(QStringLiteral("update %1 set \"%2\" = :text where id = :id").arg(table, column));
    query.bindValue(QStringLiteral(":text"), text);
    query.bindValue(QStringLiteral(":id"), id);
    if (query.exec())
        return std::nullopt;
    return ServerRefusal::sentence(query.lastError().nativeErrorCode(), query.lastError().text());
}

} // namespace

// Every text the program's login writes, directly or through the server's
// functions that store what it sends, has a bound on the server that fits the
// field it is typed in; a text past it is refused in words that name the
// field, and the window that sent it keeps what was typed.
class TestTextBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void everyWrittenTextIsBounded();
    void boundFitsItsField_data();
    void boundFitsItsField();
    void cardKeepsARefusedName();
    void formulaDialogKeepsARefusedComment();

private:
    std::unique_ptr<LoggedUser> user;
    MessageRecorder boxes;
    // The suite's one row of each table, by table.
    QMap<QString, int> rows;
};

void TestTextBounds::initTestCase()
{
    Q_INIT_RESOURCE(icons);
    QVERIFY(TestDatabase::open());
    user = std::make_unique<LoggedUser>();
    QVERIFY(user->isLoggedIn());
    // Made as the owner, in an order that gives each row what it refers to.
    const QList<QPair<QString, QString>> inserts{
        {"pay_type", "insert into pay_type (type) values (1) returning id"},
        {"checkout_formulas", "insert into checkout_formulas default values returning id"},
        {"checkout_formulas_periods", "insert into checkout_formulas_periods (formula, start, \"end\", type)"
                                      " select max(id), '14:00', '15:00', 'hourly' from checkout_formulas returning id"},
        {"rates", "insert into rates (formula) select max(id) from checkout_formulas returning id"},
        {"ph_person", "insert into ph_person default values returning id"},
        {"ph_person_passport", "insert into ph_person_passport (id) select max(id) from ph_person returning id"},
    };
    for (const auto &insert : inserts)
        rows.insert(insert.first, TestDatabase::ownerValue(insert.second).toInt());
    for (const TextColumn &text : textColumns())
        if (!rows.contains(text.table))
            rows.insert(text.table,
                        TestDatabase::ownerValue(QStringLiteral("insert into %1 default values returning id")
                                                     .arg(text.table))
                            .toInt());
    for (auto row = rows.cbegin(); row != rows.cend(); ++row)
        QVERIFY2(row.value() > 0, qPrintable(row.key()));
}

void TestTextBounds::init()
{
    boxes.clear();
}

// The catalogue: every text column of every table the login may insert into or
// update (the journal aside, which bounds its own entries), and the user's name
// and position that the server's functions store as the users window sends
// them, has one bound of its own; and each is in the table of columns below, so
// that a column added later is held to it.
void TestTextBounds::everyWrittenTextIsBounded()
{
    QSqlQuery query(TestDatabase::ownerConnection());
    QVERIFY(query.exec(QStringLiteral(R"(
select c.relname || '.' || a.attname
from pg_class c
join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
join pg_type t on t.oid = a.atttypid
where c.relnamespace = 'public'::regnamespace and c.relkind in ('r', 'p') and c.relname <> 'audit'
  and (t.typcategory = 'S' or (t.typcategory = 'A' and (select e.typcategory from pg_type e where e.oid = t.typelem) = 'S'))
  and (has_column_privilege('divivored_app', c.oid, a.attnum, 'insert')
       or has_column_privilege('divivored_app', c.oid, a.attnum, 'update')
       or (c.relname, a.attname) in (('users', 'fio'), ('users', 'position')))
order by 1)")));
    QStringList written;
    while (query.next())
        written << query.value(0).toString();
    QVERIFY2(written.size() >= 50, "the login writes the reference data's, the persons' and the users' texts");
    QStringList listed;
    for (const TextColumn &text : textColumns())
        listed << text.table + QLatin1Char('.') + text.column;
    listed.sort();
    QCOMPARE(written, listed);
    QStringList unbounded;
    for (const TextColumn &text : textColumns())
        if (TextBound::of(text.table, text.column).checks != 1)
            unbounded << text.table + QLatin1Char('.') + text.column;
    QCOMPARE(unbounded, QStringList());
}

void TestTextBounds::boundFitsItsField_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("longest");
    for (const TextColumn &text : textColumns())
        QTest::newRow(qPrintable(text.table + QLatin1Char('.') + text.column))
            << text.table << text.column << text.form << text.widget << text.label << text.longest;
}

// Each column's bound is no longer than its field holds: a line edit takes no
// more than the bound, a multi-line field or a column without a field no more
// than a line edit would. A text at the bound is stored; one letter more is
// refused in words that name the field, and the row keeps what it held.
void TestTextBounds::boundFitsItsField()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, form);
    QFETCH(QString, widget);
    QFETCH(QString, label);
    QFETCH(QString, longest);
    const TextBound bound = TextBound::of(table, column);
    QCOMPARE(bound.checks, 1);
    QCOMPARE(bound.field, label);
    QVERIFY(bound.most > 0 && bound.most <= lineEditLimit);
    if (!form.isEmpty()) {
        const std::optional<FormField> field = formField(form, widget);
        QVERIFY2(field, qPrintable(form + QLatin1Char('.') + widget));
        if (field->className == QLatin1String("QLineEdit"))
            QCOMPARE(field->maxLength, bound.most);
        else
            QVERIFY2(field->className == QLatin1String("QPlainTextEdit") || field->className == QLatin1String("QTextEdit"),
                     qPrintable(field->className));
    }

    const QChar letter(0x044F); // "я", two bytes a letter
    if (longest.isEmpty())
        longest = QString(bound.most, letter);
    QVERIFY(longest.size() <= bound.most);
    const int id = rows.value(table);
    QCOMPARE(write(table, column, id, longest), std::nullopt);
    const QString stored = QStringLiteral("select \"%1\" from %2 where id = %3").arg(column, table).arg(id);
    QCOMPARE(TestDatabase::ownerValue(stored).toString(), longest);
    QCOMPARE(write(table, column, id, QString(bound.most + 1, letter)), refusal(label, bound.most, bound.most + 1));
    QCOMPARE(TestDatabase::ownerValue(stored).toString(), longest);
}

// The card's name field holds the three parts of a name: a part past its bound
// is refused in the box "Ошибка", which names it, and nothing is stored; the
// card keeps the name as typed, and stores it once it is shortened.
void TestTextBounds::cardKeepsARefusedName()
{
    QVERIFY(user->grant(QStringLiteral("ph_person"), true, true));
    const int persons = TestDatabase::ownerValue(QStringLiteral("select count(*) from ph_person")).toInt();
    PersonRegistrationCardWindow card;
    card.clear();
    auto *fio = card.findChild<QLineEdit *>(QStringLiteral("fioLineEdit"));
    const QString surname = QStringLiteral("Длинно") + QString(45, QChar(0x0432)); // "в"
    const QString typed = surname + QStringLiteral(" Иван Иванович");
    fio->setText(typed);
    QVERIFY(!card.write());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), refusal(QStringLiteral("ФИО (фамилия)"), 50, 51));
    QCOMPARE(fio->text(), typed);
    QVERIFY(card.getPerson().getId() < 0);
    QCOMPARE(TestDatabase::ownerValue(QStringLiteral("select count(*) from ph_person")).toInt(), persons);

    fio->setText(surname.left(50) + QStringLiteral(" Иван Иванович"));
    QVERIFY(card.write());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(TestDatabase::ownerValue(
                 QStringLiteral("select char_length(surname) from ph_person where id = %1").arg(card.getPerson().getId()))
                 .toInt(),
             50);
}

// A multi-line field takes any length: the formulas window's dialog shows the
// server's refusal of a comment past its bound and stays open with the
// comment as typed; nothing is stored.
void TestTextBounds::formulaDialogKeepsARefusedComment()
{
    QVERIFY(user->grant(QStringLiteral("count_hour"), true, true));
    const QString formulas = QStringLiteral("select count(*) from checkout_formulas");
    const int before = TestDatabase::ownerValue(formulas).toInt();
    CheckoutFormulaWidget window;
    window.handlePermissionUpdate();
    window.handleUpdate();
    const QString comment = QStringLiteral("Окно выезда.\n") + QString(2000, QChar(0x0432));
    ModalDriver driver;
    bool keptOpen = false;
    driver.onNextModal([this, &comment, &keptOpen](QWidget *modal) {
        modal->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Длинная"));
        auto *text = modal->findChild<QPlainTextEdit *>(QStringLiteral("commentPlainTextEdit"));
        text->setPlainText(comment);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        keptOpen = modal->isVisible() && boxes.count() == 1 && text->toPlainText() == comment;
        modal->close();
    });
    QVERIFY(!window.handleAdd());
    QVERIFY(driver.acted());
    QVERIFY(keptOpen);
    QCOMPARE(boxes.lastTitle(), QStringLiteral("Ошибка"));
    QCOMPARE(boxes.lastText(), refusal(QStringLiteral("Комментарий"), 2000, comment.size()));
    QCOMPARE(TestDatabase::ownerValue(formulas).toInt(), before);
}

QTEST_MAIN(TestTextBounds)
#include "tst_textbounds.moc"
