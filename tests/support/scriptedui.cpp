/*
 * Records what the program shows and answers questions and file choices from script lists, falling
 * back to m_bAnswer and m_strChosenFile. With m_bHold set, the answering callbacks queue up for
 * AnswerHeld instead of running.
 */
#include "scriptedui.h"

void CScriptedUi::Message(const QString& text, MsgIcon icon)
{
    m_aMessages.append(text);
    m_aIcons.append(icon);
}

void CScriptedUi::Answer(std::function<void()> answer)
{
    if (m_bHold)
        m_aHeld.push_back(std::move(answer));
    else
        answer();
}

void CScriptedUi::Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer)
{
    m_aQuestions.append(text);
    m_aQuestionIcons.append(icon);
    Answer([this, answer = std::move(answer)] {
        // The script entry is taken when the answer runs, not when the question is asked, so a
        // held question uses whatever the script holds at AnswerHeld time.
        answer(m_aAnswers.isEmpty() ? m_bAnswer : m_aAnswers.takeFirst());
    });
}

void CScriptedUi::ChooseFile(const SFileChoice& choice, CFileAnswer answer)
{
    m_aChoices.append(choice);
    Answer([this, answer = std::move(answer)] {
        answer(m_aFiles.isEmpty() ? m_strChosenFile : m_aFiles.takeFirst());
    });
}

void CScriptedUi::AnswerHeld()
{
    if (m_aHeld.empty())
        return;
    const std::function<void()> answer = std::move(m_aHeld.front());
    m_aHeld.pop_front();
    answer();
}

void CScriptedUi::SetWaitText(const QString& text)
{
    m_aWaitTexts.append(text);
}
