/*
 * Turns the program's two file questions into one Asked value and passes it to ask, which hands it
 * to an installed interceptor or else opens the matching Qt dialog. The interceptor is
 * process-wide state.
 */
#include "platform/filedialogs.h"

#include <QDir>
#include <QFileDialog>

namespace {
FileDialogs::Interceptor &interceptor()
{
    // Built at the first call, so setInterceptor works even during static initialisation.
    static FileDialogs::Interceptor instance;
    return instance;
}
}

QString FileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &proposed,
                                  const QString &filter)
{
    return ask({Kind::Save, caption, proposed, filter}, parent);
}

QString FileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                  const QString &filter)
{
    return ask({Kind::Open, caption, folder, filter}, parent);
}

QString FileDialogs::proposal(const QString &lastFolder, const QString &fileName)
{
    return (lastFolder.isEmpty() ? QDir::homePath() : lastFolder) + QLatin1Char('/') + fileName;
}

void FileDialogs::setInterceptor(Interceptor newInterceptor)
{
    // An empty function brings the real dialogs back.
    interceptor() = std::move(newInterceptor);
}

QString FileDialogs::ask(const Asked &question, QWidget *parent)
{
    // An interceptor replaces the dialog entirely, and the parent is not passed to it.
    if (interceptor())
        return interceptor()(question);
    if (question.kind == Kind::Save)
        return QFileDialog::getSaveFileName(parent, question.caption, question.proposed, question.filter);
    return QFileDialog::getOpenFileName(parent, question.caption, question.proposed, question.filter);
}
