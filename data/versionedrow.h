#pragma once

#include <QtGlobal>

#include <optional>

// What an entity that is written back whole keeps of its row: the row's version
// as it was read (the server's xmin, which every write of the row renews). The
// repository writes such an entity only while its row still has that version,
// so a change stored meanwhile by another workstation is never overwritten. An
// entity that was not read with its version (a new one, one a dialog made) has
// none, and its write is not checked.
class VersionedRow
{
public:
    std::optional<quint32> getRowVersion() const { return rowVersion; }
    void setRowVersion(std::optional<quint32> value)
    {
        rowVersion = value;
        changedElsewhere = false;
    }

    // Whether the last write of this entity was refused because its row had been
    // changed or deleted since it was read; nothing of it was stored then.
    bool isChangedElsewhere() const { return changedElsewhere; }
    void setChangedElsewhere() { changedElsewhere = true; }

protected:
    VersionedRow() = default;

private:
    std::optional<quint32> rowVersion;
    bool changedElsewhere = false;
};
