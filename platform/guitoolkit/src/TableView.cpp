/*
 * Turns the tree view into a flat table; equal row heights spare it measuring every row.
 */
#include "guitoolkit/TableView.h"

namespace OrvaneGUIToolkit {

CTableView::CTableView(QWidget* pParent) : CAbstractItemView(pParent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
}

CTableView::~CTableView() = default;

}  // namespace OrvaneGUIToolkit
