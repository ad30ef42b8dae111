#pragma once

// The program speaks Russian whatever the machine's locale: Qt's own texts
// (buttons, standard dialogs, the boxes' titles) from Qt's Russian translation,
// and dates and numbers in the Russian way ("dd.MM.yyyy", a decimal comma).
class RussianLocale
{
public:
    RussianLocale() = delete;

    // Once, after the application object is made and before any window.
    static void apply();
};
