/*
 * Checks CWindowLayout, which keeps one window rectangle per instrument address and saves them as
 * text lines in an ini file, and PullOntoScreens, which moves a rectangle back onto the available
 * screen areas. A saved layout is compared byte for byte and read back by a second object.
 * Malformed lines must be skipped without losing the good lines around them. The screen cases use
 * two fixed screens of different size and height.
 */
#include "monitor/windowlayout.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_WindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedLayoutReadsBackAfterARestart();
    void unreadableLinesAreSkipped_data();
    void unreadableLinesAreSkipped();
    void pullOntoScreens_data();
    void pullOntoScreens();
};

void tst_WindowLayout::savedLayoutReadsBackAfterARestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(WINDOW_LAYOUT_INI));
    {
        CWindowLayout layout(path);
        QVERIFY(layout.Load()); // none yet: empty
        QVERIFY(layout.IsEmpty());
        // Negative coordinates are kept, as for a screen left of the first.
        layout.Store(12, QRect(-1500, -20, 420, 300)); // a screen left of the first one
        layout.Store(5, QRect(100, 80, 380, 260));
        layout.Store(5, QRect(110, 90, 390, 270)); // moved again: the last place counts
        // Address 300 is refused, like 256 in the table below, so no line is written for it.
        layout.Store(300, QRect(0, 0, 10, 10));    // no such address
        QVERIFY(layout.Save());
    }
    // Lines come out ordered by address, whatever the order of Store. Each address is padded to
    // three digits and each line ends in CRLF.
    QCOMPARE(ReadFile(path), QByteArray("ADDR=005;X=110;Y=90;W=390;H=270\r\n"
                                        "ADDR=012;X=-1500;Y=-20;W=420;H=300\r\n"));
    CWindowLayout again(path);
    QVERIFY(again.Load());
    QCOMPARE(again.Lookup(5), std::optional<QRect>(QRect(110, 90, 390, 270)));
    QCOMPARE(again.Lookup(12), std::optional<QRect>(QRect(-1500, -20, 420, 300)));
    QCOMPARE(again.Lookup(6), std::nullopt);
}

void tst_WindowLayout::unreadableLinesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("decimal comma") << QByteArray("ADDR=005;X=1,5;Y=90;W=390;H=270");
    QTest::newRow("field missing") << QByteArray("ADDR=005;X=10;Y=90;W=390");
    QTest::newRow("zero width") << QByteArray("ADDR=005;X=10;Y=90;W=0;H=270");
    QTest::newRow("address out of range") << QByteArray("ADDR=256;X=10;Y=90;W=390;H=270");
    QTest::newRow("absurd size") << QByteArray("ADDR=005;X=10;Y=90;W=99999999;H=270");
    QTest::newRow("number too long for int") << QByteArray("ADDR=005;X=99999999999;Y=9;W=3;H=2");
    QTest::newRow("binary") << QByteArray("\x00\xff;;==", 6);
}

void tst_WindowLayout::unreadableLinesAreSkipped()
{
    QFETCH(QByteArray, line);
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(WINDOW_LAYOUT_INI));
    // The good lines around a bad one still count.
    WriteFile(path, "ADDR=001;X=1;Y=2;W=30;H=40\r\n" + line + "\r\nADDR=002;X=5;Y=6;W=70;H=80\n");
    CWindowLayout layout(path);
    QVERIFY(layout.Load());
    QCOMPARE(layout.Lookup(1), std::optional<QRect>(QRect(1, 2, 30, 40)));
    QCOMPARE(layout.Lookup(2), std::optional<QRect>(QRect(5, 6, 70, 80)));
    QCOMPARE(layout.Lookup(5), std::nullopt);
}

void tst_WindowLayout::pullOntoScreens_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side, the right one lower and smaller (a laptop beside a monitor).
    // The available areas leave a 30-pixel panel at the top of the left one.
    QTest::newRow("inside") << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    QTest::newRow("on the second screen")
        << QRect(2000, 400, 400, 300) << QRect(2000, 400, 400, 300);
    QTest::newRow("mostly past the right edge, a corner showing")
        << QRect(3200, 500, 400, 300) << QRect(3200, 500, 400, 300);
    // 2960 is the right screen's right edge, 3360, minus the width 400.
    QTest::newRow("far right") << QRect(9000, 500, 400, 300) << QRect(2960, 500, 400, 300);
    QTest::newRow("title bar above the top")
        << QRect(100, -200, 400, 300) << QRect(100, 30, 400, 300);
    QTest::newRow("under the panel") << QRect(100, 10, 400, 300) << QRect(100, 30, 400, 300);
    // 780 is the left screen's bottom, 1080, minus the height 300.
    QTest::newRow("below every screen") << QRect(500, 5000, 400, 300) << QRect(500, 780, 400, 300);
    QTest::newRow("left of every screen") << QRect(-3000, 200, 400, 300) << QRect(0, 200, 400, 300);
    QTest::newRow("in the corner no screen covers, nearer the first")
        << QRect(1950, 100, 120, 80) << QRect(1800, 100, 120, 80);
    // Too large for the right screen, the window is shrunk to that screen's 1440 by 900 and placed
    // at its corner.
    QTest::newRow("larger than the screen it lands on")
        << QRect(5000, 400, 3000, 2000) << QRect(1920, 300, 1440, 900);
    QTest::newRow("a sliver on one screen, the top above the other")
        << QRect(1900, 200, 400, 300) << QRect(1920, 300, 400, 300);
}

void tst_WindowLayout::pullOntoScreens()
{
    QFETCH(QRect, window);
    QFETCH(QRect, expected);
    const QList<QRect> screens = {QRect(0, 30, 1920, 1050), QRect(1920, 300, 1440, 900)};
    QCOMPARE(PullOntoScreens(window, screens), expected);
    // A window already in its place stays there.
    QCOMPARE(PullOntoScreens(expected, screens), expected);
    // With no screens, the rectangle comes back unchanged.
    QCOMPARE(PullOntoScreens(window, {}), window);
}

QTEST_GUILESS_MAIN(tst_WindowLayout)
#include "tst_windowlayout.moc"
