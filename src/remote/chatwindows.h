#pragma once

#include <QDialog>

class CRemoteServer;
class CSocketClient;
class IUserInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Who the chat window talks to, fixed when it is created.
enum class EChatMode
{
    None,
    Client, // to the server
    Server, // to one client, chosen in the target list
};

// "Chat Windows": one-line messages between the server's user and a client's user. Created on
// first use, then only shown and hidden, so the history lasts until the program ends.
class CChatWindows : public QDialog
{
    Q_OBJECT

public:
    CChatWindows(EChatMode mode, CRemoteServer* server, CSocketClient* client, IUserInterface& ui,
                 QWidget* parent = nullptr);

    void AddHistoryLine(const QString& line);
    QStringList HistoryLines() const;
    void AddTarget(int clientId);
    // Selects the entry holding the client's ID, if the list has one.
    void SelectTarget(int clientId);

    QLineEdit* MessageEdit() const { return m_pEdit; }
    QComboBox* TargetList() const { return m_pTargets; }
    QString LabelText() const;

    // "Send".
    void OnSend();

private:
    EChatMode m_eMode;
    CRemoteServer* m_pServer;
    CSocketClient* m_pClient;
    IUserInterface& m_ui;
    QListWidget* m_pHistory;
    QComboBox* m_pTargets;
    QLineEdit* m_pEdit;
    QLabel* m_pLabel;
};
