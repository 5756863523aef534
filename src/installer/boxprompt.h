#pragma once

#include "installer/setupprompt.h"

class QWidget;

// ISetupPrompt with window-modal message boxes opened without a nested event loop, and
// timers for the pauses.
class CBoxPrompt : public ISetupPrompt
{
public:
    explicit CBoxPrompt(const QString& caption) : m_strCaption(caption) {}
    void SetParentWidget(QWidget* parent) { m_pParent = parent; }

    void Message(const QString& text, MsgIcon icon, std::function<void()> done) override;
    void Ask(const QString& text, const QString& yes, const QString& no,
             std::function<void(bool)> answer) override;
    void Pause(int ms, std::function<void()> done) override;

private:
    QString m_strCaption;
    QWidget* m_pParent = nullptr;
};
