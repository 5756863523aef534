/*
 * Shows a local HTML file in a non-modal dialog with a text browser. The page is loaded once, in
 * the constructor, and OK only hides the dialog, so the same dialog and page can be shown again.
 */
#include "app/handbookdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

CHandBookDlg::CHandBookDlg(const QString& path, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Handbook"));
    setModal(false);
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // hide(), not accept(): the dialog and its loaded page are kept for the next time.
    connect(buttons, &QDialogButtonBox::accepted, this, &CHandBookDlg::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pBrowser);
    layout->addWidget(buttons);
    resize(755, 562);

    // The page is loaded synchronously, so the wait cursor covers the load and is restored right
    // after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pBrowser->setSource(QUrl::fromLocalFile(path));
    QApplication::restoreOverrideCursor();
}

CHandBookDlg::~CHandBookDlg() = default;
