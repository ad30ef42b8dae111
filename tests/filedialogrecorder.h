#pragma once

#include "platform/filedialogs.h"

#include <QList>
#include <QStringList>

// Records every file question asked while it lives and answers each from a
// script of paths; once the script runs out it answers "cancelled".
class FileDialogRecorder
{
public:
    explicit FileDialogRecorder(const QStringList &answers = {});
    ~FileDialogRecorder();

    FileDialogRecorder(const FileDialogRecorder &) = delete;
    FileDialogRecorder &operator=(const FileDialogRecorder &) = delete;

    void setAnswers(const QStringList &answers);
    const QList<FileDialogs::Asked> &asked() const;
    int count() const;

private:
    QList<FileDialogs::Asked> m_asked;
    QStringList m_answers;
};
