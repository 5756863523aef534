/*
 * Checks CInstrWindows, which keeps at most one CDisplayInstr per address as its children. Create
 * runs an optional setup callback before announcing the model through Created, and refuses an
 * address already in use. Remove and RemoveAll take a model out of the lookup, announce it with
 * AboutToDelete while it still exists, then delete it. Readdress moves the same object to a free
 * address without either signal, and destroying the container deletes its remaining models with
 * the same announcement.
 */
#include "monitor/displayinstr.h"
#include "monitor/instrwindows.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class tst_InstrWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modelIsFoundByAddressUntilRemoved();
    void readdressMovesTheModel_data();
    void readdressMovesTheModel();
    void clearingAndTheOwnersEndDeleteEveryModel();
};

void tst_InstrWindows::modelIsFoundByAddressUntilRemoved()
{
    CInstrWindows windows;
    QSignalSpy created(&windows, &CInstrWindows::Created);
    QString titleWhenCreated;
    connect(&windows, &CInstrWindows::Created, this,
            [&](CDisplayInstr* window) { titleWhenCreated = window->GetTitle(); });

    // The new model gets address 5 and the container as its parent.
    CDisplayInstr* boiler = windows.Create(5, [](CDisplayInstr& w) { w.SetTitle("Boiler"); });
    QVERIFY(boiler);
    QCOMPARE(boiler->m_nAddress, 5);
    QCOMPARE(boiler->parent(), &windows);
    // Whoever hears of a new model finds it prepared.
    QCOMPARE(titleWhenCreated, QStringLiteral("Boiler"));
    QCOMPARE(created.count(), 1);
    QCOMPARE(windows.Find(5), boiler);
    QCOMPARE(windows.Find(6), nullptr);

    // An address has one model: a second one is refused and the first stays.
    QCOMPARE(windows.Create(5), nullptr);
    QCOMPARE(windows.Find(5), boiler);
    QCOMPARE(created.count(), 1);

    CDisplayInstr* roof = windows.Create(12);
    QCOMPARE(windows.Addresses(), QList<int>({5, 12}));

    QPointer<CDisplayInstr> gone(boiler);
    CDisplayInstr* announced = nullptr;
    CDisplayInstr* foundMeanwhile = boiler;
    QObject listener; // goes before the locals it writes to, and before the owner's end
    // The slot records the model and looks it up while the signal is delivered, showing it is
    // already out of the lookup but not yet deleted.
    connect(&windows, &CInstrWindows::AboutToDelete, &listener, [&](CDisplayInstr* window) {
        announced = window;
        foundMeanwhile = windows.Find(window->m_nAddress);
        QVERIFY(!gone.isNull()); // still alive while it is announced
    });
    QSignalSpy deleting(&windows, &CInstrWindows::AboutToDelete);
    // Deletion is immediate: the QPointer is null right after Remove, with no event processing in
    // between.
    windows.Remove(5);
    QCOMPARE(announced, boiler);
    QCOMPARE(foundMeanwhile, nullptr);
    QVERIFY(gone.isNull());
    QCOMPARE(windows.Find(5), nullptr);
    QCOMPARE(windows.Find(12), roof);

    // Removing an address without a model does nothing.
    windows.Remove(5);
    windows.Remove(200);
    QCOMPARE(deleting.count(), 1);
    QCOMPARE(windows.Count(), 1);
}

// Readdress returns true for a free target and for the same address, and false for an occupied
// target or a missing source. A refusal changes nothing.
void tst_InstrWindows::readdressMovesTheModel_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QList<int>>("addresses");

    // Models at 5 and 12.
    QTest::newRow("to a free address") << 5 << 9 << true << QList<int>{9, 12};
    QTest::newRow("onto another instrument's") << 5 << 12 << false << QList<int>{5, 12};
    QTest::newRow("from an address without a model") << 7 << 9 << false << QList<int>{5, 12};
    QTest::newRow("to the same address") << 5 << 5 << true << QList<int>{5, 12};
}

// The spies start after setup so only Readdress is observed. The loop checks that each model's own
// address field matches its new key.
void tst_InstrWindows::readdressMovesTheModel()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moved);
    QFETCH(QList<int>, addresses);

    CInstrWindows windows;
    CDisplayInstr* five = windows.Create(5);
    CDisplayInstr* twelve = windows.Create(12);
    QSignalSpy created(&windows, &CInstrWindows::Created);
    QSignalSpy deleting(&windows, &CInstrWindows::AboutToDelete);

    QCOMPARE(windows.Readdress(from, to), moved);
    QCOMPARE(windows.Addresses(), addresses);
    for (int address : addresses)
        QCOMPARE(windows.Find(address)->m_nAddress, address);
    // The same objects move: the views over them stay.
    QCOMPARE(windows.Find(moved ? to : 5), five);
    QCOMPARE(windows.Find(12), twelve);
    QCOMPARE(created.count() + deleting.count(), 0);
}

// RemoveAll announces in ascending address order regardless of creation order, so 3, 1, 2 gives 1,
// 2, 3, and the container stays usable afterwards.
void tst_InstrWindows::clearingAndTheOwnersEndDeleteEveryModel()
{
    auto windows = std::make_unique<CInstrWindows>();
    QList<QPointer<CDisplayInstr>> models;
    for (int address : {3, 1, 2})
        models.append(windows->Create(address));
    QList<int> announced;
    connect(windows.get(), &CInstrWindows::AboutToDelete, this,
            [&](CDisplayInstr* window) { announced.append(window->m_nAddress); });

    windows->RemoveAll();
    QCOMPARE(announced, QList<int>({1, 2, 3}));
    for (const auto& model : models)
        QVERIFY(model.isNull());
    QCOMPARE(windows->Count(), 0);

    // The owner made new ones for a new connection; they end with it.
    QPointer<CDisplayInstr> left = windows->Create(7);
    announced.clear();
    // Destroying the container announces and deletes the model it still holds.
    windows.reset();
    QVERIFY(left.isNull());
    QCOMPARE(announced, QList<int>({7}));
}

QTEST_GUILESS_MAIN(tst_InstrWindows)
#include "tst_instrwindows.moc"
