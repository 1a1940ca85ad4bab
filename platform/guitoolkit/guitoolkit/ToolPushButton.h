#pragma once

#include <QToolButton>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// The flat button of the toolkit's button bars: raised only under the pointer, its text
// beside its icon unless the caller chooses another style.
class GUITOOLKIT_API CToolPushButton : public QToolButton {
    Q_OBJECT

public:
    explicit CToolPushButton(QWidget* pParent = nullptr);
    ~CToolPushButton() override;
};

}  // namespace OrvaneGUIToolkit
