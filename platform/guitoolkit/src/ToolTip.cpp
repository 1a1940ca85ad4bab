/*
 * Hands the call to QToolTip unchanged, leaving display time to Qt.
 */
#include "guitoolkit/ToolTip.h"

#include <QToolTip>

namespace OrvaneGUIToolkit {

void CToolTip::ShowText(const QPoint& ptGlobal, const QString& strText, QWidget* pWidget) {
    QToolTip::showText(ptGlobal, strText, pWidget);
}

}  // namespace OrvaneGUIToolkit
