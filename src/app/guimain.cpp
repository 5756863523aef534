#include "app/guimain.h"

#include "app/guiuserinterface.h"
#include "app/mainframe.h"
#include "app/splashdlg.h"
#include "app/stratovueapp.h"
#include "link/connconfig.h"
#include "resources/artwork.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int RunGui(int argc, char* argv[])
{
    QApplication qapp(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Stratovue"));
    QApplication::setApplicationName(QStringLiteral("Stratovue"));
    QApplication::setWindowIcon(ProgramIcon());

    CGuiUserInterface ui;
    CStratovueApp app;
    app.InitInstance(ui);

    // A file named on the command line opens no viewer: recordings and logs are opened
    // through "&Open" only.
    CMainFrame frame(app, ui);
    ui.SetParentWidget(&frame);
    frame.showMaximized();
    // "--connect" runs Connect once the start-up picture has gone, as if the user chose it:
    // the demo and kiosk set-ups start watching the bus without a click.
    if (QCoreApplication::arguments().contains(QLatin1String("--connect")))
        QTimer::singleShot(CSplashDlg::SHOW_MS, &frame,
                           [&frame] { frame.Action(ID_CONNECT)->trigger(); });
    const int code = qapp.exec();
    ui.SetParentWidget(nullptr);
    return code;
}
