/*
 * Maps MsgIcon kinds to Qt icons: Exclamation to Warning, Error to Critical.
 */
#include "base/messageboxicon.h"

QMessageBox::Icon MessageBoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        // None, and any other value, gives no icon.
        break;
    }
    return QMessageBox::NoIcon;
}
