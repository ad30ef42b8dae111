#pragma once

class QWidget;

// What a window says when its write was refused because another workstation
// changed or deleted the row after this one read it (VersionedRow): nothing was
// stored, and the user may load the row as it is stored now.
class ChangedElsewhere
{
public:
    ChangedElsewhere() = delete;

    // The box; true when the user wants the stored data loaded.
    static bool askReload(QWidget *parent);
};
