#pragma once

#include "guitoolkit/AbstractItemView.h"
#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// A flat table drawn by a tree view: no root decoration or expanding, rows of one height,
// focus drawn across the whole row.
class GUITOOLKIT_API CTableView : public CAbstractItemView {
    Q_OBJECT

public:
    explicit CTableView(QWidget* pParent = nullptr);
    ~CTableView() override;
};

}  // namespace OrvaneGUIToolkit
