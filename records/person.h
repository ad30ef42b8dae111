#pragma once

#include "data/columntable.h"
#include "data/organization.h"
#include "data/organizationinfo.h"
#include "data/position.h"
#include "data/stream.h"
#include "data/user.h"
#include "data/versionedrow.h"
#include "records/persondocument.h"

#include <QDate>
#include <QString>

#include <optional>

// A registered person: a learner or a guest of the residence hall. A plain
// value: every sub-record is held by value, so a copy owns its own document,
// stream, workplace, position, legal unit and registering user. A person never
// appears in a table, and its field protocol refuses to be used; code that
// journals persons writes its own text.
class Person : public Object, public VersionedRow
{
public:
    // The columns of ph_person, as the row reader reads them. No list shows
    // them, so they have no headers.
    enum Column { Id, Surname, Name, SecondaryName, BirthDate, Gender, Index, Address, Comments, Admin, BillNumber,
                  ExternalId, Phone, Unit, ColumnCount };
    static const ColumnTable &columns();

    Person();
    explicit Person(int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    // Surname, name and patronymic joined by single blanks, untrimmed.
    QString getFio() const;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getName() const { return name; }
    void setName(const QString &value) { name = value; }
    QString getSurname() const { return surname; }
    void setSurname(const QString &value) { surname = value; }
    QString getSecondaryName() const { return secondaryName; }
    void setSecondaryName(const QString &value) { secondaryName = value; }
    QDate getBirthDate() const { return birthDate; }
    void setBirthDate(const QDate &value) { birthDate = value; }
    bool getGender() const { return gender; }
    void setGender(bool value) { gender = value; }
    int getIndex() const { return index; }
    void setIndex(int value) { index = value; }
    QString getAddress() const { return address; }
    void setAddress(const QString &value) { address = value; }
    QString getComments() const { return comments; }
    void setComments(const QString &value) { comments = value; }
    std::optional<User> getAdmin() const { return admin; }
    void setAdmin(std::optional<User> value) { admin = std::move(value); }
    int getBillNumber() const { return billNumber; }
    void setBillNumber(int value) { billNumber = value; }
    std::optional<int> getExternalId() const { return externalId; }
    void setExternalId(std::optional<int> value) { externalId = value; }
    QString getPhone() const { return phone; }
    void setPhone(const QString &value) { phone = value; }
    std::optional<PersonDocument> getDocument() const { return document; }
    void setDocument(std::optional<PersonDocument> value) { document = std::move(value); }
    std::optional<Stream> getStream() const { return stream; }
    void setStream(std::optional<Stream> value) { stream = std::move(value); }
    std::optional<Organization> getWork() const { return work; }
    void setWork(std::optional<Organization> value) { work = std::move(value); }
    std::optional<Position> getPosition() const { return position; }
    void setPosition(std::optional<Position> value) { position = std::move(value); }
    std::optional<OrganizationInfo> getOrganizationInfo() const { return organizationInfo; }
    void setOrganizationInfo(const std::optional<OrganizationInfo> &value) { organizationInfo = value; }

private:
    int id = -1;
    QString name;
    QString surname;
    QString secondaryName;
    QDate birthDate;
    bool gender = false;
    int index = 0;
    QString address;
    QString comments;
    std::optional<User> admin;
    int billNumber = 0;
    std::optional<int> externalId;
    QString phone;
    std::optional<PersonDocument> document;
    std::optional<Stream> stream;
    std::optional<Organization> work;
    std::optional<Position> position;
    std::optional<OrganizationInfo> organizationInfo;
};
