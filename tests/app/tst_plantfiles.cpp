/*
 * Checks replacing the plant picture in a program folder and starting an external picture editor.
 * Each test gets a fresh temporary folder and scripted user interface from init(), writes tiny
 * bitmaps told apart by their one blue byte, calls ReplacePlantBitmap or StartPictureEditor, and
 * then compares the messages the scripted interface collected with the bytes left on disk. A
 * successful replacement leaves the chosen picture as the plant and the previous plant as
 * plant_old.bmp. A refused one leaves the plant as it was and creates no backup.
 */
#include "app/plantfiles.h"
#include "resources/plantbitmap.h"
#include "scriptedui.h"
#include "testfiles.h"

#include <QtTest>

namespace {
// A 1 x 1 pixel, 24-bit Windows bitmap whose one pixel has this blue value, so that pictures
// can be told apart by their bytes.
QByteArray TinyBitmap(char blue)
{
    // The 14-byte file header begins with these two signature bytes. With the 40-byte information
    // header and one 4-byte pixel row, the whole file is 58 bytes, which the first field records.
    QByteArray bmp("BM", 2);
    // Writes v least significant byte first, as the bitmap format stores numbers, so 58 becomes 3A
    // 00 00 00.
    auto put32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&bmp](quint16 v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    put32(14 + 40 + 4); // file size
    // Two reserved 16-bit fields, written together as one zero.
    put32(0);
    put32(14 + 40); // pixel offset
    put32(40);      // information header
    put32(1);       // width
    put32(1);       // height
    put16(1);       // planes
    put16(24);      // bits per pixel
    for (int i = 0; i < 6; ++i)
        put32(0); // no compression, sizes, resolution, colours
    // The pixel is stored blue, green, red, and one zero byte pads the 3-byte row to a multiple of
    // four.
    bmp.append(blue).append('\0').append('\0').append('\0'); // one pixel and row padding
    return bmp;
}
} // namespace

class tst_PlantFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void textFileIsRefusedAndPlantStaysUnchanged();
    void bitmapReplacesPlantAndKeepsTheOldOne();
    void plantOnDiskKeepsItsOwnCase();
    void choosingThePlantItselfKeepsIt();
    void choosingTheBackupGoesBackToThePreviousPicture();
    void unreadableChoiceIsReported();
    void fileThatIsNoBitmapReplacesNothing_data();
    void fileThatIsNoBitmapReplacesNothing();
    void editorGetsThePathAsOneArgument();

private:
    // Recreated in init(), so each test starts in an empty folder, and the previous test's folder
    // goes away with the old object.
    std::unique_ptr<QTemporaryDir> m_pDir;
    CScriptedUi m_ui;
};

void tst_PlantFiles::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    // Clears the messages collected by the previous test, which the comparisons would otherwise
    // see.
    m_ui = CScriptedUi();
}

void tst_PlantFiles::textFileIsRefusedAndPlantStaysUnchanged()
{
    const QString plant = m_pDir->filePath("Plant.bmp");
    WriteFile(plant, TinyBitmap(1));
    WriteFile(m_pDir->filePath("notes.txt"), "not a picture");
    // The refusal reports the extension, and the plant keeps its bytes with no backup made.
    QVERIFY(!ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("notes.txt"), m_ui));
    QCOMPARE(m_ui.m_aMessages, QStringList{"ERROR: bad file extention."});
    QCOMPARE(ReadFile(plant), TinyBitmap(1));
    QVERIFY(!QFile::exists(m_pDir->filePath("plant_old.bmp")));
}

void tst_PlantFiles::bitmapReplacesPlantAndKeepsTheOldOne()
{
    QTemporaryDir other;
    WriteFile(m_pDir->filePath("plant.bmp"), TinyBitmap(1));
    WriteFile(other.filePath("new.bmp"), TinyBitmap(2));
    // The chosen file is still read by the second call below, so it is copied rather than moved.
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), other.filePath("new.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("plant.bmp")), TinyBitmap(2));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), TinyBitmap(1));

    // Without a previous picture there is nothing to keep.
    QTemporaryDir empty;
    QVERIFY(ReplacePlantBitmap(empty.path(), other.filePath("new.bmp"), m_ui));
    QCOMPARE(ReadFile(empty.filePath("plant.bmp")), TinyBitmap(2));
    QVERIFY(!QFile::exists(empty.filePath("plant_old.bmp")));
}

void tst_PlantFiles::plantOnDiskKeepsItsOwnCase()
{
    QTemporaryDir other;
    WriteFile(m_pDir->filePath("Plant.bmp"), TinyBitmap(1));
    WriteFile(other.filePath("NEW.BMP"), TinyBitmap(2));
    // Names match regardless of case: the existing Plant.bmp is overwritten under its own name,
    // while the backup gets the lower-case name plant_old.bmp.
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), other.filePath("NEW.BMP"), m_ui));
    // One plant picture, not a second one that differs only in case.
    QCOMPARE(QDir(m_pDir->path()).entryList({"*.bmp"}, QDir::Files),
             QStringList({"Plant.bmp", "plant_old.bmp"}));
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), TinyBitmap(2));
}

void tst_PlantFiles::choosingThePlantItselfKeepsIt()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), TinyBitmap(4));
    // Choosing the current plant succeeds and still writes a backup, here with identical bytes.
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("Plant.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), TinyBitmap(4));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), TinyBitmap(4));
}

void tst_PlantFiles::choosingTheBackupGoesBackToThePreviousPicture()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), TinyBitmap(2));
    WriteFile(m_pDir->filePath("plant_old.bmp"), TinyBitmap(3));
    // The two pictures swap, which shows the chosen backup is read before the old plant is saved
    // under its name.
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("plant_old.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), TinyBitmap(3));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), TinyBitmap(2));
}

void tst_PlantFiles::fileThatIsNoBitmapReplacesNothing_data()
{
    // Each row is written as photo.bmp, so the extension passes and only the content can fail.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("random bytes") << QByteArray(300, '\x5a');
    // Right signature, but every header field is noise.
    QTest::newRow("bitmap header over noise") << QByteArray("BM") + QByteArray(300, '\x5a');
    // The first 40 of the 58 bytes, ending inside the information header.
    QTest::newRow("bitmap cut short") << TinyBitmap(2).left(40);
    QTest::newRow("empty file") << QByteArray();
}

void tst_PlantFiles::fileThatIsNoBitmapReplacesNothing()
{
    QFETCH(QByteArray, bytes);
    WriteFile(m_pDir->filePath("Plant.bmp"), TinyBitmap(1));
    QTemporaryDir other;
    const QString chosen = other.filePath("photo.bmp");
    WriteFile(chosen, bytes);
    QVERIFY(!ReplacePlantBitmap(m_pDir->path(), chosen, m_ui));
    QCOMPARE(m_ui.m_aMessages.size(), 1);
    // Only the start is compared, so more text may follow the reason.
    QVERIFY(m_ui.m_aMessages.first().startsWith("ERROR: Unable to load selected file.\n" + chosen +
                                                " is not a Windows bitmap"));
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), TinyBitmap(1));
    QVERIFY(!QFile::exists(m_pDir->filePath("plant_old.bmp")));
}

void tst_PlantFiles::unreadableChoiceIsReported()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), TinyBitmap(1));
    QVERIFY(!ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("missing.bmp"), m_ui));
    // A file that cannot be opened gets the bare message, without the second line naming the file
    // that the content check adds.
    QCOMPARE(m_ui.m_aMessages, QStringList{"ERROR: Unable to load selected file."});
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), TinyBitmap(1));
}

void tst_PlantFiles::editorGetsThePathAsOneArgument()
{
    const QString out = m_pDir->filePath("argument.txt");
    const QString editor = m_pDir->filePath("editor.sh");
    // The script writes its first argument, exactly as received, into argument.txt.
    WriteFile(editor, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(out).toUtf8());
    // Owner execute permission lets the script be started directly.
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Text that a shell would split at the blanks, run as a second command after the semicolon and
    // expand at $(id).
    const QString picture =
        m_pDir->filePath("my plant.bmp; touch ") + m_pDir->filePath("pwned") + " $(id)";
    QVERIFY(StartPictureEditor(editor, picture));
    // The editor runs on its own, so the file is polled until it appears with content.
    QTRY_VERIFY(QFile::exists(out) && !ReadFile(out).isEmpty());
    QCOMPARE(QString::fromUtf8(ReadFile(out)), picture);
    // No shell ran the text, or touch would have created this file.
    QVERIFY(!QFile::exists(m_pDir->filePath("pwned")));
    // An empty editor path starts nothing and reports failure.
    QVERIFY(!StartPictureEditor(QString(), picture));
}

QTEST_GUILESS_MAIN(tst_PlantFiles)
#include "tst_plantfiles.moc"
