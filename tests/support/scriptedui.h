#pragma once

#include "base/userinterface.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <type_traits>

// Answers the program's questions from a script and keeps everything it was told, so a test
// can check both the texts and the icons the user would have seen. It answers inside the
// call, or, with m_bHold, keeps the questions open until the test answers them.
class CScriptedUi : public IUserInterface
{
public:
    void Message(const QString& text, MsgIcon icon) override;
    // Takes the next scripted answer; once the script is used up, m_bAnswer.
    void Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer) override;
    // Takes the next scripted file; once the script is used up, m_strChosenFile.
    void ChooseFile(const SFileChoice& choice, CFileAnswer answer) override;
    void SetWaitText(const QString& text) override;

    // Held questions and file choices not answered yet.
    int OpenQuestions() const { return int(m_aHeld.size()); }
    // Answers the oldest held one from the script, as it would have been answered at once.
    void AnswerHeld();

    // The script.
    QList<bool> m_aAnswers;
    bool m_bAnswer = true;
    QStringList m_aFiles;
    QString m_strChosenFile;
    bool m_bHold = false;

    // What the user was shown, in order.
    QStringList m_aMessages;
    QList<MsgIcon> m_aIcons; // one per message
    QStringList m_aQuestions;
    QList<MsgIcon> m_aQuestionIcons; // one per question
    QList<SFileChoice> m_aChoices;
    QStringList m_aWaitTexts;

private:
    void Answer(std::function<void()> answer);

    std::deque<std::function<void()>> m_aHeld;
};

// Catches what a call hands back through a CAnswer: `Answer()` is passed to the call, `m_value`
// holds what came back, if anything did.
template <typename T> class CAnswerProbe : public QObject
{
public:
    CAnswer<T> Answer()
    {
        return {this, [this](T value) { m_value = value; }};
    }
    std::optional<std::decay_t<T>> m_value;
};
