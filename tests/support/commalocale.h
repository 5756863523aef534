#pragma once

#include <QLocale>

#include <clocale>
#include <string>

// Puts the process into a comma-decimal desktop locale (Italian) for the life of the object:
// the C library's locale, as Qt sets it from LANG at start-up, and Qt's default locale. The
// test suite also runs whole under LANG=it_IT.UTF-8; this makes single tests independent of
// how they were started. IsActive() is false when the system lacks the locale.
class CCommaDecimalLocale
{
public:
    CCommaDecimalLocale()
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_strSaved = current ? current : "C";
        m_savedDefault = QLocale();
        for (const char* name : {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_bActive = true;
                break;
            }
        }
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }
    ~CCommaDecimalLocale()
    {
        std::setlocale(LC_ALL, m_strSaved.c_str());
        QLocale::setDefault(m_savedDefault);
    }
    CCommaDecimalLocale(const CCommaDecimalLocale&) = delete;
    CCommaDecimalLocale& operator=(const CCommaDecimalLocale&) = delete;

    bool IsActive() const { return m_bActive; }

private:
    std::string m_strSaved;
    QLocale m_savedDefault;
    bool m_bActive = false;
};
