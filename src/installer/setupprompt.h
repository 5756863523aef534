#pragma once

#include "base/userinterface.h"

#include <QString>

#include <functional>

// How the setup and the uninstaller talk to the person at the screen and wait. Every call
// returns at once and goes on through its callback: a message box is open()ed, a pause is a
// timer, so no nested event loop runs under the copy. Tests answer at once and skip pauses.
class ISetupPrompt
{
public:
    virtual ~ISetupPrompt() = default;

    virtual void Message(const QString& text, MsgIcon icon, std::function<void()> done) = 0;
    // Yes/No question with the question icon, its buttons labelled `yes` and `no` in the
    // language of the text; true for Yes.
    virtual void Ask(const QString& text, const QString& yes, const QString& no,
                     std::function<void(bool)> answer) = 0;
    virtual void Pause(int ms, std::function<void()> done) = 0;
};
