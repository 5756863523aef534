/*
 * Implements the windowed IUserInterface. Message() shows non-modal boxes and keeps them in
 * m_aBoxes, so the same message arriving again updates the open box instead of opening another.
 * Ask() and ChooseFile() do not open anything themselves: each queues a factory in m_aWaiting and
 * calls ShowNextQuestion(), which opens one dialog at a time, tracks it in m_pQuestion and, when
 * it finishes, opens the next. The wait window is made on first use. The destructor deletes
 * whatever is still open.
 */
#include "app/guiuserinterface.h"

#include "base/messageboxicon.h"
#include "link/waitgetstatusdlg.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString kTitle = QStringLiteral("Stratovue");
// Dynamic property on a box that counts the repeats of its message; a box that has never repeated
// has no property, which reads as 0.
const char* const kRepeatsProperty = "svRepeats";
} // namespace

CGuiUserInterface::CGuiUserInterface(QWidget* parent) : m_pParent(parent) {}

CGuiUserInterface::~CGuiUserInterface()
{
    // The queued factories are dropped without running, so the answers of questions never shown
    // are never called.
    m_aWaiting.clear();
    // QPointer is null for a dialog already deleted through WA_DeleteOnClose, and deleting null
    // does nothing.
    delete m_pQuestion.data();
    for (const QPointer<QMessageBox>& box : std::as_const(m_aBoxes))
        delete box.data();
    delete m_pWait.data();
}

void CGuiUserInterface::SetParentWidget(QWidget* parent)
{
    m_pParent = parent;
}

CWaitGetStatusDlg* CGuiUserInterface::WaitWindow()
{
    // The window gets the parent set at its first use; a later SetParentWidget() does not move it
    // to the new parent.
    if (!m_pWait)
        m_pWait = new CWaitGetStatusDlg(m_pParent);
    return m_pWait;
}

QList<QMessageBox*> CGuiUserInterface::OpenMessageBoxes() const
{
    QList<QMessageBox*> boxes;
    // Deleted boxes read as null through QPointer and are skipped, as are hidden ones.
    for (const QPointer<QMessageBox>& box : m_aBoxes)
        if (box && box->isVisible())
            boxes.append(box.data());
    return boxes;
}

QWidget* CGuiUserInterface::BoxParent() const
{
    // A box under a modal dialog must belong to it, or the dialog would keep its button from
    // being pressed.
    QWidget* parent = QApplication::activeModalWidget();
    // Without a modal widget the box goes to the parent set by SetParentWidget(), which may be
    // null.
    return parent ? parent : m_pParent.data();
}

void CGuiUserInterface::Message(const QString& text, MsgIcon icon)
{
    // Entries for boxes that were closed (deleted on close, so null) or hidden are dropped first,
    // so the loop below only touches live boxes and the list does not grow without end.
    m_aBoxes.removeIf([](const QPointer<QMessageBox>& box) { return !box || !box->isVisible(); });
    const QMessageBox::Icon boxIcon = MessageBoxIcon(icon);
    for (const QPointer<QMessageBox>& open : std::as_const(m_aBoxes)) {
        // A repeat needs the same text and the same icon: the same text under a different icon
        // opens a new box.
        if (open->text() != text || open->icon() != boxIcon)
            continue;
        // The first repeat reads the missing property as 0 and shows "Repeated 1 times"; the next
        // one shows 2.
        const int repeats = open->property(kRepeatsProperty).toInt() + 1;
        open->setProperty(kRepeatsProperty, repeats);
        open->setInformativeText(
            QStringLiteral("Repeated %1 times while this box was open.").arg(repeats));
        open->raise();
        return;
    }
    // Non-modal and show(), not exec(): Message() returns at once and the box deletes itself when
    // closed.
    auto* box = new QMessageBox(boxIcon, kTitle, text, QMessageBox::Ok, BoxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_aBoxes.append(box);
}

void CGuiUserInterface::Ask(const QString& text, MsgIcon icon, CYesNoAnswer answer)
{
    // Only a factory is queued; the box is built when its turn comes, with the parent that is
    // current at that time.
    m_aWaiting.push_back([this, text, icon, answer = std::move(answer)]() -> QDialog* {
        auto* box = new QMessageBox(MessageBoxIcon(icon), kTitle, text,
                                    QMessageBox::Yes | QMessageBox::No, BoxParent());
        box->setDefaultButton(QMessageBox::Yes);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        // The box itself is the connection's context, so the answer runs once, as the box
        // finishes; any button other than Yes answers false.
        QObject::connect(box, &QMessageBox::finished, box,
                         [answer](int result) { answer(result == QMessageBox::Yes); });
        box->show();
        return box;
    });
    // Opens this question at once only when no other question or file dialog is on screen.
    ShowNextQuestion();
}

void CGuiUserInterface::ChooseFile(const SFileChoice& choice, CFileAnswer answer)
{
    m_aWaiting.push_back([this, choice, answer = std::move(answer)]() -> QDialog* {
        auto* dialog =
            new QFileDialog(BoxParent(), choice.strCaption, choice.strFolder, choice.strFilter);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        // A save dialog accepts a name that does not exist yet; an open dialog only an existing
        // file.
        dialog->setAcceptMode(choice.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(choice.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!choice.strDefaultExt.isEmpty())
            dialog->setDefaultSuffix(choice.strDefaultExt);
        if (!choice.strDefaultName.isEmpty()) {
            QString name = choice.strDefaultName;
            if (!choice.strDefaultExt.isEmpty())
                name += QLatin1Char('.') + choice.strDefaultExt;
            // With default name "Stratovue" and extension "idn", the dialog starts on
            // "Stratovue.idn".
            dialog->selectFile(name);
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
            const QStringList files = dialog->selectedFiles();
            // Cancel, or an accept with nothing selected, answers an empty string.
            answer(result == QDialog::Accepted && !files.isEmpty() ? files.constFirst()
                                                                   : QString());
        });
        dialog->show();
        return dialog;
    });
    ShowNextQuestion();
}

void CGuiUserInterface::ShowNextQuestion()
{
    // Only one question at a time: with one on screen, or none queued, nothing happens here.
    if (m_pQuestion || m_aWaiting.empty())
        return;
    // The factory is moved out before it is popped, because popping destroys the queue's copy.
    const std::function<QDialog*()> open = std::move(m_aWaiting.front());
    m_aWaiting.pop_front();
    m_pQuestion = open();
    // The next one opens once this one is answered (after its answer, which may raise more).
    QObject::connect(m_pQuestion, &QDialog::finished, m_pQuestion, [this] {
        m_pQuestion = nullptr;
        ShowNextQuestion();
    });
}

void CGuiUserInterface::SetWaitText(const QString& text)
{
    // Empty text only hides the wait window and never creates it.
    if (text.isEmpty()) {
        if (m_pWait)
            m_pWait->hide();
        return;
    }
    CWaitGetStatusDlg* wait = WaitWindow();
    wait->SetText(text);
    wait->show();
    wait->raise();
}
