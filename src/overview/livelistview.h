#pragma once

#include <QIdentityProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>

class CLiveListModel;

// The row under the mouse is underlined, so an instrument list reads as a set of links to the
// instrument windows.
class CHotRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// Shows colours a model gives as 0xRRGGBB in roles of its own as Qt's brushes, and greys a
// stale row's values in italics. The models stay free of Qt Gui.
class CRgbRoleProxy : public QIdentityProxyModel
{
    Q_OBJECT

public:
    // A role of -1 is not there.
    CRgbRoleProxy(int backgroundRole, int foregroundRole, int italicRole, QObject* parent);

    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_nBackgroundRole;
    int m_nForegroundRole;
    int m_nItalicRole;
};

// The main view's live instrument list: a row per instrument, dragged by the row onto the
// plant picture to place its marker, double-clicked to bring its window.
class CLiveListView : public QTreeView
{
    Q_OBJECT

public:
    CLiveListView(CLiveListModel& model, QWidget* parent = nullptr);

Q_SIGNALS:
    void RowActivated(int row);
};
