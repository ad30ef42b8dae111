/*
 * Intercepts message boxes while an object of this class lives, storing each one and returning a
 * preset answer in place of a user's click.
 */
#include "messagerecorder.h"

#include <algorithm>

MessageRecorder::MessageRecorder(QMessageBox::StandardButton answer)
    : m_answer(answer)
{
    // The callback reads m_answer at each call, so setAnswer applies to later boxes. It captures
    // this, which is why the destructor must clear the interceptor.
    Messages::setInterceptor([this](const Messages::Shown &box) {
        m_shown.append(box);
        return m_answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    Messages::setInterceptor({});
}

void MessageRecorder::setAnswer(QMessageBox::StandardButton answer)
{
    m_answer = answer;
}

const QList<Messages::Shown> &MessageRecorder::shown() const
{
    return m_shown;
}

int MessageRecorder::count() const
{
    return m_shown.size();
}

int MessageRecorder::count(Messages::Kind kind) const
{
    return static_cast<int>(std::count_if(m_shown.cbegin(), m_shown.cend(),
                                          [kind](const Messages::Shown &box) { return box.kind == kind; }));
}

QString MessageRecorder::lastText() const
{
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}

QString MessageRecorder::lastTitle() const
{
    return m_shown.isEmpty() ? QString() : m_shown.last().title;
}

void MessageRecorder::clear()
{
    m_shown.clear();
}
