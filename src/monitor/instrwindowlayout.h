#pragma once

#include "monitor/windowlayout.h"

#include <QList>
#include <QObject>
#include <QTimer>

class CDisplayInstrDlg;
class QWidget;

// Keeps the instrument windows where the user put them: follows each window's moves and
// resizes under its instrument's address, writes them to the layout file a moment after the
// last change (and when a window goes), and gives a window made again its saved geometry,
// pulled onto the screens there are now.
class CInstrWindowLayout : public QObject
{
    Q_OBJECT

public:
    CInstrWindowLayout(const QString& path, QObject* parent = nullptr);
    ~CInstrWindowLayout() override;

    // Follows the window from now on, under the address its instrument has at each change
    // (the setup dialog can give the instrument a new one).
    void Track(CDisplayInstrDlg* window);
    // Gives the window its saved geometry; false when none is saved for the address.
    bool Restore(QWidget* window, int address);
    // Writes the file now when something changed since the last write.
    void Save();
    const CWindowLayout& Layout() const { return m_layout; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWindowLayout m_layout;
    QList<QObject*> m_aTracked;
    QTimer m_saveTimer;
    bool m_bChanged = false;
    bool m_bRestoring = false;
};
