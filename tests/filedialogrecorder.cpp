/*
 * Answers file questions from a list: the interceptor stores each question and takes the next
 * path, or a null string when none is left.
 */
#include "filedialogrecorder.h"

FileDialogRecorder::FileDialogRecorder(const QStringList &answers)
    : m_answers(answers)
{
    FileDialogs::setInterceptor([this](const FileDialogs::Asked &question) {
        m_asked.append(question);
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

FileDialogRecorder::~FileDialogRecorder()
{
    // The interceptor captures this, so it must not outlast the object.
    FileDialogs::setInterceptor({});
}

void FileDialogRecorder::setAnswers(const QStringList &answers)
{
    m_answers = answers;
}

const QList<FileDialogs::Asked> &FileDialogRecorder::asked() const
{
    return m_asked;
}

int FileDialogRecorder::count() const
{
    return m_asked.size();
}
