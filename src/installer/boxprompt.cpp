/*
 * Implements the prompt with QMessageBox windows opened by open(). Each call therefore returns at
 * once, and its callback runs from the box's finished signal. Boxes delete themselves when closed.
 * Pauses are single-shot timers; when a parent widget is set, the timer is tied to it, so the
 * callback is dropped if that widget is destroyed first.
 */
#include "installer/boxprompt.h"

#include "base/messageboxicon.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

void CBoxPrompt::Message(const QString& text, MsgIcon icon, std::function<void()> done)
{
    auto* box =
        new QMessageBox(MessageBoxIcon(icon), m_strCaption, text, QMessageBox::Ok, m_pParent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)] { done(); });
    box->open();
}

void CBoxPrompt::Ask(const QString& text, const QString& yes, const QString& no,
                     std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Question, m_strCaption, text,
                                QMessageBox::Yes | QMessageBox::No, m_pParent);
    box->button(QMessageBox::Yes)->setText(yes);
    box->button(QMessageBox::No)->setText(no);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [answer = std::move(answer)](int result) {
        // Only the Yes button's result gives true; any other result gives false.
        answer(result == QMessageBox::Yes);
    });
    box->open();
}

void CBoxPrompt::Pause(int ms, std::function<void()> done)
{
    if (m_pParent)
        QTimer::singleShot(ms, m_pParent, std::move(done));
    else
        QTimer::singleShot(ms, std::move(done));
}
