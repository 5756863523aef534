#include "monitor/instrwindowlayout.h"

#include "monitor/displayinstr.h"
#include "monitor/displayinstrdlg.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace {
// Dragging a window sends a move for every pixel: the file is written once it rests.
constexpr int kSaveDelayMs = 1000;

QList<QRect> AvailableScreens()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
} // namespace

CInstrWindowLayout::CInstrWindowLayout(const QString& path, QObject* parent)
    : QObject(parent), m_layout(path)
{
    m_layout.Load();
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &CInstrWindowLayout::Save);
}

CInstrWindowLayout::~CInstrWindowLayout()
{
    Save();
}

void CInstrWindowLayout::Track(CDisplayInstrDlg* window)
{
    m_aTracked.append(window);
    window->installEventFilter(this);
    connect(window, &QObject::destroyed, this, [this, window] {
        m_aTracked.removeOne(window);
        Save();
    });
}

bool CInstrWindowLayout::Restore(QWidget* window, int address)
{
    std::optional<QRect> saved = m_layout.Lookup(address);
    if (!saved)
        return false;
    // The size the window can take (a window of fixed size keeps its own), then the place
    // for that size. A window not shown yet learns its size limits from its layout.
    if (window->layout())
        window->layout()->activate();
    saved->setSize(
        saved->size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    m_bRestoring = true;
    window->setGeometry(PullOntoScreens(*saved, AvailableScreens()));
    m_bRestoring = false;
    return true;
}

void CInstrWindowLayout::Save()
{
    m_saveTimer.stop();
    if (!std::exchange(m_bChanged, false))
        return;
    m_layout.Save();
}

bool CInstrWindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        m_aTracked.contains(watched)) {
        auto* window = static_cast<CDisplayInstrDlg*>(watched);
        const CDisplayInstr* instr = window->GetInstr();
        // Only what the user sees and arranges: not the hidden window being placed, not a
        // minimised one, not the geometry being restored.
        if (instr && window->isVisible() && !window->isMinimized() && !m_bRestoring) {
            const std::optional<QRect> before = m_layout.Lookup(instr->m_nAddress);
            if (!before || *before != window->geometry()) {
                m_layout.Store(instr->m_nAddress, window->geometry());
                m_bChanged = true;
                m_saveTimer.start();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
