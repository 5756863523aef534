/*
 * Drives the installer wizard the way a user would: it clicks radio buttons and the wizard's Back,
 * Next, Commit and Finish buttons over a temporary distribution. It then checks page order, button
 * texts and states, prompts and installed files. SSetup owns the home, the scripted prompt and the
 * sheet, and every case starts on the language page with Italian button texts. The
 * complete-install case follows the whole path to Finish in both languages, with and without a
 * desktop shortcut. The other cases each test one branch: licence refusal, going back from the
 * folder page, an existing folder and a missing welcome text.
 */
#include "installer/setupsheet.h"
#include "setupfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

// Lets SetupLanguage travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(SetupLanguage)

namespace {

// A sheet over the temporary distribution, driven by clicking its buttons as a user would.
struct SSetup
{
    // Declared before pSheet, so the sheet is destroyed first and never outlives the temporary
    // folder or the prompt it was given.
    CTestHome home;
    CScriptedPrompt prompt;
    std::unique_ptr<CSetupSheet> pSheet;

    SSetup()
    {
        home.MakeDistribution();
        // The sheet is given the distribution root, not its data folder.
        pSheet = std::make_unique<CSetupSheet>(home.DistFolder(), prompt);
        pSheet->show();
    }
    QAbstractButton* Button(QWizard::WizardButton which) const { return pSheet->button(which); }
    QStringList ButtonTexts() const
    {
        return {Button(QWizard::BackButton)->text(), Button(QWizard::NextButton)->text(),
                Button(QWizard::CancelButton)->text()};
    }
    // The static_cast does no check, so the caller must name the class the page really is.
    template <class T> T* Page(CSetupSheet::PageId id) const
    {
        return static_cast<T*>(pSheet->page(id));
    }
    // Matches the visible label exactly and returns nullptr otherwise; callers use the result
    // directly, so labels in the tests must match the sheet's texts.
    QRadioButton* Radio(CSetupSheet::PageId id, const QString& text) const
    {
        for (QRadioButton* radio : pSheet->page(id)->findChildren<QRadioButton*>())
            if (radio->text() == text)
                return radio;
        return nullptr;
    }
    // Next, or the commit page's Next.
    bool ClickNext()
    {
        QAbstractButton* next = Button(QWizard::NextButton);
        if (!next->isVisible())
            next = Button(QWizard::CommitButton);
        if (!next->isEnabled())
            return false;
        next->click();
        return true;
    }
    // From the language page to the folder page, licence accepted.
    bool ReachFolderPage(SetupLanguage language)
    {
        const bool english = language == SetupLanguage::English;
        Radio(CSetupSheet::LanguagePage, english ? "English" : "Italiano")->click();
        // Two clicks: from the language page to the welcome page, then from the welcome page to
        // the licence page.
        if (!ClickNext() || !ClickNext())
            return false;
        Radio(CSetupSheet::LicensePage, english ? "Accept" : "Accetto")->click();
        return ClickNext() && pSheet->currentId() == CSetupSheet::FolderPage;
    }
};

// Reads the file as UTF-8. An unreadable file gives "(missing)", so a comparison names the problem
// instead of matching an empty value.
QString EntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing)");
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

bool Validates(const QString& path)
{
    // QProcess::execute returns -2 when the program cannot start and -1 on a crash, so only a zero
    // exit code passes.
    return QProcess::execute(QStringLiteral("desktop-file-validate"), {path}) == 0;
}

} // namespace

class TestSetupSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completeInstall_data();
    void completeInstall();
    void licenceChoiceLeadsOnOrBack();
    void goingBackResetsTheFolder();
    void existingFolderIsOverwrittenOnlyOnYes_data();
    void existingFolderIsOverwrittenOnlyOnYes();
    void missingWelcomeTextIsReported();
};

void TestSetupSheet::completeInstall_data()
{
    QTest::addColumn<SetupLanguage>("language");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("finish");
    // The Italian texts are also what the sheet shows before any language is chosen.
    const QStringList italian{"Indietro", "Avanti", "Annulla"};
    const QStringList english{"Back", "Next", "Cancel"};
    QTest::newRow("italian, desktop shortcut")
        << SetupLanguage::Italian << true << italian << "Installazione Stratovue"
        << "Fine";
    QTest::newRow("italian, no shortcut")
        << SetupLanguage::Italian << false << italian << "Installazione Stratovue"
        << "Fine";
    QTest::newRow("english, desktop shortcut")
        << SetupLanguage::English << true << english << "Stratovue Setup"
        << "Finish";
    QTest::newRow("english, no shortcut")
        << SetupLanguage::English << false << english << "Stratovue Setup"
        << "Finish";
}

void TestSetupSheet::completeInstall()
{
    QFETCH(SetupLanguage, language);
    QFETCH(bool, desktop);
    QFETCH(QStringList, buttons);
    QFETCH(QString, caption);
    QFETCH(QString, finish);
    SSetup setup;
    CSetupSheet& sheet = *setup.pSheet;
    // The window title starts as "Stratovue Setup" whatever the language; it takes the row's
    // caption only once the welcome page is reached.
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Stratovue Setup"));
    QCOMPARE(setup.ButtonTexts(), QStringList({"Indietro", "Avanti", "Annulla"}));
    QVERIFY(!setup.Button(QWizard::BackButton)->isEnabled());
    // The buttons change language with the choice, before leaving the page.
    setup
        .Radio(CSetupSheet::LanguagePage,
               language == SetupLanguage::English ? "English" : "Italiano")
        ->click();
    QCOMPARE(setup.ButtonTexts(), buttons);

    QVERIFY(setup.ClickNext());
    QCOMPARE(sheet.currentId(), int(CSetupSheet::WelcomePage));
    QCOMPARE(sheet.windowTitle(), caption);
    const QString lang = language == SetupLanguage::English ? "ENG" : "ITA";
    // The welcome text comes from the chosen language folder of the distribution, with its line
    // break kept.
    QCOMPARE(setup.Page<CWelcomePropPage>(CSetupSheet::WelcomePage)->TextBox()->toPlainText(),
             lang + " welcome\nsecond line");
    QVERIFY(setup.ClickNext());
    QCOMPARE(setup.Page<CLicensePropPage>(CSetupSheet::LicensePage)->TextBox()->toPlainText(),
             (language == SetupLanguage::English ? "English" : "Italiano") +
                 QStringLiteral(" License.txt"));
    setup
        .Radio(CSetupSheet::LicensePage, language == SetupLanguage::English ? "Accept" : "Accetto")
        ->click();
    QVERIFY(setup.ClickNext());

    auto* folderPage = setup.Page<CSelDirPropPage>(CSetupSheet::FolderPage);
    QCOMPARE(folderPage->FolderEdit()->text(), setup.home.InstallFolder());
    // Only the Back text is compared on the folder page.
    QCOMPARE(setup.ButtonTexts().mid(0, 1), buttons.mid(0, 1));
    // This click starts the copy. On return the sheet is already on the end page, no prompt has
    // been shown and the progress bar is full, because the scripted prompt skips pauses.
    QVERIFY(setup.ClickNext());
    QCOMPARE(sheet.currentId(), int(CSetupSheet::EndPage));
    QVERIFY(setup.prompt.m_aShown.isEmpty());
    QCOMPARE(folderPage->Progress()->value(), folderPage->Progress()->maximum());

    // The copy cannot be undone from here: no Back, no Cancel.
    QVERIFY(!setup.Button(QWizard::BackButton)->isEnabled());
    QVERIFY(!setup.Button(QWizard::CancelButton)->isEnabled());
    // close() returns false: the sheet refuses to close and stays visible.
    QVERIFY(!sheet.close());
    QVERIFY(sheet.isVisible());
    QCOMPARE(setup.Button(QWizard::FinishButton)->text(), finish);
    auto* endPage = setup.Page<CEndPropPage>(CSetupSheet::EndPage);
    // The shortcut box starts checked. The row's choice then decides whether Finish writes the
    // desktop shortcut.
    QVERIFY(endPage->ShortcutBox()->isChecked());
    QCOMPARE(endPage->ShortcutBox()->text(), SetupTexts(language).strShortcutCheck);
    endPage->ShortcutBox()->setChecked(desktop);
    setup.Button(QWizard::FinishButton)->click();
    QCOMPARE(sheet.result(), int(QDialog::Accepted));

    const SSetupPlaces places = setup.home.Places();
    const QStringList expected = ExpectedUninstallList(places, desktop);
    QCOMPARE(ReadUninstallList(places.strInstallFolder + "/UnInstall_Stratovue.txt"), expected);
    // After Finish every listed file must exist and be writable by its owner.
    for (const QString& path : expected) {
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY2(QFileInfo(path).permissions() & QFile::WriteOwner, qPrintable(path));
    }
    QCOMPARE(QFileInfo::exists(places.DesktopShortcut()), desktop);
    QStringList entries{places.strMenuFolder + "/Stratovue.desktop",
                        places.strMenuFolder + "/UnInstall_Stratovue.desktop"};
    // The desktop shortcut must also be executable.
    if (desktop) {
        entries << places.DesktopShortcut();
        QVERIFY(QFileInfo(places.DesktopShortcut()).isExecutable());
    }
    // Each entry must pass the validator and carry the install folder as its Path.
    for (const QString& entry : entries) {
        QVERIFY2(Validates(entry), qPrintable(entry));
        QCOMPARE(EntryValue(entry, "Path"), places.strInstallFolder);
    }
    QCOMPARE(EntryValue(entries.first(), "Exec"), '"' + places.strInstallFolder + "/Stratovue\"");
    QCOMPARE(EntryValue(entries.at(1), "Exec"),
             '"' + places.strInstallFolder + "/UnInstall_Stratovue\"");
    QVERIFY(Validates(places.strDirectoryFile));
}

void TestSetupSheet::licenceChoiceLeadsOnOrBack()
{
    SSetup setup;
    // Two clicks reach the licence page in Italian with neither choice made.
    QVERIFY(setup.ClickNext());
    QVERIFY(setup.ClickNext());
    QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::LicensePage));
    QAbstractButton* back = setup.Button(QWizard::BackButton);
    QAbstractButton* next = setup.Button(QWizard::NextButton);
    QVERIFY(back->isEnabled());
    // With no choice made, Next is disabled and Back enabled. Accepting swaps them, and refusing
    // swaps them back.
    QVERIFY(!next->isEnabled());
    setup.Radio(CSetupSheet::LicensePage, "Accetto")->click();
    QVERIFY(next->isEnabled());
    QVERIFY(!back->isEnabled());
    setup.Radio(CSetupSheet::LicensePage, "Rifiuto")->click();
    QVERIFY(!next->isEnabled());
    QVERIFY(back->isEnabled());
    back->click();
    QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::WelcomePage));
    // Coming again, nothing is chosen.
    QVERIFY(setup.ClickNext());
    QVERIFY(!next->isEnabled());
    QVERIFY(!setup.Radio(CSetupSheet::LicensePage, "Rifiuto")->isChecked());
}

void TestSetupSheet::goingBackResetsTheFolder()
{
    SSetup setup;
    QVERIFY(setup.ReachFolderPage(SetupLanguage::English));
    auto* folderPage = setup.Page<CSelDirPropPage>(CSetupSheet::FolderPage);
    // A changed folder is discarded on Back: returning shows the default again, and nothing is
    // created for the discarded path.
    folderPage->FolderEdit()->setText(setup.home.Home() + "/Programs/Stratovue");
    setup.Button(QWizard::BackButton)->click();
    QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::LicensePage));
    QVERIFY(setup.ClickNext());
    QCOMPARE(folderPage->FolderEdit()->text(), setup.home.InstallFolder());
    QVERIFY(!QFileInfo::exists(setup.home.Home() + "/Programs"));
}

void TestSetupSheet::existingFolderIsOverwrittenOnlyOnYes_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("No stays on the page") << false;
    QTest::newRow("Yes copies over") << true;
}

void TestSetupSheet::existingFolderIsOverwrittenOnlyOnYes()
{
    QFETCH(bool, yes);
    SSetup setup;
    const QString program = setup.home.InstallFolder() + "/Stratovue";
    // Puts an old program file in the default folder so the sheet finds that folder already there.
    QDir().mkpath(setup.home.InstallFolder());
    QFile old(program);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old program");
    old.close();
    QVERIFY(setup.ReachFolderPage(SetupLanguage::Italian));
    setup.prompt.m_aAnswers = {yes};
    // Commit asks the overwrite question exactly once, in Italian because that language was
    // chosen.
    QVERIFY(setup.ClickNext());
    QCOMPARE(setup.prompt.m_aAsked,
             QStringList{"La cartella scelta esiste gia'.Vuoi sovrascriverla ? [Sì/No]"});
    QFile now(program);
    QVERIFY(now.open(QIODevice::ReadOnly));
    if (yes) {
        QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::EndPage));
        // On Yes the distribution's program file, whose content is its own name, replaces the old
        // one.
        QCOMPARE(now.readAll(), QByteArray("Stratovue"));
    } else {
        QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::FolderPage));
        // On No nothing is copied: the old file is intact and no uninstall list exists. Back,
        // Cancel and Commit stay enabled so the user can choose again.
        QCOMPARE(now.readAll(), QByteArray("old program"));
        QVERIFY(setup.Button(QWizard::CancelButton)->isEnabled());
        QVERIFY(setup.Button(QWizard::BackButton)->isEnabled());
        QVERIFY(setup.Button(QWizard::CommitButton)->isEnabled());
        QVERIFY(!QFileInfo::exists(setup.home.InstallFolder() + "/UnInstall_Stratovue.txt"));
    }
}

void TestSetupSheet::missingWelcomeTextIsReported()
{
    SSetup setup;
    // Only the English welcome text is removed, so the English choice is the one that meets the
    // failure.
    QVERIFY(QFile::remove(setup.home.DataFolder() + "/ENG/Welcome.txt"));
    setup.Radio(CSetupSheet::LanguagePage, "English")->click();
    QVERIFY(setup.ClickNext());
    // Exactly one message is expected, with the sheet's own spelling of the file name, and the
    // text box stays empty.
    QCOMPARE(setup.prompt.m_aShown.size(), 1);
    QCOMPARE(setup.prompt.m_aShown.first().strText,
             QStringLiteral("Error:Unable to open Wellcome.txt file"));
    QVERIFY(
        setup.Page<CWelcomePropPage>(CSetupSheet::WelcomePage)->TextBox()->toPlainText().isEmpty());
    // The page stays usable.
    QVERIFY(setup.ClickNext());
    QCOMPARE(setup.pSheet->currentId(), int(CSetupSheet::LicensePage));
}

QTEST_MAIN(TestSetupSheet)
#include "tst_setupsheet.moc"
