#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>

#include <optional>

// Where the instrument windows were, kept beside "NetConfig.ini" so that a window made again
// (after a reconnect or a restart) opens where the user left it.
inline constexpr const char* WINDOW_LAYOUT_INI = "WindowLayout.ini";
// How much of a window must show on a screen for it to stay where it was saved.
inline constexpr int LAYOUT_MIN_VISIBLE = 48;

// The saved geometry (position and size of the window's inside) of each instrument window by
// instrument address. One line per instrument, "ADDR=005;X=120;Y=-40;W=420;H=300" with CR LF,
// whole decimal numbers whatever the desktop's locale; lines it cannot read are skipped.
class CWindowLayout
{
public:
    explicit CWindowLayout(const QString& path = QString());

    QString Path() const { return m_strPath; }
    // Reads the file; a missing file is an empty layout. False when it exists but cannot be
    // read.
    bool Load();
    // Writes the whole file again (atomically); false when it cannot be written.
    bool Save() const;

    void Store(int address, const QRect& geometry);
    std::optional<QRect> Lookup(int address) const;
    bool IsEmpty() const { return m_mapGeometry.isEmpty(); }

private:
    QString m_strPath;
    QMap<int, QRect> m_mapGeometry;
};

// A window stays where it is when a screen shows at least LAYOUT_MIN_VISIBLE pixels of it each
// way with its top edge on that screen (so its title bar can be taken). Otherwise it goes onto
// the screen nearest to it, wholly inside, shrunk to that screen when larger. Without screens
// it stays as it is.
QRect PullOntoScreens(const QRect& window, const QList<QRect>& screens);
