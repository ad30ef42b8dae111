#pragma once

#include "platform/progress.h"

#include <QList>

#include <functional>

// Records every step of a progress shown while it lives, instead of the
// screen, and cancels at the step the test chooses.
class ProgressRecorder
{
public:
    // Answers a step: false cancels the work there.
    using Answer = std::function<bool(const Progress::Step &step)>;

    explicit ProgressRecorder(Answer answer = {})
        : m_answer(std::move(answer))
    {
        Progress::setInterceptor([this](const Progress::Step &step) {
            m_steps.append(step);
            return !m_answer || m_answer(step);
        });
    }
    ~ProgressRecorder() { Progress::setInterceptor({}); }

    ProgressRecorder(const ProgressRecorder &) = delete;
    ProgressRecorder &operator=(const ProgressRecorder &) = delete;

    const QList<Progress::Step> &steps() const { return m_steps; }
    void clear() { m_steps.clear(); }

private:
    Answer m_answer;
    QList<Progress::Step> m_steps;
};
