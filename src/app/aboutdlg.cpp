/*
 * Builds the modal "Info on  Stratovue" box: a 48-pixel program icon beside a bold version line
 * and a wrapped description, with an Ok button below. Ok is wired to accept; all widgets and
 * layouts are parented to the dialog.
 */
#include "app/aboutdlg.h"

#include "base/productsettings.h"
#include "resources/artwork.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Info on  Stratovue"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto* version = new QLabel(AboutVersionText(), this);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* second = new QLabel(
        QStringLiteral("Monitoring of temperature, humidity, dew point, pressure and air speed "
                       "transmitters on one serial bus."),
        this);
    second->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(version);
    texts->addWidget(second);
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    // Stretch factor 1 gives the text column all spare width, so the icon stays at its pixmap
    // size.
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The minimum width keeps the wrapped description from collapsing into a narrow column.
    setMinimumWidth(380);
}

CAboutDlg::~CAboutDlg() = default;
