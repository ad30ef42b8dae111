#pragma once

#include <QtPlugin>

class QAction;

// A list window as the main window gates it: whatever its kind, it applies the
// logged user's rights to itself and to the menu entry that opens it.
class ListWindow
{
public:
    virtual ~ListWindow() = default;

    virtual void applyRights(QAction *menuEntry) = 0;
};

Q_DECLARE_INTERFACE(ListWindow, "org.divivored.ListWindow")
