/*
 * Shows a licence file read-only in a fixed-width font. ReadLicenseText() builds the text from the
 * pieces that ReadSettingsLines() returns and ends each piece with CR LF; GetText() returns
 * exactly what the dialog shows.
 */
#include "app/licensedlg.h"

#include "base/textfile.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Length limit passed to ReadSettingsLines(); the header describes it as at most 127 characters
// read at a time.
constexpr int kLineLimit = 127;
}

CLicenseDlg::CLicenseDlg(const QString& path, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Orvanta9 License"));
    m_pText = new QPlainTextEdit(this);
    m_pText->setReadOnly(true);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pText->setPlainText(ReadLicenseText(path));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLicenseDlg::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(buttons);
    resize(680, 460);
}

CLicenseDlg::~CLicenseDlg() = default;

QString CLicenseDlg::ReadLicenseText(const QString& path)
{
    QString text;
    // Each piece is decoded as UTF-8; when no pieces are returned, the text is empty.
    for (const QByteArray& piece : ReadSettingsLines(path, kLineLimit))
        text += QString::fromUtf8(piece) + QLatin1String("\r\n");
    return text;
}

QString CLicenseDlg::GetText() const
{
    return m_pText->toPlainText();
}
