#pragma once

#include <QString>

// One row of a stored file: time stamp and the five channels as text, exactly as the file
// holds them (value with unit suffix, or a placeholder such as "---").
class CDataItem
{
public:
    CDataItem() = default;
    virtual ~CDataItem() = default;
    CDataItem(const CDataItem&) = default;
    CDataItem& operator=(const CDataItem&) = default;

    QString m_strDateTime;
    QString m_strTemperature;
    QString m_strHumidity;
    QString m_strDewPoint;
    QString m_strPressure;
    QString m_strSpeed;
};
