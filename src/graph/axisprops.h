#pragma once

#include <QString>

// Title, unit and precision of one axis, with the three value formats derived from them.
class CAxisProps
{
public:
    CAxisProps();

    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetUnit() const { return m_strUnit; }
    int GetPrecision() const { return m_nPrecision; }
    void Set(const QString& strTitle, const QString& strUnit, int nPrecision);

    // The printf-style formats: 0 value, 1 value and unit, 2 title, value and unit. Title and
    // unit stand in them as literal text ("%" doubled).
    QString GetFormat(int nKind) const;
    // Kind 0, 1 or 2 as above; any other kind gives an empty text.
    QString Format(double dValue, int nKind) const;
    // "title, unit" as shown beside the ruler.
    QString GetCaption() const;

private:
    void RebuildFormats();

    QString m_strTitle;
    QString m_strUnit;
    int m_nPrecision = 3;
    QString m_aFormats[3];
};
