#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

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

// Where an answer goes once the user gives it: a function and the object it belongs to. The
// answer is dropped when that object is gone by then (a window closed, an instrument removed
// while its question was on screen), so the function may use the object freely.
template <typename T> class CAnswer
{
public:
    CAnswer() = default;
    CAnswer(const QObject* context, std::function<void(T)> fn)
        : m_pContext(context), m_fn(std::move(fn))
    {
    }

    // False once the object is gone, or when nobody waits for the answer.
    bool IsWanted() const { return m_pContext && m_fn; }
    void operator()(T value) const
    {
        if (IsWanted())
            m_fn(value);
    }

private:
    QPointer<const QObject> m_pContext;
    std::function<void(T)> m_fn;
};

using CYesNoAnswer = CAnswer<bool>;
using CFileAnswer = CAnswer<const QString&>;

// The one way the core talks to the person at the screen. The GUI shows dialogs, tests
// answer from a script, the headless mode uses the terminal. No call waits for the user: the
// link raises messages and questions while it handles replies, and a box that held the caller
// would stop the bus (or run it underneath the caller). A caller therefore makes its state
// complete before it asks, and goes on in the answer, where it looks again (by address, not
// by pointer) for what the answer is about. An implementation may answer at once, inside the
// call, or later from the event loop.
class IUserInterface
{
public:
    virtual ~IUserInterface() = default;

    virtual void Message(const QString& text, MsgIcon icon = MsgIcon::None) = 0;
    // Yes/No question; the answer is true for Yes.
    virtual void Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer) = 0;
    // The chosen path, or an empty text when the user cancelled.
    virtual void ChooseFile(const SFileChoice& choice, CFileAnswer answer) = 0;
    // Shows the wait window with this text; an empty text hides it.
    virtual void SetWaitText(const QString& text) = 0;
};

// A run of Yes/No questions shown one after the other; `answers` gets all the answers, in
// order, once the last is given (at once when there is no question).
struct SQuestion
{
    QString strText;
    MsgIcon icon = MsgIcon::Question;
};
void AskInTurn(IUserInterface& ui, QList<SQuestion> questions, const QObject* context,
               std::function<void(const QList<bool>&)> answers);
