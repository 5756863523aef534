/*
 * Tests CPlantMarkers and the free geometry helpers without a GUI. Each marker maps a bus address
 * to a position given as fractions of the picture, and Place clamps both fractions into 0 to 1.
 * Save writes a header comment and then one line per marker, in address order, with a three-digit
 * address, four decimals and CRLF endings. Load drops whatever markers were held, even when the
 * file is missing; it reports whether the file was read and names each line it could not use.
 * PictureRectIn centres a picture of unchanged size in an area, MarkerToWidget and WidgetToMarker
 * convert between fractions and pixels, and IsDraggedOff allows a margin around the picture.
 */
#include "commalocale.h"
#include "overview/plantmarkers.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_PlantMarkers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placementIsSavedAndRestored();
    void numbersIgnoreTheDesktopLocale();
    void badLinesAreNamedAndTheRestKept();
    void missingFileIsNoMarkers();
    void markersScaleWithThePicture_data();
    void markersScaleWithThePicture();
    void draggedOffBeyondTheMargin_data();
    void draggedOffBeyondTheMargin();
};

void tst_PlantMarkers::placementIsSavedAndRestored()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(PLANT_MARKERS_INI);
    CPlantMarkers markers;
    markers.Place(12, QPointF(0.75, 0.5));
    markers.Place(5, QPointF(0.25, 0.125));
    // 1.4 is clamped to 1.0 and -0.2 to 0.0.
    markers.Place(6, QPointF(1.4, -0.2)); // kept on the picture
    markers.Place(5, QPointF(0.3, 0.6));  // moved
    markers.Place(7, QPointF(0.1, 0.1));
    QVERIFY(markers.Remove(7));
    // Remove reports whether a marker was there, so a second removal returns false.
    QVERIFY(!markers.Remove(7));
    QVERIFY(markers.Save(path));
    QCOMPARE(ReadFile(path), QByteArray("; Stratovue plant markers: address=x;y, fractions of the "
                                        "picture\r\n"
                                        "005=0.3000;0.6000\r\n"
                                        "006=1.0000;0.0000\r\n"
                                        "012=0.7500;0.5000\r\n"));

    CPlantMarkers again;
    const SMarkerLoadResult result = again.Load(path);
    QVERIFY(result.bRead);
    QVERIFY(result.aProblems.isEmpty());
    QCOMPARE(again.Addresses(), QList<int>({5, 6, 12}));
    QCOMPARE(*again.Position(5), QPointF(0.3, 0.6));
    QCOMPARE(*again.Position(6), QPointF(1.0, 0.0));
    QVERIFY(!again.Position(7));
}

void tst_PlantMarkers::numbersIgnoreTheDesktopLocale()
{
    CCommaDecimalLocale comma;
    // Skipped where the system offers no comma-decimal locale.
    if (!comma.IsActive())
        QSKIP("no comma-decimal locale on this system");
    QTemporaryDir dir;
    const QString path = dir.filePath(PLANT_MARKERS_INI);
    CPlantMarkers markers;
    markers.Place(5, QPointF(0.5, 0.25));
    QVERIFY(markers.Save(path));
    // Even under a comma locale, the file uses a decimal point.
    QVERIFY(ReadFile(path).contains("005=0.5000;0.2500\r\n"));
    CPlantMarkers again;
    again.Load(path);
    QCOMPARE(*again.Position(5), QPointF(0.5, 0.25));
}

void tst_PlantMarkers::badLinesAreNamedAndTheRestKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(PLANT_MARKERS_INI);
    // Written by hand: LF line ends, a comment, blank lines, a comma decimal, an address off
    // the bus, a missing coordinate, a repeated address (the last one wins).
    WriteFile(path, "; mine\n\n005=0.5;0.5\n006=0,5;0,5\n300=0.1;0.1\n007=0.2\n"
                    "008 = 0.2 ; 0.9 \n005=0.1;0.2\nnot a marker\n");
    CPlantMarkers markers;
    const SMarkerLoadResult result = markers.Load(path);
    QCOMPARE(markers.Addresses(), QList<int>({5, 8}));
    QCOMPARE(*markers.Position(5), QPointF(0.1, 0.2));
    QCOMPARE(*markers.Position(8), QPointF(0.2, 0.9));
    QCOMPARE(result.aProblems.size(), 4);
    QVERIFY2(result.aProblems.at(0).startsWith("line 4: \"006=0,5;0,5\""),
             qPrintable(result.aProblems.at(0)));
}

void tst_PlantMarkers::missingFileIsNoMarkers()
{
    QTemporaryDir dir;
    CPlantMarkers markers;
    markers.Place(5, QPointF(0.5, 0.5));
    // Load clears the 005 placed before it, even though the file cannot be read.
    const SMarkerLoadResult result = markers.Load(dir.filePath("none.ini"));
    QVERIFY(!result.bRead);
    QCOMPARE(markers.Count(), 0);
}

void tst_PlantMarkers::markersScaleWithThePicture_data()
{
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPointF>("expected"); // where (0.25, 0.5) lands
    // (0.25, 0.5) of 320 x 200 placed at (40, 50) lands on (40 + 80, 50 + 100).
    QTest::newRow("320 x 200 in a larger area, centred")
        << QRectF(0, 0, 400, 300) << QSize(320, 200) << QPointF(40 + 80, 50 + 100);
    QTest::newRow("the same plant drawn twice as large")
        << QRectF(0, 0, 800, 600) << QSize(640, 400) << QPointF(80 + 160, 100 + 200);
    // 200 x 100 centred in (10, 10, 100, 100) starts at x = 60 - 100 = -40 and y = 60 - 50 = 10,
    // giving (-40 + 50, 10 + 50).
    QTest::newRow("a picture larger than the area is cropped around its centre")
        << QRectF(10, 10, 100, 100) << QSize(200, 100) << QPointF(-40 + 50, 10 + 50);
}

void tst_PlantMarkers::markersScaleWithThePicture()
{
    QFETCH(QRectF, area);
    QFETCH(QSize, picture);
    QFETCH(QPointF, expected);
    const QRectF rect = PictureRectIn(area, picture);
    // The picture keeps its own size: it is neither scaled nor fitted to the area.
    QCOMPARE(rect.size(), QSizeF(picture));
    QCOMPARE(rect.center(), area.center());
    const QPointF point = MarkerToWidget(QPointF(0.25, 0.5), rect);
    QCOMPARE(point, expected);
    // Converting the pixel point back must give the original fractions.
    QCOMPARE(WidgetToMarker(point, rect), QPointF(0.25, 0.5));
}

void tst_PlantMarkers::draggedOffBeyondTheMargin_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("off");
    QTest::newRow("inside") << QPointF(50, 50) << false;
    QTest::newRow("on the edge") << QPointF(100, 100) << false;
    // A point exactly MARKER_DROP_OFF_MARGIN past the edge still counts as on the picture; one
    // pixel more is off.
    QTest::newRow("just past the edge") << QPointF(100 + MARKER_DROP_OFF_MARGIN, 50) << false;
    QTest::newRow("beyond the margin") << QPointF(100 + MARKER_DROP_OFF_MARGIN + 1, 50) << true;
    QTest::newRow("above") << QPointF(50, -MARKER_DROP_OFF_MARGIN - 1) << true;
}

void tst_PlantMarkers::draggedOffBeyondTheMargin()
{
    QFETCH(QPointF, point);
    QFETCH(bool, off);
    QCOMPARE(IsDraggedOff(point, QRectF(0, 0, 100, 100)), off);
}

QTEST_GUILESS_MAIN(tst_PlantMarkers)
#include "tst_plantmarkers.moc"
