#pragma once

#include <QTreeView>

#include "guitoolkit/GuiToolkitExport.h"
#include "guitoolkit/ItemDataRole.h"

namespace OrvaneGUIToolkit {

// The toolkit's item views are tree views (so they select whole rows), which report every
// click on an item with SignalClicked as well as with clicked().
class GUITOOLKIT_API CAbstractItemView : public QTreeView {
    Q_OBJECT

public:
    explicit CAbstractItemView(QWidget* pParent = nullptr);
    ~CAbstractItemView() override;

signals:
    // The type is spelt in full so that connections by signature can name it.
    void SignalClicked(const QModelIndex& index, OrvaneGUIToolkit::CItemDataRole eRole);
};

}  // namespace OrvaneGUIToolkit
