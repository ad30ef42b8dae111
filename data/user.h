#pragma once

#include "data/columntable.h"
#include "data/object.h"

#include <optional>

// A program user. The password is only ever the text typed to be stored: the
// server keeps a hash of it and a user read back knows only whether one is set.
class User : public Object
{
public:
    enum Column { Id, Fio, Password, Position, Rv, Rv0, Tu, ColumnCount };
    static const ColumnTable &columns();

    User();
    explicit User(int id);
    User(const QString &fio, const QString &password, const QString &position, std::optional<int> rv,
         std::optional<int> rv0, std::optional<int> tu, int id);

    int getFieldCount() const override;
    QVariant getField(int index, int role) const override;
    QString getFieldName(int index) const override;

    int getId() const { return id; }
    void setId(int value) { id = value; }
    QString getFio() const { return fio; }
    void setFio(const QString &value) { fio = value; }
    QString getPassword() const { return password; }
    void setPassword(const QString &value) { password = value; }
    QString getPosition() const { return position; }
    void setPosition(const QString &value) { position = value; }
    std::optional<int> getRv() const { return rv; }
    void setRv(std::optional<int> value) { rv = value; }
    std::optional<int> getRv0() const { return rv0; }
    void setRv0(std::optional<int> value) { rv0 = value; }
    std::optional<int> getTu() const { return tu; }
    void setTu(std::optional<int> value) { tu = value; }

    // Whether the stored row holds a password (set by the row reader).
    bool hasStoredPassword() const { return storedPassword; }
    void setStoredPassword(bool value) { storedPassword = value; }
    // A typed password or a stored one.
    bool hasPassword() const { return storedPassword || !password.isEmpty(); }

private:
    std::optional<int> rv;
    std::optional<int> rv0;
    std::optional<int> tu;
    int id = -1;
    QString fio;
    QString password;
    QString position;
    bool storedPassword = false;
};
