#include "scriptedui.h"

void CScriptedUi::Message(const QString& text, MsgIcon icon)
{
    m_aMessages.append(text);
    m_aIcons.append(icon);
}

bool CScriptedUi::Ask(const QString& text, MsgIcon icon)
{
    m_aQuestions.append(text);
    m_aQuestionIcons.append(icon);
    return m_aAnswers.isEmpty() ? m_bAnswer : m_aAnswers.takeFirst();
}

QString CScriptedUi::ChooseFile(const SFileChoice& choice)
{
    m_aChoices.append(choice);
    return m_aFiles.isEmpty() ? m_strChosenFile : m_aFiles.takeFirst();
}

void CScriptedUi::SetWaitText(const QString& text)
{
    m_aWaitTexts.append(text);
}
