/*
 * Implements the recording prompt for tests: each shown text goes into shown with its kind and
 * caption, and each question takes the next queued answer.
 */
#include "platform/Prompt.h"

namespace scada {

void FakePrompt::information(const QString &text, const QString &caption)
{
    shown.append({PromptKind::Information, text, caption});
}

void FakePrompt::warning(const QString &text, const QString &caption)
{
    shown.append({PromptKind::Warning, text, caption});
}

void FakePrompt::error(const QString &text, const QString &caption)
{
    shown.append({PromptKind::Error, text, caption});
}

PromptAnswer FakePrompt::next()
{
    // Each queued answer is used once, in order; with the queue empty every question gets
    // defaultAnswer.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

bool FakePrompt::yesNo(const QString &text, const QString &caption)
{
    shown.append({PromptKind::YesNo, text, caption});
    return next() == PromptAnswer::Yes;
}

PromptAnswer FakePrompt::yesNoCancel(const QString &text, const QString &caption)
{
    shown.append({PromptKind::YesNoCancel, text, caption});
    return next();
}

bool FakePrompt::okCancel(const QString &text, const QString &caption)
{
    shown.append({PromptKind::OkCancel, text, caption});
    const PromptAnswer a = next();
    // Yes also accepts, so a test can queue the same answer for yesNo and okCancel questions.
    return a == PromptAnswer::Ok || a == PromptAnswer::Yes;
}

QStringList FakePrompt::texts() const
{
    QStringList out;
    for (const auto &e : shown)
        out << e.text;
    return out;
}

} // namespace scada
