/*
 * Stores one window rectangle per instrument address and keeps them in a text file, one
 * "ADDR=…;X=…;Y=…;W=…;H=…" line each. Load replaces the map with every line that parses and checks
 * out, and silently drops the rest. Save writes the lines in ascending address order through
 * QSaveFile. Store and Lookup read and write the map in memory, and nothing touches the file until
 * Save. PullOntoScreens moves a remembered rectangle back onto the nearest screen when it is no
 * longer shown well enough.
 */
#include "monitor/windowlayout.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {
// A size beyond any screen is a damaged line, not a window.
constexpr int kMaxExtent = 100000;

std::optional<int> WholeNumber(const QByteArray& text)
{
    int value = 0;
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    // from_chars does not accept a leading '+' or whitespace, and the ptr check rejects trailing
    // text, so "+5", " 5" and "5a" all fail.
    if (result.ec != std::errc() || result.ptr != end || text.isEmpty())
        return std::nullopt;
    return value;
}

// "ADDR=005;X=120;Y=-40;W=420;H=300" -> address and geometry.
bool ParseLine(const QByteArray& line, int* pAddress, QRect* pGeometry)
{
    QMap<QByteArray, int> values;
    // Trimming removes the "\r" that Save writes. A blank line becomes one empty field with no
    // '=', so it is rejected.
    for (const QByteArray& field : line.trimmed().split(';')) {
        const int eq = field.indexOf('=');
        // Rejects a field with no '=' as well as one with an empty key.
        if (eq <= 0)
            return false;
        const std::optional<int> value = WholeNumber(field.mid(eq + 1));
        if (!value)
            return false;
        // A repeated key keeps its last value. Unknown keys are accepted and then ignored.
        values.insert(field.left(eq), *value);
    }
    for (const char* key : {"ADDR", "X", "Y", "W", "H"})
        if (!values.contains(key))
            return false;
    const int address = values.value("ADDR");
    const int w = values.value("W");
    const int h = values.value("H");
    const int x = values.value("X");
    const int y = values.value("Y");
    if (address < 0 || address > 255 || w <= 0 || h <= 0 || w > kMaxExtent || h > kMaxExtent ||
        std::abs(x) > kMaxExtent || std::abs(y) > kMaxExtent)
        return false;
    *pAddress = address;
    *pGeometry = QRect(x, y, w, h);
    return true;
}

QByteArray FormatLine(int address, const QRect& g)
{
    char addr[8];
    // "%03d" writes 5 as "005". The whole line is then, for example,
    // "ADDR=005;X=120;Y=-40;W=420;H=300\r\n", which ParseLine reads back.
    std::snprintf(addr, sizeof addr, "%03d", address);
    return "ADDR=" + QByteArray(addr) + ";X=" + QByteArray::number(g.x()) +
           ";Y=" + QByteArray::number(g.y()) + ";W=" + QByteArray::number(g.width()) +
           ";H=" + QByteArray::number(g.height()) + "\r\n";
}

// Squared distance from a point to the nearest point of a rectangle (0 inside it).
qint64 DistanceSquared(const QPoint& p, const QRect& r)
{
    // QRect's right() and bottom() are the last pixel inside, so a point on them is at distance 0.
    const qint64 dx = p.x() < r.left()    ? r.left() - p.x()
                      : p.x() > r.right() ? p.x() - r.right()
                                          : 0;
    const qint64 dy = p.y() < r.top()      ? r.top() - p.y()
                      : p.y() > r.bottom() ? p.y() - r.bottom()
                                           : 0;
    return dx * dx + dy * dy;
}
} // namespace

CWindowLayout::CWindowLayout(const QString& path) : m_strPath(path) {}

bool CWindowLayout::Load()
{
    // Cleared first, so a missing file leaves an empty layout and returns true. An unopenable file
    // returns false, also with an empty layout.
    m_mapGeometry.clear();
    QFile file(m_strPath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Splitting on '\n' alone is enough for CRLF files, because ParseLine trims. If an address
    // appears twice, the later line wins.
    for (const QByteArray& line : file.readAll().split('\n')) {
        int address = -1;
        QRect geometry;
        if (ParseLine(line, &address, &geometry))
            m_mapGeometry.insert(address, geometry);
    }
    return true;
}

bool CWindowLayout::Save() const
{
    QByteArray text;
    for (auto it = m_mapGeometry.cbegin(); it != m_mapGeometry.cend(); ++it)
        text += FormatLine(it.key(), it.value());
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // save leaves the old layout in place.
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

void CWindowLayout::Store(int address, const QRect& geometry)
{
    // Addresses outside 0..255 and rectangles without a positive width and height are ignored,
    // matching what Load accepts.
    if (address < 0 || address > 255 || !geometry.isValid())
        return;
    m_mapGeometry.insert(address, geometry);
}

std::optional<QRect> CWindowLayout::Lookup(int address) const
{
    const auto it = m_mapGeometry.constFind(address);
    if (it == m_mapGeometry.cend())
        return std::nullopt;
    return *it;
}

QRect PullOntoScreens(const QRect& window, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return window;
    for (const QRect& screen : screens) {
        const QRect shown = window & screen;
        // The window is kept if some screen shows at least LAYOUT_MIN_VISIBLE pixels of it in each
        // direction (or its whole size if smaller) and holds its top edge, so the top stays
        // reachable.
        if (shown.width() >= std::min(LAYOUT_MIN_VISIBLE, window.width()) &&
            shown.height() >= std::min(LAYOUT_MIN_VISIBLE, window.height()) &&
            window.top() >= screen.top() && window.top() <= screen.bottom())
            return window;
    }
    const QRect* nearest = &screens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    // Otherwise the screen nearest the window's centre is used. Because the test is strict, the
    // first screen wins a tie.
    for (const QRect& screen : screens) {
        const qint64 d = DistanceSquared(window.center(), screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    const QRect& s = *nearest;
    // Shrunk to fit, then clamped inside. For example, (-500,100,400,300) against screen
    // (0,0,1920,1080) keeps its 400x300 size and moves to x = 0.
    const int w = std::min(window.width(), s.width());
    const int h = std::min(window.height(), s.height());
    const int x = std::clamp(window.x(), s.left(), s.left() + s.width() - w);
    const int y = std::clamp(window.y(), s.top(), s.top() + s.height() - h);
    return QRect(x, y, w, h);
}
