/*
 * Sets two QToolButton properties at construction; callers can change both afterwards.
 */
#include "guitoolkit/ToolPushButton.h"

namespace OrvaneGUIToolkit {

CToolPushButton::CToolPushButton(QWidget* pParent) : QToolButton(pParent) {
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

CToolPushButton::~CToolPushButton() = default;

}  // namespace OrvaneGUIToolkit
