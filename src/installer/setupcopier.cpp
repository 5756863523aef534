/*
 * Runs the installation copy as a queue of steps, each a callable with an optional pause before
 * it. Start resets the state and queues the uninstall list, the program files, the help pages and
 * pictures, the menu entries and two paced final steps, then calls Next. Next pops one step and
 * runs it, after its pause if it has one, through the prompt. If the step recorded no failure, the
 * chain goes on to the next step. A failure recorded by Fail is shown with the prompt's Message,
 * and the chain resumes or ends once it is acknowledged. Each file the steps copy or write is
 * appended to the uninstall list.
 */
#include "installer/setupcopier.h"

#include "installer/setupprompt.h"

#include <QDir>
#include <QFileInfo>

CSetupCopier::CSetupCopier(ISetupPrompt& prompt, QObject* parent)
    : QObject(parent), m_prompt(prompt)
{
}

void CSetupCopier::Start(const QString& dataFolder, SetupLanguage language,
                         const SSetupPlaces& places)
{
    m_strDataFolder = dataFolder;
    m_language = language;
    m_places = places;
    // Set before any step runs, because List appends to this path.
    m_strList = Destination(QLatin1String(kUninstallList));
    m_steps.clear();
    m_bRunning = true;

    // If the list cannot be created, the message raised does not end the setup, so the copy goes
    // on.
    Then([this] {
        Q_EMIT ProgressAdvanced(1);
        if (!CreateUninstallList(m_strList))
            Fail(QStringLiteral("Error : unable to open UnInstall_Stratovue.txt"),
                 MsgIcon::Exclamation, false);
    });
    QueueProgramFiles();
    QueueHelp();
    QueueMenu();
    // A last look at the full status before the shortcut page.
    Then([this] { Q_EMIT ProgressAdvanced(1); }, 1000);
    Then([] {}, 1000);
    Next();
}

void CSetupCopier::Then(Step step, int pauseMs)
{
    // Steps run in the order they were queued; a pause of 0 runs the step with no timer.
    m_steps.emplace_back(pauseMs, std::move(step));
}

void CSetupCopier::Next()
{
    // An empty queue is the only path to Finished(true).
    if (m_steps.empty()) {
        m_bRunning = false;
        Q_EMIT Finished(true);
        return;
    }
    // The step is taken off the queue before it runs, so the front is always the next step still
    // to run.
    auto [pauseMs, step] = std::move(m_steps.front());
    m_steps.pop_front();
    auto run = [this, step = std::move(step)] {
        step();
        // m_pending is checked right after the step. A step reports a failure only by calling Fail
        // during its own run.
        if (!m_pending) {
            Next();
            return;
        }
        // The chain waits for the message to be acknowledged, as it would under a modal box.
        const SPending pending = *m_pending;
        m_pending.reset();
        m_prompt.Message(pending.strText, pending.icon, [this, bEnds = pending.bEnds] {
            if (!bEnds) {
                Next();
                return;
            }
            // An ending failure drops the remaining steps and reports false.
            m_steps.clear();
            m_bRunning = false;
            Q_EMIT Finished(false);
        });
    };
    // Without a pause, run executes within this call, so consecutive unpaused steps run one after
    // another inside a single Next.
    if (pauseMs > 0)
        m_prompt.Pause(pauseMs, std::move(run));
    else
        run();
}

void CSetupCopier::Fail(const QString& text, MsgIcon icon, bool bEnds)
{
    // Only the last Fail of a step is kept; an earlier one in the same step is overwritten.
    m_pending = SPending{text, icon, bEnds};
}

QString CSetupCopier::Destination(const QString& name) const
{
    // Joins with '/', for example "/home/u/App" and "port.ini" give "/home/u/App/port.ini".
    return m_places.strInstallFolder + QLatin1Char('/') + name;
}

void CSetupCopier::List(const QString& path)
{
    // A list that could not be created stays missing: the failure was reported once.
    AppendUninstallPath(m_strList, path);
}

void CSetupCopier::QueueProgramFiles()
{
    const QString copying = SetupTexts(m_language).strCopying;
    for (const SCopyItem& item : ProgramCopyPlan()) {
        Then(
            [this, item, copying] {
                // An item with an empty status leaves the previous status line showing.
                if (!item.strStatus.isEmpty())
                    Q_EMIT StatusChanged(copying + item.strStatus);
                const QString target = Destination(item.strName);
                const bool ok = ReplaceFile(
                    SourcePath(m_strDataFolder, m_language, item.strName, item.bLanguage), target);
                List(target);
                if (item.nProgressAfter > 0)
                    Q_EMIT ProgressAdvanced(item.nProgressAfter);
                // Ignored items never raise a message. EndSetup ends the run after the message is
                // acknowledged, and GoOn continues. bStopIcon chooses the error icon over the
                // exclamation icon.
                if (!ok && item.failure != CopyFailure::Ignored)
                    Fail(item.strFailure, item.bStopIcon ? MsgIcon::Error : MsgIcon::Exclamation,
                         item.failure == CopyFailure::EndSetup);
            },
            item.nPauseBeforeMs);
    }
}

void CSetupCopier::QueueHelp()
{
    Then(
        [this] {
            Q_EMIT StatusChanged(SetupTexts(m_language).strCopying +
                                 QStringLiteral(" Help Stratovue.htm"));
            if (CreateFolder(Destination(QLatin1String(kHelpFolder))) == FolderCreation::Failed)
                Fail(QStringLiteral("Error creating Stratovue_Help folder."), MsgIcon::Error,
                     false);
        },
        200);
    const QStringList pages = HelpPages();
    for (const QString& page : pages) {
        // HelpPages lists the style sheet first; its failure uses message 6, and every other page
        // uses the generic text.
        const bool bStyleSheet = page == pages.first();
        Then([this, page, bStyleSheet] {
            const QString target = Destination(page);
            const bool ok =
                ReplaceFile(SourcePath(m_strDataFolder, m_language, page, true), target);
            List(target);
            if (!ok && bStyleSheet)
                Fail(SetupMessage(6), MsgIcon::Error, false);
            else if (!ok)
                Fail(QStringLiteral("ERRPR: unable to copy Stratovue help"), MsgIcon::Exclamation,
                     false);
        });
    }
    Then([this] {
        // An existing folder counts as success; only Failed raises the message.
        if (CreateFolder(Destination(QLatin1String(kHelpImagesFolder))) == FolderCreation::Failed)
            Fail(QStringLiteral("Error creating Stratovue_Help Images folder\nSetup failed"),
                 MsgIcon::Error, false);
    });
    // A single step copies every picture with no pauses and ignores ReplaceFile's result.
    Then([this] {
        // Pictures are optional: a missing one leaves a gap in a page, nothing more.
        for (const QString& image : HelpImages()) {
            const QString target = Destination(image);
            ReplaceFile(SourcePath(m_strDataFolder, m_language, image, true), target);
            List(target);
        }
    });
}

void CSetupCopier::QueueMenu()
{
    Then([this] {
        // The "Ventrix" submenu: its folder of entries, its name and its place in the menu.
        QDir().mkpath(m_places.strMenuFolder);
        QDir().mkpath(QFileInfo(m_places.strDirectoryFile).absolutePath());
        QDir().mkpath(QFileInfo(m_places.strMenuFile).absolutePath());
        WriteTextFile(m_places.strDirectoryFile, DirectoryEntryText());
        List(m_places.strDirectoryFile);
        WriteTextFile(m_places.strMenuFile, MenuFileText());
        List(m_places.strMenuFile);
        const QString program =
            m_places.strMenuFolder + QLatin1Char('/') + QLatin1String(kProgramEntry);
        WriteTextFile(program, ProgramEntryText(m_places.strInstallFolder));
        List(program);
        const QString uninstaller =
            m_places.strMenuFolder + QLatin1Char('/') + QLatin1String(kUninstallerEntry);
        WriteTextFile(uninstaller, UninstallerEntryText(m_places.strInstallFolder));
        List(uninstaller);
    });
}
