/*
 * Stands in for the user in tests. It records every message, question, file request and wait text
 * in order, and answers questions and file requests from queues the test fills beforehand.
 */
#pragma once

#include "app/userinterface.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Answers the core's questions from a script and keeps what it was told.
class CScriptedUserInterface : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon icon) override
    {
        m_aMessages.append(text);
        m_aIcons.append(icon);
    }
    bool Ask(const QString& text, MsgIcon) override
    {
        m_aQuestions.append(text);
        // An empty answer queue answers No, just as an empty file queue returns an empty path.
        return m_aAnswers.isEmpty() ? false : m_aAnswers.takeFirst();
    }
    QString ChooseFile(const SFileChoice& choice) override
    {
        m_aChoices.append(choice);
        return m_aFiles.isEmpty() ? QString() : m_aFiles.takeFirst();
    }
    void SetWaitText(const QString& text) override { m_aWaitTexts.append(text); }

    QList<bool> m_aAnswers;
    QStringList m_aFiles;

    QStringList m_aMessages;
    QList<MsgIcon> m_aIcons;
    QStringList m_aQuestions;
    QList<SFileChoice> m_aChoices;
    QStringList m_aWaitTexts;
};
