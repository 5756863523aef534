#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class IUserInterface;
class QComboBox;

// "Add new instrument": the user picks a free bus address and "Add" hands it to the link,
// which refuses an address in use (the dialog then stays open) or starts the addition.
class CAddNewInstrDlg : public QDialog
{
    Q_OBJECT

public:
    // True when the addition was started and the dialog may close.
    using AddFn = std::function<bool(int address)>;

    CAddNewInstrDlg(const QStringList& addressList, IUserInterface& ui, AddFn add,
                    QWidget* parent = nullptr);
    ~CAddNewInstrDlg() override;

    // The chosen address, valid after the dialog was accepted; -1 otherwise.
    int SelectedAddress() const { return m_nAddress; }
    QComboBox* AddressCombo() const { return m_pAddress; }

    void accept() override;

private:
    void OnSelectionChanged(int index);

    IUserInterface& m_ui;
    AddFn m_fnAdd;
    QComboBox* m_pAddress = nullptr;
    int m_nAddress = -1;
};
