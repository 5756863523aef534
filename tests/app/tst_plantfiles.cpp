#include "app/plantbitmap.h"
#include "app/plantfiles.h"
#include "scriptedui.h"

#include <QtTest>

namespace {
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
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
    void editorGetsThePathAsOneArgument();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    CScriptedUi m_ui;
};

void tst_PlantFiles::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    m_ui = CScriptedUi();
}

void tst_PlantFiles::textFileIsRefusedAndPlantStaysUnchanged()
{
    const QString plant = m_pDir->filePath("Plant.bmp");
    WriteFile(plant, "old picture");
    WriteFile(m_pDir->filePath("notes.txt"), "not a picture");
    QVERIFY(!ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("notes.txt"), m_ui));
    QCOMPARE(m_ui.m_aMessages, QStringList{"ERROR: bad file extention."});
    QCOMPARE(ReadFile(plant), QByteArray("old picture"));
    QVERIFY(!QFile::exists(m_pDir->filePath("plant_old.bmp")));
}

void tst_PlantFiles::bitmapReplacesPlantAndKeepsTheOldOne()
{
    QTemporaryDir other;
    WriteFile(m_pDir->filePath("plant.bmp"), "old picture");
    WriteFile(other.filePath("new.bmp"), "new picture");
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), other.filePath("new.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("plant.bmp")), QByteArray("new picture"));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), QByteArray("old picture"));

    // Without a previous picture there is nothing to keep.
    QTemporaryDir empty;
    QVERIFY(ReplacePlantBitmap(empty.path(), other.filePath("new.bmp"), m_ui));
    QCOMPARE(ReadFile(empty.filePath("plant.bmp")), QByteArray("new picture"));
    QVERIFY(!QFile::exists(empty.filePath("plant_old.bmp")));
}

void tst_PlantFiles::plantOnDiskKeepsItsOwnCase()
{
    QTemporaryDir other;
    WriteFile(m_pDir->filePath("Plant.bmp"), "old picture");
    WriteFile(other.filePath("NEW.BMP"), "new picture");
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), other.filePath("NEW.BMP"), m_ui));
    // One plant picture, not a second one that differs only in case.
    QCOMPARE(QDir(m_pDir->path()).entryList({"*.bmp"}, QDir::Files),
             QStringList({"Plant.bmp", "plant_old.bmp"}));
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), QByteArray("new picture"));
}

void tst_PlantFiles::choosingThePlantItselfKeepsIt()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), "the picture");
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("Plant.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), QByteArray("the picture"));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), QByteArray("the picture"));
}

void tst_PlantFiles::choosingTheBackupGoesBackToThePreviousPicture()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), "new picture");
    WriteFile(m_pDir->filePath("plant_old.bmp"), "previous picture");
    QVERIFY(ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("plant_old.bmp"), m_ui));
    QVERIFY(m_ui.m_aMessages.isEmpty());
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), QByteArray("previous picture"));
    QCOMPARE(ReadFile(m_pDir->filePath("plant_old.bmp")), QByteArray("new picture"));
}

void tst_PlantFiles::unreadableChoiceIsReported()
{
    WriteFile(m_pDir->filePath("Plant.bmp"), "old picture");
    QVERIFY(!ReplacePlantBitmap(m_pDir->path(), m_pDir->filePath("missing.bmp"), m_ui));
    QCOMPARE(m_ui.m_aMessages, QStringList{"ERROR: Unable to load selected file."});
    QCOMPARE(ReadFile(m_pDir->filePath("Plant.bmp")), QByteArray("old picture"));
}

void tst_PlantFiles::editorGetsThePathAsOneArgument()
{
    const QString out = m_pDir->filePath("argument.txt");
    const QString editor = m_pDir->filePath("editor.sh");
    WriteFile(editor, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(out).toUtf8());
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString picture =
        m_pDir->filePath("my plant.bmp; touch ") + m_pDir->filePath("pwned") + " $(id)";
    QVERIFY(StartPictureEditor(editor, picture));
    QTRY_VERIFY(QFile::exists(out) && !ReadFile(out).isEmpty());
    QCOMPARE(QString::fromUtf8(ReadFile(out)), picture);
    QVERIFY(!QFile::exists(m_pDir->filePath("pwned")));
    QVERIFY(!StartPictureEditor(QString(), picture));
}

QTEST_GUILESS_MAIN(tst_PlantFiles)
#include "tst_plantfiles.moc"
