#pragma once

#include "link/programstate.h"

#include <QObject>
#include <QString>

class IUserInterface;

// The state the whole program shares for one run: where its files are, what its settings
// files say, and the instruments known on the current connection. One object per run, made
// before anything else; windows and the link reach the shared state through it.
class CStratovueApp : public QObject, public CProgramState
{
    Q_OBJECT

public:
    explicit CStratovueApp(QObject* parent = nullptr);
    ~CStratovueApp() override;

    // The running program's object (the last one constructed), or nullptr.
    static CStratovueApp* Instance();

    // Start-up steps that belong to the shared state, in order: take the current folder as
    // the program folder, read "Stratovue.ini" (telling the user when it is missing) and
    // "Connection.ini".
    void InitInstance(IUserInterface& ui);

    void ReadProductSettings(IUserInterface& ui);

    QString m_strHandbook;
};
