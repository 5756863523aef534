#pragma once

#include <QObject>

// The program-wide graph time format: which part of a row's time text labels the graphs'
// time axis and tooltip. The main window holds the program's one instance; every graph
// follows it through Changed, so a choice made in one viewer shows in all open graphs.
class CGraphTimeFormat : public QObject
{
    Q_OBJECT
public:
    // 0 date and time, 1 date only, 2 time only (GraphTimeFormat in graphmath.h).
    explicit CGraphTimeFormat(int nFormat = 0, QObject* pParent = nullptr);

    int Get() const { return m_nFormat; }
    // Values other than 0, 1 and 2 are ignored; Changed is emitted only on a real change.
    void Set(int nFormat);

Q_SIGNALS:
    void Changed(int nFormat);

private:
    int m_nFormat = 0;
};
