#pragma once

#include "base/userinterface.h"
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
    // `removed` learns whether the instrument was removed: then the dialog closes.
    using RemoveFn = std::function<void(const QString& address, const QString& userCode,
                                        const QString& serial, CYesNoAnswer removed)>;

    CRemoveInstrDlg(const CInstrList& instruments, RemoveFn remove, QWidget* parent = nullptr);
    ~CRemoveInstrDlg() override;

    QTreeWidget* List() const { return m_pList; }

private:
    void OnRemove();

    RemoveFn m_fnRemove;
    QTreeWidget* m_pList = nullptr;
};
