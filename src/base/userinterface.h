#pragma once

#include <QString>

// Message box icon kinds the program uses.
enum class MsgIcon
{
    None,        // plain message box
    Information, // notices
    Exclamation, // warnings and most errors
    Error,       // the stop icon
    Question,    // Yes/No questions that are neither warnings nor errors
};

struct SFileChoice
{
    bool bSave = false;
    QString strCaption;
    QString strFolder;      // initial folder
    QString strDefaultName; // without extension
    QString strDefaultExt;  // without dot
    QString strFilter;      // Qt filter text: "Stratovue files (*.idn *.ldn);;..."
};

// The one way the core talks to the person at the screen. The GUI shows dialogs, tests
// answer from a script, the headless mode uses the terminal. Message() never waits for the
// user: the link raises messages while it handles replies, and a box that held the caller
// would stop the bus. Ask() and ChooseFile() return the user's answer; timers keep running
// meanwhile wherever the implementation runs an event loop.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    virtual void Message(const QString& text, MsgIcon icon = MsgIcon::None) = 0;
    // Yes/No question; true for Yes.
    virtual bool Ask(const QString& text, MsgIcon icon = MsgIcon::Exclamation) = 0;
    // The chosen path, or an empty text when the user cancelled.
    virtual QString ChooseFile(const SFileChoice& choice) = 0;
    // Shows the wait window with this text; an empty text hides it.
    virtual void SetWaitText(const QString& text) = 0;
};
