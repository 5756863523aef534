#pragma once

#include "base/userinterface.h"
#include "installer/setuprules.h"

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

class ISetupPrompt;

// The copy run of the destination page: program files, handbook, pictures, menu entries and
// the uninstall list, in that order, with status line and progress. It runs as a chain of
// steps so that pauses and messages never block the window.
class CSetupCopier : public QObject
{
    Q_OBJECT
public:
    CSetupCopier(ISetupPrompt& prompt, QObject* parent = nullptr);

    // `dataFolder` is the distribution's "data" folder; the installation folder exists.
    void Start(const QString& dataFolder, SetupLanguage language, const SSetupPlaces& places);
    bool IsRunning() const { return m_bRunning; }

Q_SIGNALS:
    void StatusChanged(const QString& text);
    void ProgressAdvanced(int steps);
    // Ends the run: true when the setup goes on to its last page, false when it must end.
    void Finished(bool ok);

private:
    using Step = std::function<void()>;
    void Then(Step step, int pauseMs = 0);
    void Next();
    void Fail(const QString& text, MsgIcon icon, bool bEnds);
    void QueueProgramFiles();
    void QueueHelp();
    void QueueMenu();
    QString Destination(const QString& name) const;
    void List(const QString& path);

    ISetupPrompt& m_prompt;
    QString m_strDataFolder;
    SetupLanguage m_language = SetupLanguage::Italian;
    SSetupPlaces m_places;
    QString m_strList;
    std::deque<std::pair<int, Step>> m_steps;
    bool m_bRunning = false;
    struct SPending
    {
        QString strText;
        MsgIcon icon;
        bool bEnds;
    };
    std::optional<SPending> m_pending; // the failure of the step that just ran
};
