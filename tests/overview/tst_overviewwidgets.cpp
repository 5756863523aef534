/*
 * Tests the overview widgets on their own, without the main window. SPicture stands in for the
 * view's picture control: a label holds a marker layer over a live-list model with two rows, and
 * only 005 has a reading. Marker positions are fractions of the plant picture, and the layer maps
 * them to pixels through the picture rectangle centred in the label. Drops are simulated by
 * sending a drag-enter event and then a drop event carrying the list's own mime data, and mouse
 * tests use QTest presses, moves and releases. The alarm tests run a CAlarmLog on a fake clock and
 * check the dialog, its model and the notifier's text.
 */
#include "fakeclock.h"
#include "overview/alarmlistdlg.h"
#include "overview/alarmlistmodel.h"
#include "overview/alarmlog.h"
#include "overview/livelistmodel.h"
#include "overview/livelistview.h"
#include "overview/markerlayer.h"
#include "overview/plantmarkers.h"
#include "testfiles.h"

#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {
// A picture control as the main view has it, 400 x 300 without a frame, with a 320 x 200
// plant centred in it: the plant's top-left corner is at (40, 50).
struct SPicture
{
    // Holds the marker file, which exists only once something saves.
    QTemporaryDir dir;
    CFakeClock clock;
    // Declared after clock, so the clock is constructed before the model that uses it.
    CLiveListModel list{clock};
    CPlantMarkers markers;
    QLabel label;
    // The layer is a Qt child of the label, which owns and deletes it.
    CPlantMarkerLayer* layer = nullptr;

    SPicture()
    {
        label.resize(400, 300);
        list.AddRow("005", "Boiler", "11111111");
        list.SetReading(5, "21.4 \u00B0C", "40.0 %RH");
        list.AddRow("006", "Cold room", "22222222");
        layer = new CPlantMarkerLayer(markers, Path(), list, &label);
        // A 320 x 200 picture centred in 400 x 300 leaves 40 px at the sides and 50 px above and
        // below.
        layer->SetPictureSize(QSize(320, 200));
        // Shown, so that it is told of its resizing.
        label.show();
    }
    QString Path() const { return dir.filePath(PLANT_MARKERS_INI); }
    // Drops an instrument dragged from the live list.
    bool Drop(int address, const QPoint& at)
    {
        // The mime data is taken from the address's own row, as a drag out of the live list would
        // carry it, and it lives until both events have been sent.
        std::unique_ptr<QMimeData> mime(list.mimeData({list.index(list.RowOf(address), 0)}));
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(layer, &enter);
        // If the layer refuses the drag-enter, no drop is sent, just as in a real drag.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(layer, &drop);
        return drop.isAccepted();
    }
    // The centre of the caption box, which the tests use as the point to grab or click.
    QPoint Centre(int address) const { return layer->MarkerRect(address).center().toPoint(); }
};
} // namespace

class tst_OverviewWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void droppedInstrumentGetsAMarkerThatIsSaved();
    void markerMovesWithTheMouseAndAClickAsksForTheWindow();
    void markerDraggedOffThePictureIsRemoved();
    void markersFollowAResizedPicture();
    void markerShowsTheUserCodeAndTemperature();
    void liveListShowsTheStateColours();
    void alarmListAcknowledgesTheSelectionInTheUsersName();
    void notificationNamesTheInstrumentAndTheAlarm();
};

void tst_OverviewWidgets::droppedInstrumentGetsAMarkerThatIsSaved()
{
    SPicture p;
    QCOMPARE(p.layer->geometry(), p.label.contentsRect());
    QCOMPARE(p.layer->PictureRect(), QRectF(40, 50, 320, 200));
    // The drop at (120, 200) gives ((120 - 40) / 320, (200 - 50) / 200) = (0.25, 0.75).
    QVERIFY(p.Drop(5, QPoint(40 + 80, 50 + 150)));
    QCOMPARE(*p.markers.Position(5), QPointF(0.25, 0.75));
    QVERIFY(ReadFile(p.Path()).contains("005=0.2500;0.7500\r\n"));
    // Outside the plant nothing lands.
    QVERIFY(!p.Drop(6, QPoint(10, 10)));
    QVERIFY(!p.markers.Position(6));
    // Without a picture there is nothing to drop on.
    p.layer->SetPictureSize(QSize());
    QVERIFY(!p.Drop(6, QPoint(200, 150)));
}

void tst_OverviewWidgets::markerMovesWithTheMouseAndAClickAsksForTheWindow()
{
    SPicture p;
    // Place only changes the model and writes no file, so a missing file after the click shows
    // that nothing was saved.
    p.markers.Place(5, QPointF(0.5, 0.5));
    QSignalSpy clicked(p.layer, &CPlantMarkerLayer::MarkerClicked);
    const QPoint grab = p.Centre(5);
    QCOMPARE(p.layer->MarkerAt(grab), 5);
    QTest::mouseClick(p.layer, Qt::LeftButton, Qt::NoModifier, grab);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), 5);
    QVERIFY(!QFile::exists(p.Path())); // a click moves nothing

    // Grabbed by its caption, moved 64 px right and 40 px up: the anchor moves as much.
    QTest::mousePress(p.layer, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(p.layer, grab + QPoint(30, -20));
    QTest::mouseMove(p.layer, grab + QPoint(64, -40));
    QTest::mouseRelease(p.layer, Qt::LeftButton, Qt::NoModifier, grab + QPoint(64, -40));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(*p.markers.Position(5), QPointF(0.7, 0.3));
    QVERIFY(ReadFile(p.Path()).contains("005=0.7000;0.3000\r\n"));
}

void tst_OverviewWidgets::markerDraggedOffThePictureIsRemoved()
{
    SPicture p;
    p.markers.Place(5, QPointF(0.1, 0.5));
    p.markers.Place(6, QPointF(0.9, 0.9));
    // Saving first puts both lines in the file, so the removal has to rewrite it.
    QVERIFY(p.markers.Save(p.Path()));
    const QPoint grab = p.Centre(5);
    // The anchor starts 0.1 * 320 = 32 px inside the left edge and ends 28 px outside it, which
    // the layer treats as dragged off.
    QTest::mousePress(p.layer, Qt::LeftButton, Qt::NoModifier, grab);
    QTest::mouseMove(p.layer, grab - QPoint(60, 0));
    QTest::mouseRelease(p.layer, Qt::LeftButton, Qt::NoModifier, grab - QPoint(60, 0));
    QVERIFY(!p.markers.Position(5));
    QVERIFY(!ReadFile(p.Path()).contains("005="));
    QVERIFY(ReadFile(p.Path()).contains("006="));
    // RemoveMarker also rewrites the file.
    p.layer->RemoveMarker(6);
    QVERIFY(!ReadFile(p.Path()).contains("006="));
}

void tst_OverviewWidgets::markersFollowAResizedPicture()
{
    SPicture p;
    p.markers.Place(5, QPointF(0.25, 0.75));
    const QRectF before = p.layer->MarkerRect(5);
    // The view grows and a plant drawn twice as large replaces the picture.
    p.label.resize(800, 600);
    // The layer follows the label's size.
    QCOMPARE(p.layer->size(), QSize(800, 600));
    p.layer->SetPictureSize(QSize(640, 400));
    // 640 x 400 centred in 800 x 600 starts at (80, 100).
    QCOMPARE(p.layer->PictureRect(), QRectF(80, 100, 640, 400));
    const QRectF after = p.layer->MarkerRect(5);
    // Captions keep their pixel size; only their positions follow the picture.
    QCOMPARE(after.size(), before.size());
    // The dot's centre (the anchor) sits a quarter across and three quarters down.
    const QPointF anchor = after.topLeft() + (QPointF(5, before.height() / 2.0));
    // 0.25 * 640 = 160 and 0.75 * 400 = 300 from the picture's corner.
    QCOMPARE(anchor, QPointF(80 + 160, 100 + 300));
    QCOMPARE(p.layer->MarkerAt(anchor), 5);
}

void tst_OverviewWidgets::markerShowsTheUserCodeAndTemperature()
{
    SPicture p;
    // A white background means the sampled pixel can only come from the caption fill.
    p.label.setStyleSheet("background: white");
    p.markers.Place(5, QPointF(0.5, 0.5)); // online: green
    p.markers.Place(6, QPointF(0.5, 0.2)); // never read
    // The alarm makes 005's caption red even though it is online.
    p.list.SetAlarm(5, true);
    QVERIFY(QTest::qWaitForWindowExposed(&p.label));
    const QImage image = p.layer->grab().toImage();
    const QRect box = p.layer->MarkerRect(5).toRect();
    // The caption is filled with the alarm red around its text.
    QCOMPARE(image.pixelColor(box.right() - 3, box.center().y()), QColor(0xE6, 0x1E, 0x1E));
    // The caption is wide enough for "Boiler  21.4 °C"; 006 shows only its user code.
    const QFontMetrics metrics(p.layer->font());
    QVERIFY(box.width() >= metrics.horizontalAdvance("Boiler  21.4 \u00B0C"));
    // 006 has no reading, so its caption is narrower than a user code plus a temperature.
    QVERIFY(p.layer->MarkerRect(6).width() < metrics.horizontalAdvance("Cold room  0.0 \u00B0C"));
}

void tst_OverviewWidgets::liveListShowsTheStateColours()
{
    CFakeClock clock;
    CLiveListModel list(clock);
    list.AddRow("005", "Boiler", "11111111");
    list.SetReading(5, "21.4 \u00B0C", "40.0 %RH");
    CLiveListView view(list);
    const QModelIndex state = view.model()->index(0, LIVE_COL_STATE);
    // A reading and no alarm give a green state cell.
    QCOMPARE(state.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 0));
    list.SetAlarm(5, true);
    // An alarm gives a red cell with white text.
    QCOMPARE(state.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE6, 0x1E, 0x1E));
    QCOMPARE(state.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    list.AddRow("006", "Cold room", "22222222");
    // After five readings of 006 and none of 005, 005's temperature is shown in grey italics.
    for (int i = 0; i < 5; ++i)
        list.SetReading(6, "4.0 \u00B0C", "80.0 %RH");
    const QModelIndex temperature = view.model()->index(0, LIVE_COL_TEMPERATURE);
    QVERIFY(temperature.data(Qt::FontRole).value<QFont>().italic());
    QCOMPARE(temperature.data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(0x8C, 0x8C, 0x8C));
    QSignalSpy activated(&view, &CLiveListView::RowActivated);
    // A double-click on any column of the row is reported once as RowActivated.
    Q_EMIT view.doubleClicked(view.model()->index(0, 1));
    QCOMPARE(activated.count(), 1);
}

void tst_OverviewWidgets::alarmListAcknowledgesTheSelectionInTheUsersName()
{
    QTemporaryDir dir;
    CFakeClock clock;
    CAlarmLog log(clock);
    log.Open(dir.filePath(ALARM_LOG_FILE));
    log.Raise(5, "Boiler", "High Temperature Alert");
    log.Raise(6, "Cold room", "Low Humidity Alert");
    CAlarmListDlg dlg(log);
    dlg.SetUserName("alice");
    // The view lists the newest alarm first, so its row 1 is the first alarm raised.
    dlg.View()->selectionModel()->select(dlg.View()->model()->index(1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // 30 s of fake time passes, so the acknowledgement time differs from the raise time.
    clock.Advance(30000);
    dlg.AcknowledgeSelected();
    QCOMPARE(log.Alarms().at(0).strAckBy, QString("alice")); // row 1 is the older alarm
    QVERIFY(!log.Alarms().at(1).IsAcknowledged());
    // The acknowledgement is appended to the log file as a line ending in the user's name.
    QVERIFY(ReadFile(log.Path()).endsWith("\t1\talice\n"));
    dlg.AcknowledgeAll();
    QCOMPARE(log.UnacknowledgedCount(), 0);
    QCOMPARE(dlg.View()->model()->index(0, ALARM_COL_ACKNOWLEDGED).data().toString(),
             QString("2026-03-14 09:30:30 by alice"));
    // A new alarm appears on top while the list is open.
    log.Raise(7, "Oven", "High");
    QCOMPARE(dlg.View()->model()->index(0, ALARM_COL_INSTRUMENT).data().toString(),
             QString("Oven (007)"));
}

void tst_OverviewWidgets::notificationNamesTheInstrumentAndTheAlarm()
{
    CFakeClock clock;
    CAlarmLog log(clock);
    CAlarmNotifier notifier(log);
    // The log has no file opened. Going by the expected text, the notifier drops the leading time
    // stamp before ": " and joins the two lines with a space.
    log.Raise(5, "Boiler", "2026/03/14 09:30:00: High Temperature Alert\n(Val=26.5)");
    // Offscreen there is no notification area: nothing is shown, nothing fails.
    QCOMPARE(notifier.LastMessage(),
             QString("Boiler (addr 005): High Temperature Alert (Val=26.5)"));
}

QTEST_MAIN(tst_OverviewWidgets)
#include "tst_overviewwidgets.moc"
