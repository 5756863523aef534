/*
 * Records every message, question and wait text in call order. Each question returns the same
 * m_bAnswer, so a case sets the answer before the code asks.
 */
#include "scriptedui.h"

void CScriptedUi::Message(const QString& text, MsgIcon icon)
{
    m_aMessages.append(qMakePair(text, icon));
}

bool CScriptedUi::Ask(const QString& text, MsgIcon icon)
{
    m_aQuestions.append(qMakePair(text, icon));
    return m_bAnswer;
}

void CScriptedUi::SetWaitText(const QString& text)
{
    m_aWaitTexts.append(text);
}

QStringList CScriptedUi::MessagesText() const
{
    QStringList texts;
    for (const auto& message : m_aMessages)
        texts.append(message.first);
    return texts;
}
