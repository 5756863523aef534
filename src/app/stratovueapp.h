#pragma once

#include "base/productsettings.h"
#include "link/connconfig.h"
#include "registry/instrstatus.h"

#include <QObject>
#include <QString>

class IUserInterface;

// The state the whole program shares for one run: where its files are, what its settings
// files say, and the instruments known on the current connection. One object per run, made
// before anything else; windows and the link reach the shared state through it.
class CStratovueApp : public QObject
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
    // Reads "Connection.ini"; when it cannot be opened the user is told and the current
    // values stay.
    bool ReadConnectionSettings(IUserInterface& ui);
    bool WriteConnectionSettings() const;

    // Program folder + name.
    QString FilePath(const QString& name) const;
    QString ProgramFolder() const { return m_strProgramFolder; }
    void SetProgramFolder(const QString& folder);

    int m_nServerPort = 0;
    QString m_strHandbook;
    CProductSettings m_settings;
    CConnConfig m_connConfig;
    QString m_strLogFilePath;
    CInstrList m_aInstrStatus;

private:
    QString m_strProgramFolder; // ends with "/"
};
