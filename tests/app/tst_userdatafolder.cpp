/*
 * Tests how the program finds its installed defaults and fills the per-user data folder from them.
 * It uses temporary directories, so no real user files are touched. SharedDefaultsFolder takes the
 * program's bin folder and looks for share/stratovue beside it. SeedUserDataFolder copies from
 * that folder into the user folder. UserDataFolder picks the user folder from XDG_DATA_HOME or
 * else from the home directory.
 */
#include "app/userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

static void Put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Sources end read-only for everyone, so the seeding test can check that the copies are made
    // writable for their owner.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

static QByteArray Content(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty array, which none of the expected contents here
    // equals.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TestUserDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsAreFoundOnlyBesideAnInstalledProgram();
    void firstStartCopiesTheDefaultsAndLaterStartsKeepTheUsersFiles();
    void userFolderFollowsXdgDataHome();
};

void TestUserDataFolder::defaultsAreFoundOnlyBesideAnInstalledProgram()
{
    QTemporaryDir prefix;
    QVERIFY(QDir().mkpath(prefix.filePath("bin")));
    // Until share/stratovue exists beside bin, no defaults folder is reported; once it does, its
    // cleaned path comes back.
    QVERIFY(SharedDefaultsFolder(prefix.filePath("bin")).isEmpty());
    QVERIFY(QDir().mkpath(prefix.filePath("share/stratovue")));
    QCOMPARE(SharedDefaultsFolder(prefix.filePath("bin")),
             QDir::cleanPath(prefix.filePath("share/stratovue")));
}

void TestUserDataFolder::firstStartCopiesTheDefaultsAndLaterStartsKeepTheUsersFiles()
{
    QTemporaryDir dir;
    const QString defaults = dir.filePath("share/stratovue");
    const QString user = dir.filePath("home/.local/share/Stratovue");
    Put(defaults + "/Stratovue.ini", "HANDBOOK=HelpVue5/HomeVue5.htm\r\n");
    Put(defaults + "/Connection.ini", "CONN_MODE=0\r\n");
    Put(defaults + "/HelpVue5/Images/Image001.jpg", "jpg");

    QVERIFY(SeedUserDataFolder(defaults, user));
    QCOMPARE(Content(user + "/Stratovue.ini"), QByteArray("HANDBOOK=HelpVue5/HomeVue5.htm\r\n"));
    QCOMPARE(Content(user + "/HelpVue5/Images/Image001.jpg"), QByteArray("jpg"));
    // The source was read-only, yet the seeded copy must be writable by its owner, or the program
    // could not save its settings.
    QVERIFY(QFileInfo(user + "/Connection.ini").permissions() & QFile::WriteOwner);

    // The user's own changes and files survive the next start.
    QFile settings(user + "/Connection.ini");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("CONN_MODE=1\r\n");
    settings.close();
    Put(user + "/NetConfig.ini", "005\r\n");
    // Removing a seeded file checks that the next seeding restores what is missing while leaving
    // changed and extra files as the user left them.
    QVERIFY(QFile::remove(user + "/Stratovue.ini"));
    QVERIFY(SeedUserDataFolder(defaults, user));
    QCOMPARE(Content(user + "/Connection.ini"), QByteArray("CONN_MODE=1\r\n"));
    QCOMPARE(Content(user + "/NetConfig.ini"), QByteArray("005\r\n"));
    QVERIFY(QFileInfo::exists(user + "/Stratovue.ini"));
}

void TestUserDataFolder::userFolderFollowsXdgDataHome()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    QCOMPARE(UserDataFolder(), QStringLiteral("/srv/data/Stratovue"));
    // A relative XDG_DATA_HOME is not used; the folder falls back to .local/share under the home
    // directory.
    qputenv("XDG_DATA_HOME", "relative/ignored");
    QCOMPARE(UserDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/Stratovue"));
    // A null value means the variable was unset before the test, so it is unset again rather than
    // set to an empty value.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

QTEST_GUILESS_MAIN(TestUserDataFolder)
#include "tst_userdatafolder.moc"
