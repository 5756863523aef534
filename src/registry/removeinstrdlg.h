#pragma once

#include "registry/instrstatus.h"

#include <QDialog>

#include <functional>

class QTreeWidget;

// "Remove Instrument": the user picks one of the known instruments and "Remove" hands the
// row's texts to the link, which asks for confirmation and takes the instrument out of the
// program (window, list, address list, NetConfig.ini).
class CRemoveInstrDlg : public QDialog
{
    Q_OBJECT

public:
    // True when the instrument was removed and the dialog may close.
    using RemoveFn =
        std::function<bool(const QString& address, const QString& userCode, const QString& serial)>;

    CRemoveInstrDlg(const CInstrList& instruments, RemoveFn remove, QWidget* parent = nullptr);
    ~CRemoveInstrDlg() override;

    QTreeWidget* List() const { return m_pList; }

private:
    void OnRemove();

    RemoveFn m_fnRemove;
    QTreeWidget* m_pList = nullptr;
};
