#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

class CAlarmListModel;
class CAlarmLog;
class QLabel;
class QPushButton;
class QSystemTrayIcon;
class QTreeView;

// The plant's alarm list: every alarm of every instrument, newest first, with who
// acknowledged it and when. Modeless; "Acknowledge" takes the selected alarms, "Acknowledge
// All" the rest, each in the desktop user's name.
class CAlarmListDlg : public QDialog
{
    Q_OBJECT

public:
    CAlarmListDlg(CAlarmLog& log, QWidget* parent = nullptr);
    ~CAlarmListDlg() override;

    // The name acknowledgements are made in; the desktop user's by default.
    void SetUserName(const QString& name) { m_strUser = name; }
    QTreeView* View() const { return m_pView; }
    void AcknowledgeSelected();
    void AcknowledgeAll();

private:
    void UpdateState();

    CAlarmLog& m_log;
    CAlarmListModel* m_pModel = nullptr;
    QTreeView* m_pView = nullptr;
    QLabel* m_pSummary = nullptr;
    QPushButton* m_pAcknowledge = nullptr;
    QPushButton* m_pAcknowledgeAll = nullptr;
    QString m_strUser;
};

// A desktop notification for each alarm raised, through the system tray where the desktop
// has one; without one nothing is shown. A click on the notification or the tray icon asks
// for the alarm list.
class CAlarmNotifier : public QObject
{
    Q_OBJECT

public:
    CAlarmNotifier(CAlarmLog& log, QObject* parent = nullptr);
    ~CAlarmNotifier() override;

    // The text of the last notification, shown or not.
    QString LastMessage() const { return m_strLast; }

Q_SIGNALS:
    void AlarmListRequested();

private:
    void OnAlarmRaised(int index);

    CAlarmLog& m_log;
    QPointer<QSystemTrayIcon> m_pTray;
    QString m_strLast;
};
