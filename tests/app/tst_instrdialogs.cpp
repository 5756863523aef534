/*
 * Drives four instrument dialogs the way a user would and checks what each one hands back to its
 * caller. The wait window is stepped by its own timer only while it is shown. The connecting
 * window reports its skip button through a signal. The add and remove dialogs are given callbacks,
 * and the tests record each call. The add dialog reports refusals through a CScriptedUi, whose
 * m_aMessages collects each message shown.
 */
#include "link/tryconndlg.h"
#include "link/waitgetstatusdlg.h"
#include "registry/addnewinstrdlg.h"
#include "registry/removeinstrdlg.h"
#include "scriptedui.h"

#include <QtTest>
#include <QtWidgets>

class tst_InstrDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitWindowStepsItsBarWhileShown();
    void connectingWindowSkipButtonAsksTheLink();
    void addDialogRefusesAddressesInUse();
    void removeDialogHandsOverTheSelectedRow();
};

void tst_InstrDialogs::waitWindowStepsItsBarWhileShown()
{
    CWaitGetStatusDlg dlg;
    dlg.SetText("Receiving parameters from all instrument.\r\nPlease wait...");
    // The bar's timer runs only between show and close, so a dialog that has been built but not
    // shown does not tick.
    QVERIFY(!dlg.IsTicking());
    dlg.show();
    QVERIFY(dlg.IsTicking());
    QCOMPARE(dlg.GetProgress(), 0);
    // QTRY_COMPARE keeps the event loop turning until the value matches, so these checks wait on
    // the dialog's real timer, which moves the bar 0, 10, 20 in steps of 10.
    QTRY_COMPARE(dlg.GetProgress(), 10);
    QTRY_COMPARE(dlg.GetProgress(), 20);

    // Cancel only closes the window.
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dlg.isVisible());
    QVERIFY(!dlg.IsTicking());
    // Shown again, it starts from the beginning.
    dlg.show();
    QCOMPARE(dlg.GetProgress(), 0);
}

void tst_InstrDialogs::connectingWindowSkipButtonAsksTheLink()
{
    CTryConnDlg dlg;
    QSignalSpy skip(&dlg, &CTryConnDlg::SkipRequested);
    dlg.SetText("Checking instrument on COM1 at address: 005");
    dlg.AppendText("\nINSTRUMENT FOUND");
    QCOMPARE(dlg.GetText(),
             QString("Checking instrument on COM1 at address: 005\nINSTRUMENT FOUND"));
    QCOMPARE(dlg.SkipButton()->text(), QString("PRESS TO SKIP INSTRUMENT CHECKING"));
    dlg.SkipButton()->click();
    QCOMPARE(skip.count(), 1);
}

void tst_InstrDialogs::addDialogRefusesAddressesInUse()
{
    CScriptedUi ui;
    QStringList addresses;
    // Entries "000" to "255" give one entry per address, with each index equal to its address;
    // entry 7 is then marked as taken.
    for (int a = 0; a < 256; ++a)
        addresses << QString::asprintf("%.3d", a);
    addresses[7] = "007 (IN USE)";
    QList<int> added;
    // The callback records each address the dialog adds and returns true, so the add counts as
    // done.
    CAddNewInstrDlg dlg(addresses, ui, [&added](int address) {
        added << address;
        return true;
    });
    QCOMPARE(dlg.AddressCombo()->count(), 256);
    QCOMPARE(dlg.AddressCombo()->currentIndex(), 0);

    dlg.AddressCombo()->setCurrentIndex(7);
    QCOMPARE(ui.m_aMessages,
             QStringList{"WARNING: Address is already in used.Please select another address."});
    // Choosing a taken entry warns once and puts the choice back on entry 0.
    QCOMPARE(dlg.AddressCombo()->currentIndex(), 0);

    // One warning per choice, also when the first entry is in use as well.
    ui.m_aMessages.clear();
    dlg.AddressCombo()->setItemText(0, "000 (IN USE)");
    // Entry 0 is marked taken here too, yet only one warning is expected, so the jump back to
    // entry 0 must not warn a second time.
    dlg.AddressCombo()->setCurrentIndex(7);
    QCOMPARE(ui.m_aMessages.size(), 1);
    QCOMPARE(dlg.AddressCombo()->currentIndex(), 0);
    dlg.AddressCombo()->setItemText(0, "000");

    // Address 0 can be added like any free address.
    dlg.accept();
    QCOMPARE(added, QList<int>{0});
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.SelectedAddress(), 0);
}

void tst_InstrDialogs::removeDialogHandsOverTheSelectedRow()
{
    CInstrList list;
    for (const char* address : {"005", "012"}) {
        CInstrStatus record;
        record.m_strAddress = address;
        record.m_strUserCode = QString("Room %1").arg(address);
        record.m_strSerialNum = "1234";
        list.Add(record);
    }
    QStringList calls;
    bool answer = false;
    CRemoveInstrDlg dlg(
        list, [&](const QString& a, const QString& u, const QString& s, CYesNoAnswer removed) {
            calls << a + "|" + u + "|" + s;
            removed(answer);
        });
    QCOMPARE(dlg.List()->topLevelItemCount(), 2);
    QCOMPARE(dlg.List()->headerItem()->text(1), QString("User Code"));
    // On opening no row looks chosen: nothing is selected and none is marked current.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QVERIFY(!dlg.List()->currentIndex().isValid());
    QVERIFY(dlg.List()->selectedItems().isEmpty());
    QPushButton* removeButton = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "Remove")
            removeButton = b;
    QVERIFY(removeButton);

    // Nothing selected: the link gets empty texts and refuses.
    removeButton->click();
    // With no row chosen all three texts are empty, which gives the record "||".
    QCOMPARE(calls, QStringList{"||"});
    QVERIFY(dlg.result() != QDialog::Accepted);

    // Row 1 is the second record, address "012".
    dlg.List()->setCurrentItem(dlg.List()->topLevelItem(1));
    removeButton->click();
    QCOMPARE(calls.last(), QString("012|Room 012|1234"));
    QVERIFY(dlg.result() != QDialog::Accepted);
    answer = true;
    removeButton->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

QTEST_MAIN(tst_InstrDialogs)
#include "tst_instrdialogs.moc"
