#pragma once

#include <QString>
#include <QtPlugin>

class QAction;

// A list window as the main window gates it: whatever its kind, it applies the
// logged user's rights to itself and to the menu entry that opens it, answers
// by the read right of its own node, and is readied each time it is opened.
class ListWindow
{
public:
    virtual ~ListWindow() = default;

    virtual void applyRights(QAction *menuEntry) = 0;
    // The node whose read right the window needs; empty for none of its own.
    virtual QString getPermissionNode() const = 0;
    // Run each time the main window opens the window; nothing by default.
    virtual void handleOpen() {}
};

Q_DECLARE_INTERFACE(ListWindow, "org.divivored.ListWindow")
