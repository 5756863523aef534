/*
 * Asks a list of Yes/No questions one at a time: each answer is appended and the next question is
 * asked from inside the previous answer.
 */
#include "base/userinterface.h"

namespace {

void AskFrom(IUserInterface& ui, QList<SQuestion> questions, QList<bool> given,
             const QObject* context, std::function<void(const QList<bool>&)> answers)
{
    // Also hit at once for an empty list.
    if (given.size() == questions.size()) {
        answers(given);
        return;
    }
    const SQuestion next = questions.at(given.size());
    // The lambda owns the remaining state; once `context` is gone CAnswer drops the answer and
    // `answers` is never called.
    ui.Ask(next.strText, next.icon,
           {context, [&ui, questions = std::move(questions), given = std::move(given), context,
                      answers = std::move(answers)](bool yes) mutable {
                given.append(yes);
                AskFrom(ui, std::move(questions), std::move(given), context, std::move(answers));
            }});
}

} // namespace

void AskInTurn(IUserInterface& ui, QList<SQuestion> questions, const QObject* context,
               std::function<void(const QList<bool>&)> answers)
{
    AskFrom(ui, std::move(questions), {}, context, std::move(answers));
}
