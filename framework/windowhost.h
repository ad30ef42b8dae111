#pragma once

class QWidget;

// Where windows open and close their tabs. The main window implements it, so that
// windows below it reach the tabbed area without knowing the main window.
class WindowHost
{
public:
    // The program's host; none before the main window exists or after it is gone.
    static WindowHost *instance() { return current; }

    virtual void openTab(QWidget *widget) = 0;
    virtual void closeTab(QWidget *widget) = 0;

protected:
    WindowHost() { current = this; }
    ~WindowHost()
    {
        if (current == this)
            current = nullptr;
    }
    WindowHost(const WindowHost &) = delete;
    WindowHost &operator=(const WindowHost &) = delete;

private:
    static inline WindowHost *current = nullptr;
};
