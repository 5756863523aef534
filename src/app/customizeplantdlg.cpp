/*
 * Offers two ways to change the plant picture: copying a chosen .bmp into the program folder, or
 * opening the current picture in an editor. Neither changes what is on screen; only Apply calls
 * the reload callback given by the owner and then closes the dialog, while Cancel closes it
 * without reloading. File choice and messages go through the IUserInterface, so the answer to
 * ChooseFile arrives in a callback rather than as a return value.
 */
#include "app/customizeplantdlg.h"

#include "app/plantbitmap.h"
#include "app/plantfiles.h"
#include "app/stratovueapp.h"
#include "base/userinterface.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

CCustomizePlantDlg::CCustomizePlantDlg(CStratovueApp& app, IUserInterface& ui, ReloadFn reload,
                                       QWidget* parent)
    : QDialog(parent), m_app(app), m_ui(ui), m_fnReload(std::move(reload))
{
    setWindowTitle(QStringLiteral("Customize Plant"));
    auto* note = new QLabel(QStringLiteral("The plant picture is a 320 x 200 bitmap shown beside "
                                           "the instrument list."),
                            this);
    note->setWordWrap(true);
    auto* load = new QPushButton(QStringLiteral("Load Plant from file..."), this);
    auto* modify = new QPushButton(QStringLiteral("Modify current Plant"), this);
    // Turning off auto-default keeps Enter bound to Apply, the default button, rather than to
    // whichever of these has focus.
    load->setAutoDefault(false);
    modify->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &CCustomizePlantDlg::OnLoadFromFile);
    connect(modify, &QPushButton::clicked, this, &CCustomizePlantDlg::OnModifyCurrent);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    apply->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Apply has the accept role, so the button box's accepted signal runs OnApply, not accept
    // directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &CCustomizePlantDlg::OnApply);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCustomizePlantDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(load);
    layout->addWidget(modify);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

CCustomizePlantDlg::~CCustomizePlantDlg() = default;

void CCustomizePlantDlg::OnLoadFromFile()
{
    SFileChoice choice;
    choice.strFolder = m_app.ProgramFolder();
    choice.strDefaultName = QStringLiteral("Plant");
    choice.strDefaultExt = QStringLiteral("bmp");
    choice.strFilter = QStringLiteral("bmp files (*.bmp)");
    // The callback is passed with this dialog as context, and the chosen path goes to
    // ReplacePlantBitmap, which reports through m_ui.
    m_ui.ChooseFile(choice, {this, [this](const QString& chosen) {
                                 // The view keeps the old picture until Apply.
                                 if (!chosen.isEmpty())
                                     ReplacePlantBitmap(m_app.ProgramFolder(), chosen, m_ui);
                             }});
}

void CCustomizePlantDlg::OnModifyCurrent()
{
    // The size warning is shown before the editor starts, on every modify.
    m_ui.Message(QStringLiteral("WARNING: For a correct image displaying, bipmap size must be "
                                "320x200"),
                 MsgIcon::Exclamation);
    // The picture is looked up ignoring case, so a differently cased file name in the program
    // folder is still found.
    const QString picture =
        FindFileIgnoringCase(m_app.ProgramFolder(), QLatin1String(PLANT_BITMAP));
    const QString editor = m_app.m_settings.m_strPlantEditor;
    // Without a configured editor the desktop's default application for the file opens it, and
    // otherwise the named program is started on it.
    const bool started = editor.isEmpty() ? QDesktopServices::openUrl(QUrl::fromLocalFile(picture))
                                          : StartPictureEditor(editor, picture);
    if (!started)
        m_ui.Message(QStringLiteral("ERROR: Unable to start the picture editor.\n%1")
                         .arg(editor.isEmpty()
                                  ? QStringLiteral("The desktop has no application for .bmp "
                                                   "pictures: name one with the line "
                                                   "PLANT_EDITOR=<program> in Stratovue.ini.")
                                  : QStringLiteral("PLANT_EDITOR=%1 in Stratovue.ini could not "
                                                   "be started: check the program's name.")
                                        .arg(editor)),
                     MsgIcon::Exclamation);
}

void CCustomizePlantDlg::OnApply()
{
    // A dialog built without a reload callback still closes on Apply.
    if (m_fnReload)
        m_fnReload();
    accept();
}
