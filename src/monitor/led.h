#pragma once

#include <QColor>
#include <QWidget>

// A round indicator lamp: lit in its colour, dark otherwise.
class CLed : public QWidget
{
    Q_OBJECT

public:
    explicit CLed(QWidget* parent = nullptr);

    void SetOn(bool on);
    bool IsOn() const { return m_bOn; }
    void SetColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bOn = false;
    QColor m_color = QColor(230, 30, 30);
};
