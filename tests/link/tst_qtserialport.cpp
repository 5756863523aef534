/*
 * Opens a real serial port on a pseudo-terminal pair and checks how each kind of open failure is
 * classified in OpenError and described in ErrorText.
 */
#include "link/qtserialport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

// The real port over a pseudo-terminal: why an open fails, as the link tells the user.
class tst_QtSerialPort : public QObject
{
    Q_OBJECT

    int m_nMaster = -1;
    int m_nSlave = -1;
    QString m_strPty;

private Q_SLOTS:
    // init and cleanup run around each test function, so each one gets a fresh pair; openpty
    // writes the slave's path into name, the device the port opens.
    void init()
    {
        char name[256] = {};
        QVERIFY(::openpty(&m_nMaster, &m_nSlave, name, nullptr, nullptr) == 0);
        m_strPty = QString::fromLocal8Bit(name);
    }
    void cleanup()
    {
        ::close(m_nSlave);
        ::close(m_nMaster);
    }

    void opensAPseudoTerminal()
    {
        CQtSerialPort port;
        QVERIFY2(port.Open(m_strPty, 9600), qPrintable(port.ErrorText()));
        QCOMPARE(port.OpenError(), PortOpenError::None);
    }

    void missingDevice()
    {
        QTemporaryDir dir;
        CQtSerialPort port;
        // The path lies in a new, empty folder, so nothing exists there.
        QVERIFY(!port.Open(dir.filePath(QStringLiteral("ttyUSB9")), 9600));
        QCOMPARE(port.OpenError(), PortOpenError::NotFound);
        QVERIFY(!port.ErrorText().isEmpty());
    }

    // The first port keeps the terminal open, so a second open of the same path is classified as
    // Busy.
    void busyDevice()
    {
        CQtSerialPort first;
        QVERIFY(first.Open(m_strPty, 9600));
        CQtSerialPort second;
        QVERIFY(!second.Open(m_strPty, 9600));
        QCOMPARE(second.OpenError(), PortOpenError::Busy);
    }

    void badBaudRate()
    {
        CQtSerialPort port;
        // An unsupported rate fails the open and leaves the port closed, with the rate in the
        // error text.
        QVERIFY(!port.Open(m_strPty, 12345));
        QCOMPARE(port.OpenError(), PortOpenError::BadBaudRate);
        QCOMPARE(port.ErrorText(), QStringLiteral("unsupported baud rate 12345"));
        QVERIFY(!port.IsOpen());
    }

    void deviceOfAnotherGroup()
    {
        // Permission checks do not stop root, so under root this case could not fail and is
        // skipped.
        if (::geteuid() == 0)
            QSKIP("root opens every device; run the tests as a user to check this");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ttyLocked"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Clears every permission bit, so the open is refused for lack of permission.
        QVERIFY(file.setPermissions(QFileDevice::Permissions()));
        CQtSerialPort port;
        QVERIFY(!port.Open(path, 9600));
        QCOMPARE(port.OpenError(), PortOpenError::NoPermission);
    }
};

QTEST_GUILESS_MAIN(tst_QtSerialPort)
#include "tst_qtserialport.moc"
