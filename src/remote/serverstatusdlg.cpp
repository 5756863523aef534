/*
 * A dialog that holds the server log in a sorted list, with OK and Cancel below it. Lines are
 * added one at a time and can be read back as text.
 */
#include "remote/serverstatusdlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CServerStatusDlg::CServerStatusDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Server Status"));
    m_pLog = new QListWidget(this);
    m_pLog->setSortingEnabled(true);
    m_pLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both only hide the window.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::hide);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLog);
    layout->addWidget(buttons);
    resize(520, 260);
}

void CServerStatusDlg::AddLogLine(const QString& line)
{
    m_pLog->addItem(line);
    // Sorting puts a new line wherever its text falls, so this scroll shows the end of the list
    // and not necessarily the line just added.
    m_pLog->scrollToBottom();
}

QStringList CServerStatusDlg::LogLines() const
{
    QStringList lines;
    for (int i = 0; i < m_pLog->count(); ++i)
        lines << m_pLog->item(i)->text();
    return lines;
}
