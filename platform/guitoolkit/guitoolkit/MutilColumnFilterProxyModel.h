#pragma once

#include <QRegExp>
#include <QSortFilterProxyModel>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// A sort and filter proxy with a second, custom filter that looks at every column: a row
// stays when the display text of any of its columns contains a match of the custom filter
// (an empty filter keeps every row). The proxy's own filter expression still applies to its
// key column; a row must pass both.
class GUITOOLKIT_API CMutilColumnFilterProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit CMutilColumnFilterProxyModel(QObject* pParent = nullptr);
    ~CMutilColumnFilterProxyModel() override;

    // Takes the filter and filters the rows again at once.
    void SetCoustomFilter(const QRegExp& rxFilter);
    QRegExp GetCoustomFilter() const;

protected:
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const override;

private:
    QRegExp m_rxCustomFilter;
};

}  // namespace OrvaneGUIToolkit
