/*
 * A modeless warning notice with the style's warning icon, selectable text and an OK button that
 * only hides it, so the same window can be shown again with a new text. ShowText stores the text
 * in m_strText; showEvent copies it to the label, and ShowText copies it itself when the window is
 * already open.
 */
#include "monitor/errdlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CErrDlg::CErrDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Stratovue"));
    setModal(false);
    auto* icon = new QLabel(this);
    // The icon is sized by the current style's message-box metric.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);
    m_pText = new QLabel(this);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pText->setMinimumWidth(220);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addWidget(m_pText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog is fixed to its layout's size, so it follows the length of the text.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CErrDlg::ShowText(const QString& text)
{
    m_strText = text;
    // show() on a window that is already visible delivers no new show event, so the label is
    // updated here in that case.
    if (isVisible())
        m_pText->setText(m_strText);
    show();
    raise();
    activateWindow();
}

void CErrDlg::showEvent(QShowEvent* event)
{
    m_pText->setText(m_strText);
    QDialog::showEvent(event);
}
