#pragma once

#include <QDialog>

#include <functional>

class CStratovueApp;
class IUserInterface;

// Customize Plant: load another picture as "Plant.bmp", edit the current one in the user's
// image editor, and show the result with "Apply".
class CCustomizePlantDlg : public QDialog
{
    Q_OBJECT

public:
    using ReloadFn = std::function<void()>;

    CCustomizePlantDlg(CStratovueApp& app, IUserInterface& ui, ReloadFn reload,
                       QWidget* parent = nullptr);
    ~CCustomizePlantDlg() override;

    void OnLoadFromFile();
    void OnModifyCurrent();
    void OnApply();

private:
    CStratovueApp& m_app;
    IUserInterface& m_ui;
    ReloadFn m_fnReload;
};
