/*
 * Reads, writes and deletes persons together with their document, study and work rows, and reads
 * the persons list and the info messages of a legal unit. A write runs in one Transaction under a
 * write key: the key's earlier outcome is looked at first, then ph_person is written, then the
 * side rows, then comes the commit, and only after that is the caller's Person changed. Reads of a
 * full person go through one joined row cut into blocks, whose offsets must match the select list.
 */
#include "records/persons.h"

#include "data/curriculums.h"
#include "data/numberdraw.h"
#include "data/organizationinfos.h"
#include "data/organizations.h"
#include "data/positions.h"
#include "data/streams.h"
#include "data/utils.h"
#include "platform/messages.h"

#include <QStringList>

namespace {
// First columns of the blocks of the joined row (see joinedStatement); the
// registering user's name lies between the person's block and the stream's.
const int StreamColumn = Person::columns().width() + 1;
// Each block starts where the one before it ends. Person has 14 columns, so the user's name is at
// 14 and the stream's block starts at 15. The constants are initialised in the order they are
// written, so each may use the one above it.
const int WorkColumn = StreamColumn + Stream::columns().width();
const int PositionColumn = WorkColumn + Organization::columns().width();
const int DocumentColumn = PositionColumn + Position::columns().width();
// The programme's block follows the passport's and not the stream's, as in the select list. Moving
// a block there means moving its constant here.
const int ProgramColumn = DocumentColumn + PersonDocument::columns().width();
const int OrganizationInfoColumn = ProgramColumn + Curriculum::columns().width();

// Written as a new person's postal index, which no input sets; an update
// keeps the index stored (one that came with the person, say).
const QString IndexPlaceholder = QStringLiteral("000000");
// Written into the passport row's snils column, which nothing reads.
constexpr int SnilsPlaceholder = 45;

QString joinedStatement()
{
    // The left joins keep a person who has no stream, work, document or unit; the missing block
    // then comes as nulls. xmin, the row's version, stands behind all blocks and so shifts none of
    // their offsets.
    return QStringLiteral(
        "select p.*, u.fio, s.*, o.*, ps.*, pps.*, lp.*, oi.*, p.xmin from ph_person p left join users u on u.id = p.adm "
        "left join ph_person_learn ppl on p.id = ppl.id left join ph_person_work ppw on p.id = ppw.id "
        "left join ph_person_passport pps on p.id = pps.id left join streams s on s.id = ppl.stream "
        "left join learning_progs lp on lp.id = s.prog left join orgs o on o.id = ppw.work "
        "left join positions ps on ps.id = ppw.position left join org_info oi on oi.id = p.org_id ");
}

// A text field as it is stored: an empty one holds no value, as one never
// filled in does.
QVariant storedText(const QString &text)
{
    // A QVariant made from a type alone is null and is bound as SQL NULL, whereas an empty but
    // non-null QString would be stored as an empty text.
    return text.isEmpty() ? QVariant(QVariant::String) : QVariant(text);
}

QVariant optionalInt(const std::optional<int> &value)
{
    // Only an empty optional becomes null; 0 is stored as a value.
    return value ? QVariant(*value) : QVariant(QVariant::Int);
}

QVariantMap idBinding(int id)
{
    return {{QStringLiteral(":id"), id}};
}

QVariantMap orgBinding(const OrganizationInfo &org)
{
    return idBinding(org.getId());
}

// What keeps a person from being deleted: the rows of the tables that refer to
// it and do not go with it, counted in the order of holderNames().
QString holdersStatement()
{
    // Each count is a subquery of its own, so the tables do not multiply each other's rows, as
    // they would in a join. It also keeps the outer query free of aggregates, with which
    // PostgreSQL would refuse "for update".
    return QStringLiteral(
        "select (select count(*) from accommodation a where a.whom = p.id), "
        "(select count(*) from payments pm where pm.whom = p.id), "
        "(select count(*) from receipts r where r.ph = p.id), "
        "(select count(*) from paid_education_receipts per where per.whom = p.id), "
        "(select count(*) from transport_services_receipts tsr where tsr.whom = p.id) "
        "from ph_person p where p.id = :id for update of p");
}

const QStringList &holderNames()
{
    // The name at a place belongs to the count at the same place in holdersStatement. removeById
    // walks this list, so a table added there needs its name added here at the same position.
    static const QStringList names{QStringLiteral("проживания"), QStringLiteral("оплаты проживания"),
                                   QStringLiteral("квитанции на дополнительные услуги"),
                                   QStringLiteral("квитанции на платные образовательные услуги"),
                                   QStringLiteral("квитанции на транспортные услуги")};
    return names;
}
}

// Reads the block that begins at start, so the same code serves a plain ph_person row and the
// first block of the joined one. The registering user and the unit come out with their ids alone;
// withRelations later replaces the unit by the full record.
Person Persons::fromQuery(QSqlQuery &query, int start) const
{
    const TableRow row(query, start, Person::columns());
    // Keeps a null apart from a number, which toInt would turn into 0.
    const auto number = [&row](Person::Column column) { return Utils::qVariantToOptional<int>(row.value(column)); };
    Person person(row.value(Person::Id).toInt());
    person.setSurname(row.value(Person::Surname).toString());
    person.setName(row.value(Person::Name).toString());
    person.setSecondaryName(row.value(Person::SecondaryName).toString());
    person.setBirthDate(row.value(Person::BirthDate).toDate());
    person.setGender(row.value(Person::Gender).toBool());
    person.setIndex(row.value(Person::Index).toInt());
    person.setAddress(row.value(Person::Address).toString());
    person.setComments(row.value(Person::Comments).toString());
    if (const auto admin = number(Person::Admin))
        person.setAdmin(User(*admin));
    person.setBillNumber(row.value(Person::BillNumber).toInt());
    person.setExternalId(number(Person::ExternalId));
    person.setPhone(row.value(Person::Phone).toString());
    if (const auto org = number(Person::Unit))
        person.setOrganizationInfo(OrganizationInfo(*org));
    return person;
}

PersonDocument Persons::docFromQuery(QSqlQuery &query, int start) const
{
    const TableRow row(query, start, PersonDocument::columns());
    PersonDocument document;
    document.setId(row.value(PersonDocument::Id).toInt());
    document.setType(row.value(PersonDocument::Type).toString());
    document.setSeries(row.value(PersonDocument::Series).toString());
    document.setNumber(row.value(PersonDocument::Number).toString());
    document.setDate(row.value(PersonDocument::Date).toDate());
    document.setWho(row.value(PersonDocument::Who).toString());
    return document;
}

Person Persons::withRelations(QSqlQuery &query) const
{
    Person person = fromQuery(query, 0);
    // A null in a block's first column is taken to mean that the left join found no row for it.
    // The same test guards work, position and document below.
    if (query.isNull(StreamColumn)) {
        person.setStream(std::nullopt);
    } else {
        Stream stream = Streams::instance()->fromQuery(query, StreamColumn);
        // The programme is joined through the stream, so it is read only when there is a stream to
        // hold it.
        stream.setProgram(Curriculums::instance()->fromQuery(query, ProgramColumn));
        person.setStream(stream);
    }
    if (!query.isNull(WorkColumn))
        person.setWork(Organizations::instance()->fromQuery(query, WorkColumn));
    if (!query.isNull(PositionColumn))
        person.setPosition(Positions::instance()->fromQuery(query, PositionColumn));
    if (!query.isNull(DocumentColumn))
        person.setDocument(docFromQuery(query, DocumentColumn));
    // fromQuery has already set a unit with only its id if org_id was not null. That tells whether
    // there is a block to read, and the record from the join takes its place.
    if (person.getOrganizationInfo())
        person.setOrganizationInfo(OrganizationInfos::instance()->fromQuery(query, OrganizationInfoColumn));
    return person;
}

// Holds the values that insert and update bind under the same names. The bill number is left to
// the callers, since the insert calls it :bill_num and the update :bnum; the insert also adds the
// index and the update the id.
QVariantMap Persons::personBindings(const Person &person)
{
    return {{QStringLiteral(":surname"), storedText(person.getSurname())},
            {QStringLiteral(":name"), storedText(person.getName())},
            {QStringLiteral(":fname"), storedText(person.getSecondaryName())},
            {QStringLiteral(":date"), person.getBirthDate()},
            {QStringLiteral(":gender"), person.getGender()},
            {QStringLiteral(":address"), storedText(person.getAddress())},
            {QStringLiteral(":comms"), storedText(person.getComments())},
            {QStringLiteral(":adm"), Utils::idOrNull(person.getAdmin())},
            {QStringLiteral(":fid"), optionalInt(person.getExternalId())},
            {QStringLiteral(":phone"), storedText(person.getPhone())},
            {QStringLiteral(":org"), Utils::idOrNull(person.getOrganizationInfo())}};
}

// The row gets the id passed in, not the document's own. A document copied from another person
// therefore lands in the row of the person being written.
QVariantMap Persons::documentBindings(int personId, const PersonDocument &document)
{
    return {{QStringLiteral(":id"), personId},
            {QStringLiteral(":type"), storedText(document.getType())},
            {QStringLiteral(":seria"), storedText(document.getSeries())},
            {QStringLiteral(":num"), storedText(document.getNumber())},
            {QStringLiteral(":date"), document.getDate()},
            {QStringLiteral(":who"), storedText(document.getWho())},
            {QStringLiteral(":snils"), SnilsPlaceholder}};
}

QVariantMap Persons::studyBindings(int personId, const Person &person)
{
    // A person without a stream still gets a row, with a null in it; on an update this clears the
    // stream stored before.
    return {{QStringLiteral(":id"), personId}, {QStringLiteral(":stream"), Utils::idOrNull(person.getStream())}};
}

QVariantMap Persons::workBindings(int personId, const Person &person)
{
    return {{QStringLiteral(":id"), personId},
            {QStringLiteral(":org"), Utils::idOrNull(person.getWork())},
            {QStringLiteral(":pos"), Utils::idOrNull(person.getPosition())}};
}

// The document row (when there is a document), then the study and work rows.
// A new person's rows are inserted; a stored person's are upserted, so that a
// person who has none gets them.
bool Persons::writeSideRows(const Person &person, int personId, SafeSqlQuery &document, SafeSqlQuery &study,
                            SafeSqlQuery &work, bool upsert)
{
    const QString documentInsert =
        QStringLiteral("insert into ph_person_passport values(:id, :type, :seria, :num, :date, :who, :snils)");
    // Without a document the passport table is not touched, so on an update a row stored earlier
    // stays as it is.
    if (const auto personDocument = person.getDocument()) {
        const QString statement =
            upsert ? documentInsert
                         + QStringLiteral(" on conflict(id) do update set type = :type, seria = :seria, num = :num,"
                                          "dat = :date,who = :who, snils = :snils")
                   : documentInsert;
        if (!execute(document, statement, documentBindings(personId, *personDocument)))
            return false;
    }
    const QString studyStatement =
        upsert ? QStringLiteral("insert into ph_person_learn values(:id, :stream) "
                                "on conflict(id) do update set stream = :stream")
               : QStringLiteral("insert into ph_person_learn values(:id, :stream)");
    const QString workStatement =
        upsert ? QStringLiteral("insert into ph_person_work values(:id, :org, :pos) "
                                "on conflict(id) do update set work = :org, position = :pos")
               : QStringLiteral("insert into ph_person_work values(:id, :org, :pos)");
    // The work row is tried only after the study row succeeded. On false the callers return
    // without committing, so none of the person's rows is kept alone.
    return execute(study, studyStatement, studyBindings(personId, person))
           && execute(work, workStatement, workBindings(personId, person));
}

bool Persons::create(Person &person) const
{
    // The key is made here and is unknown to the caller, who therefore cannot repeat the write
    // under it. StoredOtherwise and Failed both come out as false.
    return create(person, WriteKey(), Transaction::KeyKept::Alone) == WriteOutcome::Stored;
}

WriteOutcome Persons::create(Person &person, const WriteKey &key) const
{
    // The caller holds the key and can try again with it: a repeat of a write that did get through
    // is answered with the stored person instead of a second insert.
    return create(person, key, Transaction::KeyKept::ByCaller);
}

bool Persons::update(Person &person) const
{
    return update(person, WriteKey(), Transaction::KeyKept::Alone) == WriteOutcome::Stored;
}

WriteOutcome Persons::update(Person &person, const WriteKey &key) const
{
    return update(person, key, Transaction::KeyKept::ByCaller);
}

// Gathers what a write stores, for the Transaction to keep company with the key. Texts pass
// through storedText as they do for the statements, so an empty text and a missing one make the
// same content. A field added to the bindings belongs here as well.
WriteContent Persons::content(const Person &person)
{
    const std::optional<User> admin = person.getAdmin();
    const std::optional<OrganizationInfo> unit = person.getOrganizationInfo();
    const std::optional<PersonDocument> document = person.getDocument();
    const std::optional<Stream> stream = person.getStream();
    const std::optional<Organization> work = person.getWork();
    const std::optional<Position> position = person.getPosition();
    WriteContent content =
        WriteContent::ofRow(person.getId(), QStringLiteral("ph_person insert"), QStringLiteral("ph_person update"));
    // Where the stored value is an id or a flag, the third argument adds a readable text for it,
    // such as the user's full name.
    content.field(QStringLiteral("Фамилия"), storedText(person.getSurname()))
        .field(QStringLiteral("Имя"), storedText(person.getName()))
        .field(QStringLiteral("Отчество"), storedText(person.getSecondaryName()))
        .field(QStringLiteral("Дата рождения"), person.getBirthDate())
        .field(QStringLiteral("Пол"), person.getGender(),
               person.getGender() ? QStringLiteral("мужской") : QStringLiteral("женский"))
        .field(QStringLiteral("Адрес"), storedText(person.getAddress()))
        .field(QStringLiteral("Заметки"), storedText(person.getComments()))
        .field(QStringLiteral("Телефон"), storedText(person.getPhone()))
        .field(QStringLiteral("Зарегистрировал"), Utils::idOrNull(admin), admin ? admin->getFio() : QString())
        .field(QStringLiteral("Юр. лицо"), Utils::idOrNull(unit), unit ? unit->getName() : QString())
        .field(QStringLiteral("Номер счёта"), person.getBillNumber())
        .hidden(QStringLiteral("external id"), optionalInt(person.getExternalId()))
        .field(QStringLiteral("Документ"), document ? storedText(document->getType()) : QVariant())
        .field(QStringLiteral("Серия"), document ? storedText(document->getSeries()) : QVariant())
        .field(QStringLiteral("Номер документа"), document ? storedText(document->getNumber()) : QVariant())
        .field(QStringLiteral("Дата выдачи"), document ? QVariant(document->getDate()) : QVariant())
        .field(QStringLiteral("Кем выдан"), document ? storedText(document->getWho()) : QVariant())
        .field(QStringLiteral("Поток"), Utils::idOrNull(stream), stream ? stream->getName() : QString())
        .field(QStringLiteral("Организация"), Utils::idOrNull(work), work ? work->getName() : QString())
        .field(QStringLiteral("Должность"), Utils::idOrNull(position), position ? position->getName() : QString());
    return content;
}

// Replaces the caller's person by the stored one, with its relations and version. Without an id,
// after a failed read or when the row is gone, it returns false and leaves the person as it was.
bool Persons::takeStored(Person &person, std::optional<int> id) const
{
    if (!id)
        return false;
    const Lookup lookup = lookUp(*id, true);
    if (!lookup.person)
        return false;
    person = *lookup.person;
    return true;
}

// Inserts the ph_person row, then the side rows under the id the server gave, then settles the key
// with that id and commits. The caller's person is given its id, version and registrar only at the
// end, so a failed write leaves it unchanged.
WriteOutcome Persons::create(Person &person, const WriteKey &key, Transaction::KeyKept kept) const
{
    QVariantMap values = personBindings(person);
    values.insert(QStringLiteral(":bill_num"), person.getBillNumber());
    values.insert(QStringLiteral(":index"), IndexPlaceholder);
    // The statements outlive the transaction: a failed one can be freed only after the rollback.
    SafeSqlQuery insert;
    SafeSqlQuery document;
    SafeSqlQuery study;
    SafeSqlQuery work;
    Transaction transaction(key, content(person), kept);
    // Both answers about the key come before the check for an open transaction, as neither of them
    // needs anything written.
    if (transaction.storedOtherwise())
        return WriteOutcome::StoredOtherwise;
    // The caller's person may not have an id yet, so the row to read is found by the result kept
    // with the key.
    if (transaction.alreadyStored())
        return takeStored(person, transaction.storedResult()) ? WriteOutcome::Stored : WriteOutcome::Failed;
    if (!transaction.isOpen()
        || !execute(insert,
                    QStringLiteral("insert into ph_person values(DEFAULT, :surname, :name, :fname, :date, :gender, "
                                   ":index, :address, :comms, :adm, :bill_num, :fid, :phone, :org) "
                                   "returning id, xmin, adm"),
                    values)
        || !insert.next())
        return WriteOutcome::Failed;
    // The places follow the returning clause: id, xmin, adm.
    const int id = insert.value(0).toInt();
    const quint32 version = insert.value(1).toUInt();
    const QVariant registrar = insert.value(2);
    // The key is settled before the commit, so its result and the person are stored together or
    // not at all.
    if (!writeSideRows(person, id, document, study, work, false) || !transaction.settle(id) || !transaction.commit())
        return WriteOutcome::Failed;
    person.setId(id);
    // The card keeps the person it stored and may write it again; the server names who registered it
    // (whoever stores a registered person, a copy's registrar too).
    person.setRowVersion(version);
    // The User is replaced only if the server named someone else. If 3 was sent and 3 came back,
    // the User with its name stays; if 5 came back, a User holding just the id 5 takes its place.
    if (registrar.isNull())
        person.setAdmin(std::nullopt);
    else if (!person.getAdmin() || person.getAdmin()->getId() != registrar.toInt())
        person.setAdmin(User(registrar.toInt()));
    return WriteOutcome::Stored;
}

// Works like create, with three differences: the id is known beforehand, the statement is tied to
// the version the person was read with, and the side rows are upserted.
WriteOutcome Persons::update(Person &person, const WriteKey &key, Transaction::KeyKept kept) const
{
    QVariantMap values = personBindings(person);
    values.insert(QStringLiteral(":id"), person.getId());
    values.insert(QStringLiteral(":bnum"), person.getBillNumber());
    // Every write of a person's side rows goes with its ph_person row, so that
    // row's version stands for the whole person.
    const QString statement = versionedUpdate(
        QStringLiteral("update ph_person set adm = :adm, name = :name, surname = :surname, "
                       "fname = :fname, dat = :date, gender = :gender, "
                       "address = :address, comments = :comms, foreign_id = :fid, phone = :phone, "
                       "bill_num = :bnum, org_id = :org where id = :id"),
        person, values);
    // Locals are destroyed in reverse order, so standing before the transaction these queries
    // outlive it, as they have to in create.
    SafeSqlQuery row;
    SafeSqlQuery document;
    SafeSqlQuery study;
    SafeSqlQuery work;
    Transaction transaction(key, content(person), kept);
    if (transaction.storedOtherwise())
        return WriteOutcome::StoredOtherwise;
    // An update knows its row, so the person's own id serves for the reading and the key's stored
    // result is not needed.
    if (transaction.alreadyStored())
        return takeStored(person, person.getId()) ? WriteOutcome::Stored : WriteOutcome::Failed;
    std::optional<quint32> version;
    // The order matters: the ph_person row is written and its version accepted by writtenVersion
    // before a side row is touched. The first step that fails skips the rest, including the
    // commit.
    if (!transaction.isOpen() || !execute(row, statement, values) || !writtenVersion(row, person, version)
        || !writeSideRows(person, person.getId(), document, study, work, true) || !transaction.commit())
        return WriteOutcome::Failed;
    // Done after the commit, so that the person does not carry a version that was rolled back.
    keepVersion(person, version);
    return WriteOutcome::Stored;
}

// The person's row is locked first, so that nothing that would hold it is added
// while it is counted.
bool Persons::removeById(int id) const
{
    Transaction transaction;
    SafeSqlQuery held;
    if (!transaction.isOpen() || !execute(held, holdersStatement(), idBinding(id)))
        return false;
    // No row means that there is no such person and so nothing to count; the code then goes on to
    // the delete.
    if (held.next()) {
        QStringList holders;
        for (int i = 0; i < holderNames().size(); ++i) {
            // Zero counts are left out. Counts of 2, 0, 1, 0, 0 name the stays with (2) and the
            // receipts for additional services with (1).
            if (const int rows = held.value(i).toInt())
                holders << QStringLiteral("%1 (%2)").arg(holderNames().at(i)).arg(rows);
        }
        if (!holders.isEmpty()) {
            // Ends the transaction, and with it the row lock, before the message is shown, so that
            // others do not wait while the user reads it.
            transaction.rollback();
            Messages::critical(nullptr, QStringLiteral("Ошибка"),
                               QStringLiteral("Физическое лицо (id = %1) не удалено: за ним числятся %2. Сначала "
                                              "удалите их на его регистрационной карточке.")
                                   .arg(id)
                                   .arg(holders.join(QStringLiteral(", "))));
            return false;
        }
    }
    return execute(QStringLiteral("delete from ph_person where id = :id"), idBinding(id)) && transaction.commit();
}

// Keeps a failed read apart from an id that has no row: failed is set only for the first, and
// person is empty in both cases.
Persons::Lookup Persons::lookUp(int id, bool loadRelations) const
{
    SafeSqlQuery query;
    // xmin must be named in the select, since "*" does not bring PostgreSQL's system columns
    // along.
    const QString statement = loadRelations ? joinedStatement() + QStringLiteral("where p.id = :id")
                                            : QStringLiteral("select *, xmin from ph_person where id = :id");
    Lookup result;
    result.failed = !execute(query, statement, idBinding(id));
    if (!result.failed && query.next()) {
        Person person = loadRelations ? withRelations(query) : fromQuery(query, 0);
        readVersion(query, versionColumn(query), person);
        result.person = person;
    }
    return result;
}

std::optional<Person> Persons::byId(int id, bool loadRelations) const
{
    // A failed read and an unknown id look the same to the caller here; lookUp tells them apart.
    return lookUp(id, loadRelations).person;
}

QList<Person> Persons::all(bool loadRelations) const
{
    // This select has no xmin, so these persons come without the row version that byId gives.
    if (!loadRelations)
        return selectList(QStringLiteral("select * from ph_person"));
    return selectList(joinedStatement(), {}, [this](QSqlQuery &query) { return withRelations(query); });
}

QString Persons::getName() const
{
    return QStringLiteral("Физ. лица");
}

PersonViewEntry Persons::viewEntryFromRow(const ResultRows &rows, int row)
{
    const ColumnTable &columns = PersonViewEntry::columns();
    // Translates an enum value into the column's place in the row, as ResultRows is addressed by
    // place and the enum follows the entry's own order.
    const auto at = [&columns](PersonViewEntry::Column column) { return columns.position(column); };
    // Regions, streams, rooms and registering users repeat over a unit's persons.
    return PersonViewEntry(
        rows.toInt(row, at(PersonViewEntry::Id)), rows.toInt(row, at(PersonViewEntry::Marker)),
        rows.toString(row, at(PersonViewEntry::Fio)), rows.toDate(row, at(PersonViewEntry::BirthDate)),
        rows.toRepeatedString(row, at(PersonViewEntry::Region)), rows.toRepeatedString(row, at(PersonViewEntry::Stream)),
        rows.toDateTime(row, at(PersonViewEntry::DateIn)), rows.toDateTime(row, at(PersonViewEntry::DateOut)),
        rows.toRepeatedString(row, at(PersonViewEntry::Number)), rows.toRepeatedString(row, at(PersonViewEntry::Admin)),
        rows.toOptionalInt(row, at(PersonViewEntry::ExternalId)), rows.toString(row, at(PersonViewEntry::Comments)));
}

PersonInfoEntry Persons::infoEntryFromQuery(QSqlQuery &query, int start) const
{
    const TableRow row(query, start, PersonInfoEntry::columns());
    PersonInfoEntry entry;
    entry.setWhom(row.value(PersonInfoEntry::Whom).toInt());
    entry.setFio(row.value(PersonInfoEntry::Fio).toString());
    entry.setMessage(row.value(PersonInfoEntry::Message).toString());
    return entry;
}

// The list can hold every person of a legal unit: its rows are read while the
// server still sends the rest, without a row object per row.
QList<PersonViewEntry> Persons::fetchView(ListScope scope, const OrganizationInfo &org, QDate date) const
{
    // The taker fills this list by reference during exec, so it has to exist before the call and
    // outlive it.
    QList<PersonViewEntry> entries;
    ResultRows rows;
    // Rows may already have been taken when the statement fails. They are dropped, so the caller
    // gets an empty list and not a part of one.
    if (!rows.exec(listStatement(scope), listValues(scope, org, date), viewEntryTaker(entries)))
        return {};
    return entries;
}

// The function returned keeps a reference to entries and may be called only while that list lives.
ResultRows::RowTaker Persons::viewEntryTaker(QList<PersonViewEntry> &entries)
{
    return [&entries](const ResultRows &row, int place) {
        // A statement run again hands its rows over again from the first.
        if (place == 0)
            entries.clear();
        // The place counts rows over the whole result, but the row handed over is read at index 0,
        // as the rows arrive one at a time.
        entries.append(viewEntryFromRow(row, 0));
    };
}

QVariantMap Persons::listValues(ListScope scope, const OrganizationInfo &org, QDate date)
{
    // Binds the unit for all three scopes and adds only the placeholder that the scope's statement
    // names. For a year the month and day of the date are ignored.
    QVariantMap values = orgBinding(org);
    switch (scope) {
    case ListScope::Unit:
        break;
    case ListScope::Date:
        values.insert(QStringLiteral(":dat"), date);
        break;
    case ListScope::Year:
        values.insert(QStringLiteral(":year"), date.year());
        break;
    }
    return values;
}

QString Persons::listStatement(ListScope scope)
{
    switch (scope) {
    case ListScope::Unit:
        return QStringLiteral("select * from person_view where org_id is null or org_id = :id");
    case ListScope::Date:
        // Lists persons whose stay, stream or receipts span the date, and also those who have none
        // of the three. Receipts count as one span from the earliest start to the latest end: with
        // receipts for 1 to 5 January and 1 to 5 March, a person is listed for 1 February too.
        return QStringLiteral(
            "with receipt_dates as (     select ph, min(dat_start) as mnd, max(dat_end) as mxd from receipts "
            "group by ph ) select p.* from person_view p left join ph_person_learn ppl on ppl.id = p.id "
            "left join streams s on ppl.stream = s.id left join receipt_dates rd on rd.ph = p.id "
            "where (org_id is null or p.org_id = :id) and ((p.dat_in is null and s.start_t is null and "
            "rd.mnd is null) or (p.dat_in is not null and p.dat_in <= :dat and p.dat_out >= :dat) or "
            "(s.start_t is not null and s.start_t <= :dat and s.end_t >= :dat) or (rd.mnd is not null and "
            "rd.mnd <= :dat and rd.mxd >= :dat))");
    case ListScope::Year:
        break;
    }
    // The year's statement stands behind the switch, so each path returns a text. It asks whether
    // a period starts or ends in the year: a stay from 30 December 2023 to 3 January 2024 is
    // listed for both years. Persons without stay, stream and receipts are listed here too.
    return QStringLiteral(
        "with receipt_dates as ( select ph, min(dat_start) as mnd, max(dat_end) as mxd from receipts "
        "group by ph ) select p.* from person_view p left join ph_person_learn ppl on ppl.id = p.id "
        "left join streams s on ppl.stream = s.id left join receipt_dates rd on rd.ph = p.id "
        "where (org_id is null or p.org_id = :id) and ((p.dat_in is null and s.start_t is null and "
        "rd.mnd is null) or (p.dat_in is not null and (extract(year from p.dat_in) = :year or "
        "extract(year from p.dat_out) = :year)) or (s.start_t is not null and (extract(year from "
        "s.start_t) = :year or extract(year from s.end_t) = :year)) or (rd.mnd is not null and "
        "(extract(year from rd.mnd) = :year or extract(year from rd.mxd) = :year)))");
}

QList<PersonViewEntry> Persons::fetchView(const OrganizationInfo &org) const
{
    // The unit's statement has no date placeholder, so listValues never looks at this invalid
    // date.
    return fetchView(ListScope::Unit, org, QDate());
}

QList<PersonViewEntry> Persons::fetchView(QDate date, const OrganizationInfo &org) const
{
    return fetchView(ListScope::Date, org, date);
}

QList<PersonViewEntry> Persons::fetchView(int year, const OrganizationInfo &org) const
{
    // Only the year of this date is used; 1 January merely makes it a valid one.
    return fetchView(ListScope::Year, org, QDate(year, 1, 1));
}

QString Persons::infoStatement()
{
    // Messages that belong to no unit are given to whichever unit asks.
    return QStringLiteral("select * from info_view where org_id is null or org_id = :id");
}

std::optional<QList<PersonInfoEntry>> Persons::getInfo(const OrganizationInfo &org) const
{
    SafeSqlQuery query;
    // Has to be set before the statement runs. The rows are read once from first to last, so Qt
    // need not keep those already passed.
    query.setForwardOnly(true);
    // Nothing stands for a failed read and an empty list for no messages, a difference that
    // fetchView does not make.
    if (!execute(query, infoStatement(), orgBinding(org)))
        return std::nullopt;
    QList<PersonInfoEntry> entries;
    while (query.next())
        entries.append(infoEntryFromQuery(query, 0));
    return entries;
}

bool Persons::assignBillNumber(Person &person) const
{
    // Draws a bill number and puts it into the person in memory; it reaches ph_person only with a
    // later create or update. If the draw gives nothing, the person keeps the number it had and
    // the result is false.
    const std::optional<int> number = NumberDraw::once(NumberDraw::Kind::Bill);
    if (number)
        person.setBillNumber(*number);
    return number.has_value();
}
