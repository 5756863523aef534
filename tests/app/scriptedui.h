/*
 * Test double for IUserInterface: each call appends its text to the matching list in call order,
 * Ask returns m_bAnswer and ChooseFile returns m_strChosenFile. Tests set those two fields before
 * the code runs and read the lists afterwards.
 */
#pragma once

#include "app/userinterface.h"

#include <QStringList>

// Answers the program's questions from a script and remembers what it was told.
class CScriptedUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon) override { m_aMessages << text; }
    bool Ask(const QString& text, MsgIcon) override
    {
        m_aQuestions << text;
        return m_bAnswer;
    }
    QString ChooseFile(const SFileChoice& choice) override
    {
        // Only the filter of the choice is recorded.
        m_aChoices << choice.strFilter;
        return m_strChosenFile;
    }
    void SetWaitText(const QString& text) override { m_aWaitTexts << text; }

    bool m_bAnswer = true;
    QString m_strChosenFile;
    QStringList m_aMessages;
    QStringList m_aQuestions;
    QStringList m_aChoices;
    QStringList m_aWaitTexts;
};
