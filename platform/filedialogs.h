#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every file question of the program goes through here, so that tests can answer
// the save and open questions instead of blocking on a modal dialog.
class FileDialogs
{
public:
    enum class Kind { Save, Open };

    struct Asked
    {
        Kind kind;
        QString caption;
        QString proposed; // the proposed file or the starting folder
        QString filter;
    };

    // Receives every question instead of the screen; returns the chosen path,
    // or an empty text for a cancelled question.
    using Interceptor = std::function<QString(const Asked &)>;

    FileDialogs() = delete;

    // The file to write; empty when the user cancelled.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                const QString &filter);
    // The file to read; empty when the user cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter);

    static void setInterceptor(Interceptor interceptor);

    // The file proposed in the folder last used, or in the user's home before any was.
    static QString proposal(const QString &lastFolder, const QString &fileName);

private:
    static QString ask(const Asked &question, QWidget *parent);
};
