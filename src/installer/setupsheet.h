#pragma once

#include "installer/setuprules.h"

#include <QWizard>
#include <QWizardPage>

class CSetupCopier;
class ISetupPrompt;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CSetupSheet;

// Page 1: the language of every later page.
class CSelItaEngPropPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CSelItaEngPropPage(CSetupSheet& sheet);
    void initializePage() override;
    bool validatePage() override;

private:
    CSetupSheet& m_sheet;
    QRadioButton* m_pItalian;
    QRadioButton* m_pEnglish;
};

// Pages 2 and 3 show a text of the distribution in a read-only box.
class CTextPropPage : public QWizardPage
{
    Q_OBJECT
public:
    QPlainTextEdit* TextBox() const { return m_pText; }

protected:
    CTextPropPage(CSetupSheet& sheet, const QString& fileName, const QString& missingMessage);
    void LoadText();
    CSetupSheet& m_sheet;
    QPlainTextEdit* m_pText;

private:
    QString m_strFileName;
    QString m_strMissing;
};

// Page 2: the welcome text.
class CWelcomePropPage : public CTextPropPage
{
    Q_OBJECT
public:
    explicit CWelcomePropPage(CSetupSheet& sheet);
    void initializePage() override;
};

// Page 3: the licence agreement; Accept leads on, Decline only back.
class CLicensePropPage : public CTextPropPage
{
    Q_OBJECT
public:
    explicit CLicensePropPage(CSetupSheet& sheet);
    void initializePage() override;
    bool isComplete() const override;
    // The wizard's Back button follows the choice once the page is shown.
    void UpdateBackButton();

private:
    QRadioButton* m_pAccept;
    QRadioButton* m_pDecline;
    QButtonGroup* m_pChoice;
};

// Page 4: the installation folder and the copy.
class CSelDirPropPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CSelDirPropPage(CSetupSheet& sheet);
    void initializePage() override;
    bool validatePage() override;
    bool isComplete() const override;
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QLabel* StatusLine() const { return m_pStatus; }
    QProgressBar* Progress() const { return m_pProgress; }

private:
    void Browse();
    void StartCopy(const QString& folder);
    void CopyFinished(bool ok);
    void SetBusy(bool busy);

    CSetupSheet& m_sheet;
    CSetupCopier* m_pCopier;
    QLabel* m_pPrompt;
    QLineEdit* m_pFolder;
    QPushButton* m_pBrowse;
    QProgressBar* m_pProgress;
    QLabel* m_pStatus;
    bool m_bBusy = false;
    bool m_bCopied = false;
};

// Page 5: the desktop shortcut, and Finish.
class CEndPropPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit CEndPropPage(CSetupSheet& sheet);
    void initializePage() override;
    bool validatePage() override;
    QCheckBox* ShortcutBox() const { return m_pShortcut; }

private:
    CSetupSheet& m_sheet;
    QLabel* m_pQuestion;
    QLabel* m_pPicture;
    QCheckBox* m_pShortcut;
};

// StratovueSetup: the five pages in wizard mode.
class CSetupSheet : public QWizard
{
    Q_OBJECT
public:
    enum PageId
    {
        LanguagePage,
        WelcomePage,
        LicensePage,
        FolderPage,
        EndPage
    };

    // `sourceFolder` holds the distribution's "data" folder.
    CSetupSheet(const QString& sourceFolder, ISetupPrompt& prompt, QWidget* parent = nullptr);

    SetupLanguage Language() const { return m_language; }
    void SetLanguage(SetupLanguage language) { m_language = language; }
    // Button labels in `language`, at once.
    void LabelButtons(SetupLanguage language);
    // Caption of pages 2 to 5.
    void ShowCaption();
    QString DataFolder() const;
    ISetupPrompt& Prompt() { return m_prompt; }
    // The installation folder of the last copy.
    QString InstallFolder() const { return m_strInstallFolder; }
    void SetInstallFolder(const QString& folder) { m_strInstallFolder = folder; }
    // Ends the setup after a failure that stops it.
    void EndSetup() { QWizard::reject(); }
    // Escape and the window's close box cancel only while Cancel may: not once the copy
    // has started.
    void reject() override;

private:
    void PageShown(int id);

    QString m_strSourceFolder;
    ISetupPrompt& m_prompt;
    SetupLanguage m_language = SetupLanguage::Italian;
    QString m_strInstallFolder;
};

// Every page starts with the banner.
QWidget* NewBanner(QWidget* parent);
