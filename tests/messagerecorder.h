#pragma once

#include "platform/messages.h"

#include <QList>

// Records every message box shown while it lives and answers each one at once.
class MessageRecorder
{
public:
    explicit MessageRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok);
    ~MessageRecorder();

    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void setAnswer(QMessageBox::StandardButton answer);
    const QList<Messages::Shown> &shown() const;
    int count() const;
    int count(Messages::Kind kind) const;
    // The text of the last box, or an empty text when none was shown.
    QString lastText() const;
    QString lastTitle() const;
    void clear();

private:
    QList<Messages::Shown> m_shown;
    QMessageBox::StandardButton m_answer;
};
