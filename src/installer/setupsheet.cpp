/*
 * Builds the five wizard pages and ties each to the shared CSetupSheet, which holds the chosen
 * language, the data folder, the prompt object and the installation folder. Each page reads the
 * language from the sheet in initializePage, so its texts follow the choice that page 1 stores on
 * Next. On the folder page, Next starts a copy that runs on: validatePage creates the folder, may
 * ask before reusing it, hands the work to CSetupCopier and returns false. The copier's Finished
 * signal then sets m_bCopied and calls next() again, so validatePage lets the page go. The end
 * page writes the optional desktop shortcut, adds it to the uninstall list and makes the listed
 * files writable. Once the copy may start, Cancel is switched off, and reject ignores Escape and
 * the close box while it is off.
 */
#include "installer/setupsheet.h"

#include "installer/setupartwork.h"
#include "installer/setupcopier.h"
#include "installer/setupprompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QVBoxLayout* PageLayout(QWizardPage* page)
{
    // Zero margins keep the banner flush at the top of the page; each caller adds its own widgets
    // below it.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NewBanner(page), 0, Qt::AlignHCenter);
    return layout;
}

// The folder the user typed: "~" is the home folder, a relative name lies in it.
QString TypedFolder(const QString& typed)
{
    // Examples: " ~/Apps " gives HOME/Apps, and "Apps/Stratovue" gives HOME/Apps/Stratovue.
    // "/opt/x/../y" stays absolute and is cleaned to "/opt/y". A lone "~" gives HOME, since mid(1)
    // is empty. "~user" does not start with "~/", so it is taken as relative and gives HOME/~user.
    QString folder = typed.trimmed();
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    else if (!QDir::isAbsolutePath(folder))
        folder = QDir::homePath() + QLatin1Char('/') + folder;
    return QDir::cleanPath(folder);
}

} // namespace

QWidget* NewBanner(QWidget* parent)
{
    auto* banner = new QLabel(parent);
    banner->setPixmap(SetupBanner(QStringLiteral("Setup")));
    banner->setFixedSize(420, 100);
    return banner;
}

// --- page 1 ---

CSelItaEngPropPage::CSelItaEngPropPage(CSetupSheet& sheet) : m_sheet(sheet)
{
    auto* layout = PageLayout(this);
    // The title carries both languages because no language has been chosen yet on this page.
    auto* group = new QGroupBox(QStringLiteral("Seleziona Lingua \\ Select Language"), this);
    m_pItalian = new QRadioButton(QStringLiteral("Italiano"), group);
    m_pEnglish = new QRadioButton(QStringLiteral("English"), group);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(m_pItalian);
    inner->addWidget(m_pEnglish);
    layout->addSpacing(12);
    layout->addWidget(group);
    layout->addStretch();
    // The buttons speak the language as soon as it is chosen.
    connect(m_pItalian, &QRadioButton::clicked, this,
            [this] { m_sheet.LabelButtons(SetupLanguage::Italian); });
    connect(m_pEnglish, &QRadioButton::clicked, this,
            [this] { m_sheet.LabelButtons(SetupLanguage::English); });
}

void CSelItaEngPropPage::initializePage()
{
    // On the first visit this shows the sheet's default, Italian. Checking one button unchecks the
    // other, because radio buttons with a common parent are auto-exclusive. The buttons are
    // relabelled as well, because the user may come back here from a later page.
    const bool english = m_sheet.Language() == SetupLanguage::English;
    (english ? m_pEnglish : m_pItalian)->setChecked(true);
    m_sheet.LabelButtons(m_sheet.Language());
}

bool CSelItaEngPropPage::validatePage()
{
    // The choice reaches the sheet only here, on Next; clicks in the meantime only relabel the
    // buttons.
    m_sheet.SetLanguage(m_pEnglish->isChecked() ? SetupLanguage::English : SetupLanguage::Italian);
    return true;
}

// --- pages 2 and 3 ---

CTextPropPage::CTextPropPage(CSetupSheet& sheet, const QString& fileName,
                             const QString& missingMessage)
    : m_sheet(sheet), m_strFileName(fileName), m_strMissing(missingMessage)
{
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
}

void CTextPropPage::LoadText()
{
    // Clearing first means a failed open leaves an empty box, not the text from an earlier visit
    // or the other language.
    m_pText->clear();
    QFile file(SourcePath(m_sheet.DataFolder(), m_sheet.Language(), m_strFileName, true));
    if (!file.open(QIODevice::ReadOnly)) {
        // The callback does nothing, so the page stays up with an empty box after the message.
        m_sheet.Prompt().Message(m_strMissing, MsgIcon::Exclamation, [] {});
        return;
    }
    // Whole lines, whatever their line ends; the box wraps long ones at word boundaries.
    QStringList lines;
    // Example: "a\r\nb\r\n" splits into "a", "b" and "". Every '\r' is removed, wherever it stands
    // in the line, and the trailing empty entry is dropped below, so no blank line is added at the
    // end.
    for (QByteArray line : file.readAll().split('\n'))
        lines << QString::fromUtf8(line.replace('\r', QByteArray()));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Shown from its first line, so the reader starts at the top.
    m_pText->setPlainText(lines.join(QLatin1Char('\n')));
}

CWelcomePropPage::CWelcomePropPage(CSetupSheet& sheet)
    : CTextPropPage(sheet, QLatin1String(kWelcomeFile),
                    QStringLiteral("Error:Unable to open Wellcome.txt file"))
{
    auto* layout = PageLayout(this);
    layout->addWidget(m_pText);
}

void CWelcomePropPage::initializePage()
{
    // Sets the window title and the button labels in the chosen language.
    m_sheet.ShowCaption();
    LoadText();
}

CLicensePropPage::CLicensePropPage(CSetupSheet& sheet)
    : CTextPropPage(sheet, QLatin1String(kLicenseFile),
                    QStringLiteral("Error:Unable to open License.txt file"))
{
    auto* layout = PageLayout(this);
    layout->addWidget(m_pText);
    // These buttons get no text here; their labels are set in initializePage, once the language is
    // known.
    m_pAccept = new QRadioButton(this);
    m_pDecline = new QRadioButton(this);
    m_pChoice = new QButtonGroup(this);
    m_pChoice->addButton(m_pAccept);
    m_pChoice->addButton(m_pDecline);
    auto* choice = new QHBoxLayout;
    choice->addWidget(m_pAccept);
    choice->addWidget(m_pDecline);
    choice->addStretch();
    layout->addLayout(choice);
    // Each click re-evaluates isComplete, so Next is on only with Accept, and sets Back to match.
    connect(m_pChoice, &QButtonGroup::buttonClicked, this, [this] {
        Q_EMIT completeChanged();
        UpdateBackButton();
    });
}

void CLicensePropPage::initializePage()
{
    m_sheet.ShowCaption();
    const SSetupTexts& texts = SetupTexts(m_sheet.Language());
    m_pAccept->setText(texts.strAccept);
    m_pDecline->setText(texts.strDecline);
    // Nothing chosen on entry: the user decides each time.
    m_pChoice->setExclusive(false);
    m_pAccept->setChecked(false);
    m_pDecline->setChecked(false);
    m_pChoice->setExclusive(true);
    LoadText();
}

bool CLicensePropPage::isComplete() const
{
    return m_pAccept->isChecked();
}

void CLicensePropPage::UpdateBackButton()
{
    // Accept leads only on, Decline only back.
    if (QAbstractButton* back = wizard()->button(QWizard::BackButton))
        back->setEnabled(!m_pAccept->isChecked());
}

// --- page 4 ---

CSelDirPropPage::CSelDirPropPage(CSetupSheet& sheet)
    : m_sheet(sheet), m_pCopier(new CSetupCopier(sheet.Prompt(), this))
{
    // Once the files are copied there is no way back to this page.
    setCommitPage(true);
    auto* layout = PageLayout(this);
    m_pPrompt = new QLabel(this);
    m_pFolder = new QLineEdit(this);
    m_pBrowse = new QPushButton(this);
    m_pProgress = new QProgressBar(this);
    // The bar counts the steps of the whole installation; the copier's ProgressAdvanced adds to
    // the current value.
    m_pProgress->setRange(0, SetupProgressSteps());
    m_pProgress->setTextVisible(false);
    m_pStatus = new QLabel(this);
    auto* folder = new QHBoxLayout;
    folder->addWidget(m_pFolder, 1);
    folder->addWidget(m_pBrowse);
    layout->addSpacing(12);
    layout->addWidget(m_pPrompt);
    layout->addLayout(folder);
    layout->addStretch();
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pStatus);
    connect(m_pBrowse, &QPushButton::clicked, this, &CSelDirPropPage::Browse);
    // Re-evaluates isComplete on each edit, so Next follows whether the field is blank.
    connect(m_pFolder, &QLineEdit::textChanged, this, &CSelDirPropPage::completeChanged);
    connect(m_pCopier, &CSetupCopier::StatusChanged, m_pStatus, &QLabel::setText);
    connect(m_pCopier, &CSetupCopier::ProgressAdvanced, this,
            [this](int steps) { m_pProgress->setValue(m_pProgress->value() + steps); });
    connect(m_pCopier, &CSetupCopier::Finished, this, &CSelDirPropPage::CopyFinished);
}

void CSelDirPropPage::initializePage()
{
    m_sheet.ShowCaption();
    const SSetupTexts& texts = SetupTexts(m_sheet.Language());
    m_pPrompt->setText(texts.strFolderPrompt);
    m_pBrowse->setText(texts.strBrowse);
    // Every visit starts from the default folder.
    m_pFolder->setText(DefaultInstallFolder());
    // Clears any progress and status text left from an earlier visit.
    m_pProgress->setValue(0);
    m_pStatus->clear();
}

bool CSelDirPropPage::isComplete() const
{
    // Next is off during the copy, and while the folder question waits for an answer.
    return !m_bBusy && !m_pFolder->text().trimmed().isEmpty();
}

bool CSelDirPropPage::validatePage()
{
    // Next starts the copy; the page is left when the copy has ended well.
    if (m_bCopied)
        return true;
    // Ignores a second press while a copy or a question is pending.
    if (m_bBusy)
        return false;
    // The cleaned folder is written back into the field, so the user sees where the files will go.
    const QString folder = TypedFolder(m_pFolder->text());
    m_pFolder->setText(folder);
    SetBusy(true);
    switch (CreateFolder(folder)) {
    case FolderCreation::Created:
        StartCopy(folder);
        break;
    case FolderCreation::Exists: {
        const SSetupTexts& texts = SetupTexts(m_sheet.Language());
        // Ask answers through the callback, after validatePage has already returned false.
        m_sheet.Prompt().Ask(texts.strFolderExists, texts.strYes, texts.strNo,
                             [this, folder](bool yes) {
                                 if (yes) {
                                     StartCopy(folder);
                                 } else {
                                     SetBusy(false);
                                     // SetBusy(false) re-enables Back but not Cancel, so Cancel is
                                     // switched back on here.
                                     wizard()->button(QWizard::CancelButton)->setEnabled(true);
                                 }
                             });
        break;
    }
    case FolderCreation::Failed:
        // The page stays busy; the message's callback ends the setup through EndSetup, which does
        // not go through the overridden reject.
        m_sheet.Prompt().Message(QStringLiteral("error creating Stratovue folder\nSetup failed"),
                                 MsgIcon::Error, [this] { m_sheet.EndSetup(); });
        break;
    }
    return false;
}

void CSelDirPropPage::Browse()
{
    // The dialog is opened without blocking and deletes itself when it closes.
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Save mode with AnyFile lets the user type a name that does not exist yet.
    // DontConfirmOverwrite skips the overwrite question when that name already exists.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Stratovue"));
    // Opens where the folder in the field would go, so the user picks its place and its name.
    dialog->setDirectory(QFileInfo(TypedFolder(m_pFolder->text())).absolutePath());
    dialog->selectFile(QLatin1String(kProgramName));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The chosen folder followed by the name typed there becomes the installation folder.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { m_pFolder->setText(QDir::cleanPath(path)); });
    dialog->open();
}

void CSelDirPropPage::StartCopy(const QString& folder)
{
    // Stored on the sheet so the end page can work out the same places later.
    m_sheet.SetInstallFolder(folder);
    // The wait cursor is restored in CopyFinished, whether the copy succeeds or fails.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pCopier->Start(m_sheet.DataFolder(), m_sheet.Language(), UserPlaces(folder));
}

void CSelDirPropPage::CopyFinished(bool ok)
{
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // A failed copy closes the wizard through EndSetup, even though Cancel is disabled.
        m_sheet.EndSetup();
        return;
    }
    // m_bCopied must be set before next(), or validatePage would start a second copy.
    m_bCopied = true;
    SetBusy(false);
    wizard()->next();
}

void CSelDirPropPage::SetBusy(bool busy)
{
    m_bBusy = busy;
    m_pFolder->setEnabled(!busy);
    m_pBrowse->setEnabled(!busy);
    Q_EMIT completeChanged();
    // No way out once the copy may start: Cancel stays off to the end of the setup.
    wizard()->button(QWizard::BackButton)->setEnabled(!busy);
    // Cancel is only ever disabled here; the No answer to the folder question re-enables it
    // itself.
    if (busy)
        wizard()->button(QWizard::CancelButton)->setEnabled(false);
}

// --- page 5 ---

CEndPropPage::CEndPropPage(CSetupSheet& sheet) : m_sheet(sheet)
{
    auto* layout = PageLayout(this);
    m_pQuestion = new QLabel(this);
    m_pPicture = new QLabel(this);
    m_pShortcut = new QCheckBox(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_pPicture);
    auto* right = new QVBoxLayout;
    right->addWidget(m_pQuestion);
    right->addWidget(m_pShortcut);
    right->addStretch();
    row->addLayout(right, 1);
    layout->addSpacing(12);
    layout->addLayout(row);
    layout->addStretch();
}

void CEndPropPage::initializePage()
{
    m_sheet.ShowCaption();
    const SSetupTexts& texts = SetupTexts(m_sheet.Language());
    m_pQuestion->setText(texts.strShortcutQuestion);
    m_pShortcut->setText(texts.strShortcutCheck);
    // The box is ticked again on every visit.
    m_pShortcut->setChecked(true);
    m_pPicture->setPixmap(ShortcutPicture(m_sheet.Language()));
}

bool CEndPropPage::validatePage()
{
    const SSetupPlaces places = UserPlaces(m_sheet.InstallFolder());
    // The uninstall list sits in the installation folder under the name UnInstall_Stratovue.txt.
    const QString list = places.strInstallFolder + QLatin1Char('/') + QLatin1String(kUninstallList);
    if (m_pShortcut->isChecked()) {
        // validatePage returns true whatever these calls report, so Finish always closes the
        // wizard.
        QDir().mkpath(places.strDesktopFolder);
        AppendUninstallPath(list, places.DesktopShortcut());
        // Desktops start only launchers that are marked executable.
        WriteTextFile(places.DesktopShortcut(), ProgramEntryText(places.strInstallFolder), true);
    }
    // This runs last, so the shortcut just added to the list is included.
    MakeListedFilesWritable(list);
    return true;
}

// --- the sheet ---

CSetupSheet::CSetupSheet(const QString& sourceFolder, ISetupPrompt& prompt, QWidget* parent)
    : QWizard(parent), m_strSourceFolder(sourceFolder), m_prompt(prompt)
{
    setWindowTitle(QLatin1String(kSetupCaption));
    setWizardStyle(QWizard::ClassicStyle);
    // Keeps Cancel shown on the last page, where PageShown disables it.
    setOption(QWizard::NoCancelButtonOnLastPage, false);
    setPage(LanguagePage, new CSelItaEngPropPage(*this));
    setPage(WelcomePage, new CWelcomePropPage(*this));
    setPage(LicensePage, new CLicensePropPage(*this));
    setPage(FolderPage, new CSelDirPropPage(*this));
    setPage(EndPage, new CEndPropPage(*this));
    connect(this, &QWizard::currentIdChanged, this, &CSetupSheet::PageShown);
    // The first labels use the sheet's default language, Italian.
    LabelButtons(m_language);
}

void CSetupSheet::LabelButtons(SetupLanguage language)
{
    const SSetupTexts& texts = SetupTexts(language);
    setButtonText(QWizard::BackButton, texts.strBack);
    setButtonText(QWizard::NextButton, texts.strNext);
    // Page 4 is a commit page and shows the Commit button in place of Next, so that button needs
    // the same label.
    setButtonText(QWizard::CommitButton, texts.strNext);
    setButtonText(QWizard::CancelButton, texts.strCancel);
    setButtonText(QWizard::FinishButton, texts.strFinish);
}

void CSetupSheet::ShowCaption()
{
    setWindowTitle(SetupTexts(m_language).strCaption);
    LabelButtons(m_language);
}

QString CSetupSheet::DataFolder() const
{
    return m_strSourceFolder + QStringLiteral("/data");
}

void CSetupSheet::reject()
{
    // While Cancel is disabled, Escape and the close box do nothing; EndSetup still closes the
    // wizard, because it calls QWizard::reject directly.
    if (button(QWizard::CancelButton)->isEnabled())
        QWizard::reject();
}

void CSetupSheet::PageShown(int id)
{
    // On arrival at the licence page, Back is set from the current choice; with nothing chosen
    // yet, it is enabled.
    if (id == LicensePage)
        static_cast<CLicensePropPage*>(page(id))->UpdateBackButton();
    // The copy has been made: there is nothing left to cancel.
    if (id == EndPage)
        button(QWizard::CancelButton)->setEnabled(false);
}
