/*
 * Shows the live instrument list in a tree view without branches. CRgbRoleProxy sits between the
 * model and the view and turns the model's 0xRRGGBB roles into brushes and its stale role into an
 * italic font, so the model needs no GUI types. CHotRowDelegate underlines the cell under the
 * mouse, which works because the view turns on mouse tracking. Column widths are set once from
 * sample texts, and a double click is passed on as RowActivated with the row number.
 */
#include "overview/livelistview.h"

#include "overview/livelistmodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>

namespace {
// Takes the low 24 bits as red, green and blue bytes: 0x123456 gives 0x12, 0x34 and 0x56, fully
// opaque.
QColor FromRgb(uint rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

} // namespace

void CHotRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // State_MouseOver is set only while the view tracks the mouse.
    if (option->state & QStyle::State_MouseOver)
        option->font.setUnderline(true);
}

CRgbRoleProxy::CRgbRoleProxy(int backgroundRole, int foregroundRole, int italicRole,
                             QObject* parent)
    : QIdentityProxyModel(parent), m_nBackgroundRole(backgroundRole),
      m_nForegroundRole(foregroundRole), m_nItalicRole(italicRole)
{
}

// A negative role number turns that mapping off. Where the source gives no value the result is
// empty too, so the view's own colours apply. Every other role passes through unchanged.
QVariant CRgbRoleProxy::data(const QModelIndex& index, int role) const
{
    const auto rgb = [&](int own) -> QVariant {
        const QVariant value = own < 0 ? QVariant() : QIdentityProxyModel::data(index, own);
        return value.isValid() ? QVariant(QBrush(FromRgb(value.toUInt()))) : QVariant();
    };
    switch (role) {
    case Qt::BackgroundRole:
        return rgb(m_nBackgroundRole);
    case Qt::ForegroundRole:
        return rgb(m_nForegroundRole);
    case Qt::FontRole:
        // Any font the source gives for FontRole is replaced here, so it never reaches the view.
        if (m_nItalicRole >= 0 && QIdentityProxyModel::data(index, m_nItalicRole).toBool()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return QVariant();
    default:
        return QIdentityProxyModel::data(index, role);
    }
}

CLiveListView::CLiveListView(CLiveListModel& model, QWidget* parent) : QTreeView(parent)
{
    // The proxy is parented to the view, which deletes it; the model is not owned.
    auto* proxy = new CRgbRoleProxy(LIVE_ROLE_BACKGROUND_RGB, LIVE_ROLE_FOREGROUND_RGB,
                                    LIVE_ROLE_STALE, this);
    proxy->setSourceModel(&model);
    setModel(proxy);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setMouseTracking(true);
    setItemDelegate(new CHotRowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    // Each column at least as wide as its header; values fit the usual readings.
    const QFontMetrics metrics = fontMetrics();
    QString widest[LIVE_COLUMN_COUNT];
    widest[LIVE_COL_ADDRESS] = QStringLiteral("000");
    widest[LIVE_COL_USER_CODE] = QStringLiteral("Instrument 00");
    widest[LIVE_COL_TEMPERATURE] = QStringLiteral("-000.0 \u00B0C");
    widest[LIVE_COL_HUMIDITY] = QStringLiteral("100.0 %RH");
    widest[LIVE_COL_STATE] = QStringLiteral("Offline, stale");
    widest[LIVE_COL_AGE] = QStringLiteral("00 min 00 s");
    widest[LIVE_COL_SERIAL] = QStringLiteral("00000000");
    for (int column = 0; column < LIVE_COLUMN_COUNT; ++column) {
        const QString heading = model.headerData(column, Qt::Horizontal).toString();
        // Adds 10 pixels of margin beyond the wider of the sample and the heading.
        header()->resizeSection(column, std::max(metrics.horizontalAdvance(widest[column]),
                                                 metrics.horizontalAdvance(heading)) +
                                            10);
    }
    // The identity proxy keeps the source's row numbers, so the row sent is also a row of
    // CLiveListModel and works with AddressAt().
    connect(this, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { Q_EMIT RowActivated(index.row()); });
}
