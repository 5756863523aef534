#pragma once

#include "app/userinterface.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Answers the link's questions from a script and keeps everything it was told.
class CScriptedUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon icon) override;
    bool Ask(const QString& text, MsgIcon icon) override;
    QString ChooseFile(const SFileChoice&) override { return QString(); }
    void SetWaitText(const QString& text) override;

    QStringList MessagesText() const;

    QList<QPair<QString, MsgIcon>> m_aMessages;
    QList<QPair<QString, MsgIcon>> m_aQuestions;
    QStringList m_aWaitTexts;
    bool m_bAnswer = true;
};
