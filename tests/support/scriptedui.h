#pragma once

#include "base/userinterface.h"

#include <QList>
#include <QStringList>

// Answers the program's questions from a script and keeps everything it was told, so a test
// can check both the texts and the icons the user would have seen.
class CScriptedUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon icon) override;
    // Takes the next scripted answer; once the script is used up, m_bAnswer.
    bool Ask(const QString& text, MsgIcon icon) override;
    // Takes the next scripted file; once the script is used up, m_strChosenFile.
    QString ChooseFile(const SFileChoice& choice) override;
    void SetWaitText(const QString& text) override;

    // The script.
    QList<bool> m_aAnswers;
    bool m_bAnswer = true;
    QStringList m_aFiles;
    QString m_strChosenFile;

    // What the user was shown, in order.
    QStringList m_aMessages;
    QList<MsgIcon> m_aIcons; // one per message
    QStringList m_aQuestions;
    QList<MsgIcon> m_aQuestionIcons; // one per question
    QList<SFileChoice> m_aChoices;
    QStringList m_aWaitTexts;
};
