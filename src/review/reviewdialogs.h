#pragma once

#include <QDialog>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

// Colour of a channel (0 temperature to 4 speed) in series, header marks and settings.
QColor ChannelColor(int nChannel);
// A small square in the channel's colour, as the header cells and check boxes show it.
QIcon ChannelMarkIcon(int nChannel);

// Table header that draws the channel colour mark beside the text of every section whose
// model gives one (CReviewTableModel::ChannelMarkRole).
class CChannelHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    explicit CChannelHeaderView(QWidget* pParent = nullptr);

protected:
    void paintSection(QPainter* pPainter, const QRect& rc, int nSection) const override;
    QSize sectionSizeFromContents(int nSection) const override;
};

// Column 0 of a viewer's table: every row shows the viewer's row icon before its time.
class CRowIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& index) const override;
};

// "Graph Settings": which of the five channels the graph shows.
class CGraphSettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CGraphSettingDlg(QWidget* pParent = nullptr);

    // Channel order temperature, humidity, dew point, pressure, speed; 1 = shown.
    std::array<int, 5> m_aChannel{1, 1, 1, 1, 1};

    void SetChecks(const std::array<int, 5>& aChannel);
    // The checks as they stand; the caller takes them however the dialog was closed.
    std::array<int, 5> GetChecks() const;
    QCheckBox* Check(int nChannel) const { return m_aChecks.at(nChannel); }

private:
    std::array<QCheckBox*, 5> m_aChecks{};
};

// "Graph time format": 0 date and time, 1 date only, 2 time only.
class CGraphTimeFormatDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CGraphTimeFormatDlg(int nFormat, QWidget* pParent = nullptr);
    int GetFormat() const;
    void SetFormat(int nFormat);

private:
    QButtonGroup* m_pGroup;
};

// "Stratovue": the print title and whether the table (0) or the graph (1) is printed.
class CSelDocToPrintDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CSelDocToPrintDlg(const QString& strTitle, QWidget* pParent = nullptr);
    QString GetTitle() const;
    int GetChoice() const;
    void SetChoice(int nChoice);

private:
    QLineEdit* m_pTitle;
    QButtonGroup* m_pGroup;
};
