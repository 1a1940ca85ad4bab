#pragma once

#include <QPoint>
#include <QString>

#include "guitoolkit/GuiToolkitExport.h"

class QWidget;

namespace OrvaneGUIToolkit {

// The toolkit's tool tip: a message shown at a place on the screen, as Qt's tool tip shows it
// (it goes when the pointer moves away or after a while). The widget, when given, is the one
// the tip belongs to; it may be null.
class GUITOOLKIT_API CToolTip {
public:
    static void ShowText(const QPoint& ptGlobal, const QString& strText,
                         QWidget* pWidget = nullptr);
};

}  // namespace OrvaneGUIToolkit
