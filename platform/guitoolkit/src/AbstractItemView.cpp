/*
 * Passes a click on an item on as SignalClicked with the display role; registering CItemDataRole
 * lets that argument travel through queued connections too.
 */
#include "guitoolkit/AbstractItemView.h"

namespace OrvaneGUIToolkit {

CAbstractItemView::CAbstractItemView(QWidget* pParent) : QTreeView(pParent) {
    qRegisterMetaType<OrvaneGUIToolkit::CItemDataRole>("OrvaneGUIToolkit::CItemDataRole");
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit SignalClicked(index, ItemDataRole_Display); });
}

CAbstractItemView::~CAbstractItemView() = default;

}  // namespace OrvaneGUIToolkit
