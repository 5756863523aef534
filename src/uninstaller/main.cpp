// UnInstall_Stratovue: removes what StratovueSetup installed beside this program.
#include "installer/boxprompt.h"
#include "installer/setuprules.h"
#include "uninstaller/uninstalldlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The installation folder is the folder of this program: the menu entry starts it there,
    // and a file manager would start it in the home folder, which holds no list.
    const QString folder = QCoreApplication::applicationDirPath();
    QApplication::setWindowIcon(QIcon(folder + QLatin1Char('/') + QLatin1String(kIconFile)));
    CBoxPrompt prompt{QStringLiteral("Uninstall Stratovue")};
    CUninstallDlg dialog(UserScope(folder, QCoreApplication::applicationFilePath()), prompt);
    prompt.SetParentWidget(&dialog);
    dialog.show();
    QObject::connect(&dialog, &QDialog::finished, &app, &QApplication::quit);
    return app.exec();
}
