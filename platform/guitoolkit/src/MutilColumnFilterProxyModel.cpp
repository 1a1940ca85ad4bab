/*
 * Filters rows by two conditions that must both hold: the base class's own filter, and a custom
 * expression found in the display text of at least one column.
 */
#include "guitoolkit/MutilColumnFilterProxyModel.h"

namespace OrvaneGUIToolkit {

CMutilColumnFilterProxyModel::CMutilColumnFilterProxyModel(QObject* pParent)
    : QSortFilterProxyModel(pParent) {}

CMutilColumnFilterProxyModel::~CMutilColumnFilterProxyModel() = default;

void CMutilColumnFilterProxyModel::SetCoustomFilter(const QRegExp& rxFilter) {
    m_rxCustomFilter = rxFilter;
    // Rows are tested again only when the proxy is told to; without this the old result would stay
    // in view.
    invalidateFilter();
}

QRegExp CMutilColumnFilterProxyModel::GetCoustomFilter() const {
    return m_rxCustomFilter;
}

bool CMutilColumnFilterProxyModel::filterAcceptsRow(int iSourceRow,
                                                    const QModelIndex& sourceParent) const {
    if (!QSortFilterProxyModel::filterAcceptsRow(iSourceRow, sourceParent)) {
        return false;
    }
    if (m_rxCustomFilter.isEmpty()) {
        return true;
    }
    const QAbstractItemModel* pSource = sourceModel();
    const int iColumns = pSource->columnCount(sourceParent);
    for (int iColumn = 0; iColumn < iColumns; ++iColumn) {
        const QString strText =
            pSource->index(iSourceRow, iColumn, sourceParent).data(Qt::DisplayRole).toString();
        // A match anywhere in the text is enough unless the expression itself is anchored.
        if (strText.contains(m_rxCustomFilter)) {
            return true;
        }
    }
    return false;
}

}  // namespace OrvaneGUIToolkit
