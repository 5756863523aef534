/*
 * Asks whether to uninstall; OK runs Uninstall at once, then steps a progress bar from 0 to
 * kLastPosition, one step per kStepMs through the prompt's Pause, before the completion message.
 * The bar follows the removal that already happened rather than measuring it. The dialog is
 * accepted when that message is acknowledged, or at once when no uninstall list was found.
 */
#include "uninstaller/uninstalldlg.h"

#include "installer/setupartwork.h"
#include "installer/setupprompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Positions 0 to 6 each wait 300 ms, so the message comes after 7 pauses, about 2.1 s.
constexpr int kLastPosition = 6;
constexpr int kStepMs = 300;
} // namespace

CUninstallDlg::CUninstallDlg(const SUninstallScope& scope, ISetupPrompt& prompt, QWidget* parent)
    : QDialog(parent), m_scope(scope), m_prompt(prompt)
{
    setWindowTitle(QStringLiteral("Uninstall Stratovue"));
    auto* banner = new QLabel(this);
    banner->setPixmap(SetupBanner(QStringLiteral("Uninstall")));
    auto* question = new QLabel(QStringLiteral("Are you sure you want to Uninstall Stratovue ?"));
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, kLastPosition);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Annulla"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(question);
    layout->addWidget(m_pProgress);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_pOk, &QPushButton::clicked, this, &CUninstallDlg::Remove);
    connect(m_pCancel, &QPushButton::clicked, this, &CUninstallDlg::reject);
}

void CUninstallDlg::Remove()
{
    // Both buttons go off first, so neither a second OK nor Annulla can act while removal and
    // progress run.
    m_pOk->setEnabled(false);
    m_pCancel->setEnabled(false);
    // Without the list there is nothing this program knows it may remove.
    if (!Uninstall(m_scope).bListFound) {
        // With no list nothing was removed, so the dialog closes as accepted without progress or
        // message.
        accept();
        return;
    }
    ShowProgress(0);
}

void CUninstallDlg::ShowProgress(int position)
{
    m_pProgress->setValue(position);
    // Each step schedules the next from its own Pause callback, not in a loop; position 6 leads to
    // the message instead of a position 7.
    m_prompt.Pause(kStepMs, [this, position] {
        if (position < kLastPosition) {
            ShowProgress(position + 1);
            return;
        }
        m_prompt.Message(QStringLiteral("Uninstall Complete.\r\nPlease remove Stratovue Folder "
                                        "manually."),
                         MsgIcon::Information, [this] { accept(); });
    });
}
