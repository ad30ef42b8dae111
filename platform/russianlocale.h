#pragma once

#include <QString>

// The program speaks Russian whatever the machine's locale: Qt's own texts
// (buttons, standard dialogs, the boxes' titles) from Qt's Russian translation,
// and dates and numbers in the Russian way ("dd.MM.yyyy", a decimal comma).
class RussianLocale
{
public:
    RussianLocale() = delete;

    // Before the application object is made, which reads the machine's locale:
    // the dates Qt's own dialogs show from it (a file's in the file dialog) are
    // Russian too, where the machine has the Russian locale.
    static void prepare();

    // Once, after the application object is made and before any window.
    static void apply();

    // The operating system's reason for a failed file operation (an errno
    // value), in Russian: the C library's words are English.
    static QString systemError(int code);
};
