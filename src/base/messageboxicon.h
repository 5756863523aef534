#pragma once

#include "base/userinterface.h"

#include <QMessageBox>

// The message box icon that shows a MsgIcon.
QMessageBox::Icon MessageBoxIcon(MsgIcon icon);
