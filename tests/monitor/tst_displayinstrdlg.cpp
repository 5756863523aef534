/*
 * Drives CDisplayInstrDlg, a shown window over a CDisplayInstr, in both directions. Tests change
 * the instrument and read the widgets back, or click the window's buttons and check the
 * instrument. Each test gets a fresh instrument with a fixed clock, address 7, model KT7300.2 and
 * Celsius, plus a window built over it. Modal alert dialogs are handled by a zero-delay timer that
 * runs inside their event loop, and the save question goes through a scripted user interface, so
 * nothing waits on a person.
 */
#include "monitor/displayalertdlg.h"
#include "monitor/displayinstr.h"
#include "monitor/displayinstrdlg.h"
#include "monitor/errdlg.h"
#include "monitor/led.h"
#include "registry/channels.h"
#include "scriptedui.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

// Fills the eight raw fields, blanking those past the list's end, then calls Update so the
// window's boxes can be checked against the new texts.
void Read(CDisplayInstr& instr, const QStringList& fields)
{
    for (int i = 0; i < 8; ++i)
        instr.m_strField[i] = i < fields.size() ? fields.at(i) : QString();
    instr.Update();
}

// Returns the first QPushButton among all descendants whose text matches exactly, or nullptr if
// none does.
QPushButton* FindButton(QWidget* parent, const QString& text)
{
    for (QPushButton* button : parent->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Runs `action` on the modal alert list as soon as it is open.
void WhenAlertListOpens(std::function<void(CDisplayAlertDlg*)> action)
{
    // The zero delay fires from the next event loop to run, which is the modal dialog's own, since
    // the click that opens it does not return until the dialog closes. A failing QVERIFY here only
    // leaves the lambda.
    QTimer::singleShot(0, [action] {
        auto* dlg = qobject_cast<CDisplayAlertDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        action(dlg);
    });
}

} // namespace

class TestDisplayInstrDlg : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CDisplayInstr> m_instr;
    std::unique_ptr<CDisplayInstrDlg> m_dlg;

private Q_SLOTS:
    void init()
    {
        m_instr = std::make_unique<CDisplayInstr>();
        m_instr->SetClock([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)); });
        m_instr->m_nAddress = 7;
        m_instr->m_strModel = QStringLiteral("KT7300.2");
        m_instr->m_nTempUnit = TEMP_UNIT_CELSIUS;
        m_instr->SetTitle(QStringLiteral("Instr. Lab 1 (addr 007)"));
        // The window takes the instrument at construction and is shown so that clicks and
        // visibility checks work.
        m_dlg = std::make_unique<CDisplayInstrDlg>(m_instr.get());
        m_dlg->show();
    }

    void cleanup()
    {
        // The window is destroyed before the instrument it displays.
        m_dlg.reset();
        m_instr.reset();
    }

    // Setup stays disabled until the instrument enables it. Going offline disables it again,
    // retitles the window and blanks the boxes.
    void boxesFollowTheModel()
    {
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Instr. Lab 1 (addr 007)"));
        QVERIFY(!m_dlg->SetupButton()->isEnabled());
        Read(*m_instr, {"23.5", "45.2", "9.8", "6.5", "11.1", "1013.2", "0.45", "88.6"});
        QCOMPARE(m_dlg->ValueBox(CH_TEMPERATURE)->text(), QStringLiteral("23.5  C"));
        QCOMPARE(m_dlg->ValueBox(CH_HUMIDITY)->text(), QStringLiteral("45.2 %"));
        QCOMPARE(m_dlg->ValueBox(CH_DEWPOINT)->text(), QStringLiteral("11.1  C"));
        QCOMPARE(m_dlg->ValueBox(CH_PRESSURE)->text(), QStringLiteral("1013.2 mBar"));
        QCOMPARE(m_dlg->ValueBox(CH_SPEED)->text(), QStringLiteral("0.45 m/s"));
        m_instr->EnableSetup(true);
        QVERIFY(m_dlg->SetupButton()->isEnabled());
        m_instr->SetOffline();
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("OFFLINE - Instr. Lab 1 (addr 007)"));
        QCOMPARE(m_dlg->ValueBox(CH_SPEED)->text(), QStringLiteral("---"));
        QVERIFY(!m_dlg->SetupButton()->isEnabled());
    }

    // Enabling is read from the model when the window is shown, hence the hide and show after
    // changing it. Both the value box and the icon of a missing channel are disabled.
    void modelDecidesWhichBoxesAreEnabled()
    {
        QVERIFY(m_dlg->ValueBox(CH_PRESSURE)->isEnabled());
        QVERIFY(m_dlg->ValueBox(CH_SPEED)->isEnabled());
        m_instr->m_strModel = QStringLiteral("KT7300.3");
        m_dlg->hide();
        m_dlg->show();
        QVERIFY(!m_dlg->ValueBox(CH_PRESSURE)->isEnabled());
        QVERIFY(!m_dlg->IconButton(CH_PRESSURE)->isEnabled());
        QVERIFY(!m_dlg->ValueBox(CH_SPEED)->isEnabled());
        QVERIFY(!m_dlg->IconButton(CH_SPEED)->isEnabled());
        QVERIFY(m_dlg->ValueBox(CH_HUMIDITY)->isEnabled());
    }

    // An icon click cycles the mode at once, but the box keeps its old text until the next
    // reading. Clicking the temperature icon leaves the humidity mode at 1.
    void iconsChangeTheUnitAtTheNextReading()
    {
        const QStringList reading = {"1", "45.2", "9.8", "6.5", "1", "1", "0.45", "88.6"};
        Read(*m_instr, reading);
        QTest::mouseClick(m_dlg->IconButton(CH_HUMIDITY), Qt::LeftButton);
        QTest::mouseClick(m_dlg->IconButton(CH_SPEED), Qt::LeftButton);
        QCOMPARE(m_dlg->ValueBox(CH_HUMIDITY)->text(), QStringLiteral("45.2 %"));
        Read(*m_instr, reading);
        QCOMPARE(m_dlg->ValueBox(CH_HUMIDITY)->text(), QStringLiteral("9.8 g/m3"));
        QCOMPARE(m_dlg->ValueBox(CH_SPEED)->text(), QStringLiteral("88.6 ft/min"));
        QTest::mouseClick(m_dlg->IconButton(CH_TEMPERATURE), Qt::LeftButton);
        QCOMPARE(m_instr->m_nHumMode, 1);
    }

    // Closing is refused and the window is minimised instead, so it stays with its instrument.
    void closeBoxMinimises()
    {
        QVERIFY(!m_dlg->close());
        QVERIFY(m_dlg->isMinimized());
    }

    void setupButtonRequestsTheParameterRead()
    {
        QSignalSpy setup(m_instr.get(), &CDisplayInstr::SetupRequested);
        m_instr->EnableSetup(true);
        QTest::mouseClick(m_dlg->SetupButton(), Qt::LeftButton);
        QCOMPARE(setup.count(), 1);
        QCOMPARE(setup.first().first().toInt(), 7);
    }

    // Starting to store asks nothing; stopping asks one question, answered no from m_aAnswers, and
    // the button returns to its unchecked text. The user interface is detached at the end because
    // `ui` is a local that dies with the test.
    void storeButtonTogglesRecording()
    {
        QTemporaryDir dir;
        CScriptedUi ui;
        ui.m_bAnswer = false;
        m_instr->SetUserInterface(&ui);
        m_instr->SetProgramFolder(dir.path() + QLatin1Char('/'));
        QTest::mouseClick(m_dlg->StoreButton(), Qt::LeftButton);
        QVERIFY(m_dlg->StoreButton()->isChecked());
        QCOMPARE(m_dlg->StoreButton()->text(), QStringLiteral("Storing..."));
        QCOMPARE(m_instr->m_bRecording, true);
        ui.m_aAnswers = {false};
        QTest::mouseClick(m_dlg->StoreButton(), Qt::LeftButton);
        QVERIFY(!m_dlg->StoreButton()->isChecked());
        QCOMPARE(m_dlg->StoreButton()->text(), QStringLiteral("Store on File"));
        QCOMPARE(ui.m_aQuestions.size(), 1);
        m_instr->SetUserInterface(nullptr);
    }

    void instrumentRemovedWhileTheSaveQuestionIsOpen()
    {
        // The link goes on while the question is on screen; if it removes the instrument
        // there, the window goes with it and the late answer is dropped.
        CScriptedUi ui;
        // Holding keeps the question open, so the second click leaves it pending rather than
        // answered.
        ui.m_bHold = true;
        QTemporaryDir dir;
        // Both objects leave their unique pointers, so only the instrument's deletion can remove
        // the window and nothing is deleted twice.
        QPointer<CDisplayInstrDlg> window(m_dlg.release());
        QPointer<CDisplayInstr> instr(m_instr.release());
        instr->SetUserInterface(&ui);
        instr->SetProgramFolder(dir.path() + QLatin1Char('/'));
        QTest::mouseClick(window->StoreButton(), Qt::LeftButton);
        QTest::mouseClick(window->StoreButton(), Qt::LeftButton);
        QCOMPARE(ui.m_aQuestions.size(), 1);
        QCOMPARE(ui.OpenQuestions(), 1);
        // The button is already unchecked while the answer is still outstanding.
        QVERIFY(!window->StoreButton()->isChecked());
        delete instr.data();
        // The window is removed by a deferred deletion, so posted deferred deletions must be
        // delivered before checking it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
        // The late answer finds no instrument, so no choice is recorded and the question is
        // closed.
        ui.AnswerHeld();
        QVERIFY(ui.m_aChoices.isEmpty());
        QCOMPARE(ui.OpenQuestions(), 0);
    }

    // Pressing Reset Alerts and then Escape still logs the reset message, clears the pending flag
    // and lowers the raised check. The shown list includes the new line, and the clipboard text is
    // every line followed by CRLF.
    void alertListResetTakesEffectEvenAfterEscape()
    {
        m_instr->m_wAlertStatus = ALERT_BIT_TEMP_HIGH;
        m_instr->m_nAlertLevel[ALERT_E_TEMP_HIGH] = 250;
        Read(*m_instr, {"26.0", "50", "1", "1", "1", "1000", "1", "1"});
        QCOMPARE(m_instr->m_aMessages.size(), 1);
        QString title;
        QStringList shown;
        QString clipboard;
        // Runs once the dialog opened by the click below is modal; the captured values are read
        // after that click returns.
        WhenAlertListOpens([&](CDisplayAlertDlg* dlg) {
            title = dlg->windowTitle();
            QTest::mouseClick(FindButton(dlg, QStringLiteral("Reset Alerts")), Qt::LeftButton);
            for (int i = 0; i < dlg->List()->count(); ++i)
                shown.append(dlg->List()->item(i)->text());
            clipboard = dlg->GetClipboardText();
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        QTest::mouseClick(m_dlg->AlertsButton(), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Instr. Lab 1 (addr 007)   -Alerts List-"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.first(), m_instr->m_aMessages.first());
        QVERIFY(shown.last().endsWith(QStringLiteral(" Reset all alerts by user")));
        QCOMPARE(clipboard, shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        QCOMPARE(m_instr->m_aMessages.size(), 2);
        QCOMPARE(m_instr->m_aMessages.last(),
                 QStringLiteral("2026/03/01 10:00:00 Reset all alerts by user"));
        QCOMPARE(m_instr->m_bAlertPending, false);
        QCOMPARE(m_instr->m_bRaised[CHECK_TEMP_HIGH], 0);
    }

    // Leaving with OK adds no message and keeps the alert pending.
    void alertListWithoutResetChangesNothing()
    {
        m_instr->m_wAlertStatus = ALERT_BIT_TEMP_HIGH;
        m_instr->m_nAlertLevel[ALERT_E_TEMP_HIGH] = 250;
        Read(*m_instr, {"26.0"});
        WhenAlertListOpens([](CDisplayAlertDlg* dlg) {
            QTest::mouseClick(FindButton(dlg, QStringLiteral("OK")), Qt::LeftButton);
        });
        QTest::mouseClick(m_dlg->AlertsButton(), Qt::LeftButton);
        QCOMPARE(m_instr->m_aMessages.size(), 1);
        QCOMPARE(m_instr->m_bAlertPending, true);
    }

    // Copying puts each line with a trailing CRLF on the system clipboard and leaves the dialog
    // open.
    void clipboardGetsEveryLine()
    {
        CDisplayAlertDlg dlg;
        dlg.m_aLines = {QStringLiteral("one"), QStringLiteral("two")};
        dlg.show();
        QTest::mouseClick(FindButton(&dlg, QStringLiteral("Clipboard")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\r\ntwo\r\n"));
        QVERIFY(dlg.isVisible());
    }

    // An active alert turns the LED on at once, and it must go off by itself within three seconds.
    void ledFollowsTheFlash()
    {
        m_instr->m_wAlertStatus = ALERT_BIT_TEMP_HIGH;
        Read(*m_instr, {"26.0"});
        QVERIFY(m_dlg->Led()->IsOn());
        QTRY_VERIFY_WITH_TIMEOUT(!m_dlg->Led()->IsOn(), 3000);
    }

    // The message window exists only after the first warning, so the wait checks for it before its
    // visibility. Its label shows the whole message, and OK hides it.
    void watchdogShowsTheMessageWindow()
    {
        m_instr->SetWatchdogIntervalForTest(20);
        QTRY_VERIFY_WITH_TIMEOUT(m_dlg->ErrorWindow() && m_dlg->ErrorWindow()->isVisible(), 3000);
        CErrDlg* err = m_dlg->ErrorWindow();
        QCOMPARE(err->windowTitle(), QStringLiteral("Stratovue"));
        QVERIFY(err->GetText().startsWith(QStringLiteral("WARNING: Comunication interrupded.\n")));
        bool labelShowsIt = false;
        for (QLabel* label : err->findChildren<QLabel*>())
            labelShowsIt = labelShowsIt || label->text() == err->GetText();
        QVERIFY(labelShowsIt);
        QTest::mouseClick(FindButton(err, QStringLiteral("OK")), Qt::LeftButton);
        QVERIFY(!err->isVisible());
    }

    // The view starts scrolling after 900 readings, so reading 1200 puts the start at 1200 - 900 =
    // 300. A single step back then gives 290, with the bar tracking the chart position both ways.
    void scrollBarDrivesTheChart()
    {
        const CScrollChart<float>& chart = m_instr->m_chart;
        // Following the data, the bar moves with the view and never moves it.
        for (int n = 1; n <= 1200; ++n) {
            Read(*m_instr, {"20.0", "50.0"});
            QCOMPARE(chart.m_fXStart, float(std::max(0, n - 900)));
        }
        QScrollBar* bar = m_dlg->Chart()->ScrollBar();
        QCOMPARE(bar->value(), chart.GetScrollPos());
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(chart.m_fXStart, 290.f);
        QCOMPARE(bar->value(), chart.GetScrollPos());
        // Dragging the thumb to the far left shows the oldest points and keeps them in view.
        bar->setSliderDown(true);
        bar->setSliderPosition(0);
        bar->setSliderDown(false);
        QCOMPARE(chart.m_fXStart, chart.m_fXMin);
        // A new reading does not pull a view parked at the oldest points back to the newest.
        Read(*m_instr, {"20.0", "50.0"});
        QCOMPARE(chart.m_fXStart, chart.m_fXMin);
        QCOMPARE(bar->value(), 0);
    }

    // Releasing the window from its unique pointer leaves the instrument's deletion as the only
    // way it can go; the deferred deletion is then delivered.
    void windowGoesWithItsInstrument()
    {
        QPointer<CDisplayInstrDlg> window(m_dlg.release());
        m_instr.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(window.isNull());
    }
};

QTEST_MAIN(TestDisplayInstrDlg)
#include "tst_displayinstrdlg.moc"
