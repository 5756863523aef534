// StratovueSetup: installs Stratovue from the distribution folder that holds this program.
#include "installer/boxprompt.h"
#include "installer/setuprules.h"
#include "installer/setupsheet.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The distribution is the folder of this program, wherever it was started from: a file
    // manager starts programs in the user's home folder.
    const QString source = QCoreApplication::applicationDirPath();
    QApplication::setWindowIcon(QIcon(source + QStringLiteral("/data/") + kIconFile));
    CBoxPrompt prompt{QString::fromLatin1(kSetupCaption)};
    CSetupSheet sheet(source, prompt);
    prompt.SetParentWidget(&sheet);
    sheet.show();
    return app.exec();
}
