#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <string>

class QAbstractButton;
class QAbstractItemModel;
class QSortFilterProxyModel;
class QTreeView;

namespace Tamber {
class CUpgradeServerMgrFrame;
}  // namespace Tamber

namespace TamberTest {

// One management page for a test, with what a test looks at: its widgets by their object
// names, the view, the proxy and the table model. Deletes the page and its navigation model,
// as the host does.
class CFramePage {
public:
    static constexpr int kWaitMs = 20000;

    CFramePage();
    ~CFramePage();
    CFramePage(const CFramePage&) = delete;
    CFramePage& operator=(const CFramePage&) = delete;

    Tamber::CUpgradeServerMgrFrame* Frame() const { return m_pFrame; }
    QTreeView* View() const;
    QSortFilterProxyModel* Proxy() const;
    QAbstractItemModel* Table() const;
    QAbstractButton* Button(const char* pszObjectName) const;
    QString Heading() const;

    // Shown on the screen and laid out.
    bool Show();
    // Until the table model holds that many rows (they come through the notification loop).
    bool WaitForRows(int iRows) const;

    // Column 0 of the view's rows, in the view's order.
    QStringList Names() const;
    // The view row showing that nick name; -1 when none.
    int RowOf(const QString& strName) const;
    std::string GuidAt(int iViewRow) const;
    // Selects the view rows, in this order, as clicks with Ctrl would; none clears it.
    void SelectRows(const QList<int>& listRows) const;
    // Which buttons are enabled: "add", "modify", "remove", in this order, space separated.
    QString EnabledButtons() const;

private:
    Tamber::CUpgradeServerMgrFrame* m_pFrame;
};

}  // namespace TamberTest
