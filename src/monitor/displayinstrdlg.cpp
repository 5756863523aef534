/*
 * Builds the window of one instrument and keeps it in step with its CDisplayInstr. The model's
 * Changed and RecordingChanged signals run Refresh, which copies the title, the five display
 * texts, the Setup enable state, the recording state and caption, and the LED into the controls.
 * ApplyModelRules then disables the channels the model lacks. User actions go back to the model
 * through its methods. When the model emits Destroying, the window drops its pointer and deletes
 * itself later, and every handler checks that pointer first.
 */
#include "monitor/displayinstrdlg.h"

#include "monitor/channelicon.h"
#include "monitor/displayalertdlg.h"
#include "monitor/displayinstr.h"
#include "monitor/errdlg.h"
#include "monitor/led.h"
#include "registry/channels.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Icon tooltips, indexed by channel number in the same order as the value rows; only the humidity
// and air speed entries mention clicking, matching the two icons that take clicks.
const char* const CHANNEL_NAMES[CHANNEL_COUNT] = {
    "Temperature",
    "Humidity (click to change: relative, absolute, mixing ratio)",
    "Dew point",
    "Pressure",
    "Air speed (click to change: m/s, ft/min)",
};
// Icon side shown on screen, in pixels; the icon image itself is made at twice this size.
constexpr int ICON_SIZE = 24;
} // namespace

CDisplayInstrDlg::CDisplayInstrDlg(CDisplayInstr* instr, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_pInstr(instr)
{
    QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // At least 10 points plus one: a 9 pt system font becomes 11 pt, and a 12 pt one becomes 13
    // pt.
    valueFont.setPointSizeF(std::max(valueFont.pointSizeF(), 10.0) + 1.0);
    valueFont.setBold(true);

    auto* values = new QGridLayout;
    values->setHorizontalSpacing(6);
    values->setVerticalSpacing(4);
    // One grid row per channel, with the icon in column 0 and the read-only value box in column 1;
    // m_pIcon and m_pValue keep them by channel index for Refresh and ApplyModelRules.
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
        auto* icon = new QToolButton(this);
        icon->setIcon(ChannelIcon(ch, ICON_SIZE * 2));
        icon->setIconSize(QSize(ICON_SIZE, ICON_SIZE));
        icon->setAutoRaise(true);
        icon->setFocusPolicy(Qt::NoFocus);
        icon->setToolTip(QString::fromLatin1(CHANNEL_NAMES[ch]));
        // Only the humidity and air speed icons cycle a unit; the other icons let mouse events
        // pass through, so they neither react nor show a hand cursor.
        const bool clickable = ch == CH_HUMIDITY || ch == CH_SPEED;
        if (clickable)
            icon->setCursor(Qt::PointingHandCursor);
        else
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setFont(valueFont);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setMinimumWidth(180);
        box->setStyleSheet(QStringLiteral(
            "QLineEdit { background: #f4f7fa; color: #101820; border: 1px solid #8a96a3;"
            " border-radius: 2px; padding: 1px 6px; }"
            "QLineEdit:disabled { background: #e2e5e8; color: #9aa1a8; border-color: #c0c6cc; }"));
        values->addWidget(icon, ch, 0);
        values->addWidget(box, ch, 1);
        m_pIcon[ch] = icon;
        m_pValue[ch] = box;
    }
    // The model is held by a QPointer, so once it is gone these clicks do nothing.
    connect(m_pIcon[CH_HUMIDITY], &QToolButton::clicked, this, [this] {
        if (m_pInstr)
            m_pInstr->CycleHumidityMode();
    });
    connect(m_pIcon[CH_SPEED], &QToolButton::clicked, this, [this] {
        if (m_pInstr)
            m_pInstr->CycleSpeedMode();
    });

    m_pLed = new CLed(this);
    auto* ledLabel = new QLabel(QStringLiteral("LED"), this);
    auto* ledRow = new QHBoxLayout;
    ledRow->addStretch();
    ledRow->addWidget(ledLabel);
    ledRow->addWidget(m_pLed);
    ledRow->addStretch();

    m_pAlerts = new QPushButton(QStringLiteral("Alerts"), this);
    m_pStore = new QPushButton(QStringLiteral("Store on File"), this);
    m_pStore->setCheckable(true);
    m_pSetup = new QPushButton(QStringLiteral("Setup..."), this);
    // Stays disabled until Refresh copies the model's setup state.
    m_pSetup->setEnabled(false);
    for (QPushButton* button : {m_pAlerts, m_pStore, m_pSetup}) {
        button->setMinimumWidth(110);
        button->setAutoDefault(false);
    }
    connect(m_pAlerts, &QPushButton::clicked, this, &CDisplayInstrDlg::ShowAlertList);
    // clicked, not toggled: the save question runs a modal loop in which the instrument, and
    // with it this window, may go away, and only the click path survives its button's deletion.
    connect(m_pStore, &QPushButton::clicked, this, &CDisplayInstrDlg::OnStoreToggled);
    connect(m_pSetup, &QPushButton::clicked, this, [this] {
        if (m_pInstr)
            m_pInstr->RequestSetup();
    });

    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    side->addLayout(ledRow);
    side->addSpacing(4);
    side->addWidget(m_pAlerts);
    side->addWidget(m_pStore);
    side->addWidget(m_pSetup);
    side->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(values, 1);
    top->addSpacing(10);
    top->addLayout(side);

    // Without a model, the chart window is given no chart to draw.
    m_pChart = new CScrollChartWnd<float>(instr ? &instr->m_chart : nullptr, this);
    m_pChart->setMinimumHeight(150);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(top);
    layout->addWidget(m_pChart, 1);
    // The window takes the size its layout asks for and cannot be resized by the user; the chart's
    // fixed 420 by 170 pixels and the value rows together set that size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_pChart->setFixedSize(QSize(420, 170));

    if (instr) {
        connect(instr, &CDisplayInstr::Changed, this, &CDisplayInstrDlg::Refresh);
        connect(instr, &CDisplayInstr::LedChanged, m_pLed, &CLed::SetOn);
        connect(instr, &CDisplayInstr::RecordingChanged, this, &CDisplayInstrDlg::Refresh);
        connect(instr, &CDisplayInstr::CommunicationWarning, this,
                &CDisplayInstrDlg::OnCommunicationWarning);
        connect(instr, &CDisplayInstr::Destroying, this, &CDisplayInstrDlg::OnModelDestroying);
    }
    // Brings the controls in line with the model at once; with no model it returns early and the
    // controls keep their defaults.
    Refresh();
}

CDisplayInstrDlg::~CDisplayInstrDlg() = default;

void CDisplayInstrDlg::ApplyModelRules()
{
    if (!m_pInstr)
        return;
    const bool pressure = m_pInstr->IsPressureEnabled();
    const bool speed = m_pInstr->IsSpeedEnabled();
    m_pValue[CH_PRESSURE]->setEnabled(pressure);
    m_pIcon[CH_PRESSURE]->setEnabled(pressure);
    m_pValue[CH_SPEED]->setEnabled(speed);
    m_pIcon[CH_SPEED]->setEnabled(speed);
}

void CDisplayInstrDlg::Refresh()
{
    if (!m_pInstr)
        return;
    // Texts are compared first, so boxes whose value did not change are not set again on every
    // update.
    if (windowTitle() != m_pInstr->GetTitle())
        setWindowTitle(m_pInstr->GetTitle());
    const QString texts[CHANNEL_COUNT] = {m_pInstr->m_strTemp, m_pInstr->m_strHum,
                                          m_pInstr->m_strDew, m_pInstr->m_strPress,
                                          m_pInstr->m_strSpeed};
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch)
        if (m_pValue[ch]->text() != texts[ch])
            m_pValue[ch]->setText(texts[ch]);
    m_pSetup->setEnabled(m_pInstr->IsSetupEnabled());
    {
        // The button emits nothing while its check state is copied from the model, so the sync is
        // not taken for a user action.
        const QSignalBlocker blocker(m_pStore);
        m_pStore->setChecked(m_pInstr->m_bRecording);
    }
    m_pStore->setText(m_pInstr->GetRecordCaption());
    m_pLed->SetOn(m_pInstr->IsLedOn());
    ApplyModelRules();
}

void CDisplayInstrDlg::showEvent(QShowEvent* event)
{
    // The pressure and speed boxes are enabled again from the model every time the window is
    // shown.
    ApplyModelRules();
    QWidget::showEvent(event);
}

void CDisplayInstrDlg::closeEvent(QCloseEvent* event)
{
    // Instrument windows live as long as their instrument; closing only gets one out of the way.
    if (m_pInstr) {
        // While the model lives, the close is refused and the window is only minimised; once
        // OnModelDestroying has cleared m_pInstr, a close goes through normally.
        event->ignore();
        showMinimized();
        return;
    }
    QWidget::closeEvent(event);
}

void CDisplayInstrDlg::OnStoreToggled(bool checked)
{
    if (!m_pInstr)
        return;
    // checked is the button's new state as passed by clicked; Refresh then copies the model's
    // recording state and caption back onto the button.
    m_pInstr->SetRecording(checked);
    Refresh();
}

void CDisplayInstrDlg::OnCommunicationWarning(const QString& message)
{
    // The notice window is made on the first warning and reused after that; its QPointer turns
    // null if it is deleted, and a new one is made then.
    if (!m_wndErr)
        m_wndErr = new CErrDlg(this);
    m_wndErr->ShowText(message);
}

void CDisplayInstrDlg::ShowAlertList()
{
    if (!m_pInstr)
        return;
    // exec runs a nested event loop in which the model can be deleted, and with it this window and
    // its child dialog; these guards tell whether they still exist afterwards.
    const QPointer<CDisplayInstrDlg> self(this);
    QPointer<CDisplayAlertDlg> dlg = new CDisplayAlertDlg(this);
    dlg->m_strTitle = m_pInstr->GetAlertListTitle();
    dlg->m_aLines = m_pInstr->m_aMessages;
    dlg->exec();
    // The instrument may have been removed while the list was open.
    if (!self || !dlg)
        return;
    // The reset choice is read before the dialog is deleted; the model is checked again, since it
    // may be gone while this window still exists.
    const bool reset = dlg->m_bReset;
    delete dlg;
    if (reset && m_pInstr)
        m_pInstr->ResetAlerts();
}

void CDisplayInstrDlg::OnModelDestroying()
{
    // Runs while the model's members are still alive, so the chart view detaches from the model's
    // chart before that chart is destroyed. Clearing the pointer turns every handler into a no-op
    // and lets closeEvent close the window. deleteLater is used because this runs inside the
    // model's own signal.
    m_pInstr = nullptr;
    m_pChart->Detach();
    hide();
    deleteLater();
}
