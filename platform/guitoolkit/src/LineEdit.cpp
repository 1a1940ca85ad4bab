/*
 * Leaves QLineEdit's behaviour as it is; CFilterLineEdit and CValidateLineEdit build on it.
 */
#include "guitoolkit/LineEdit.h"

namespace OrvaneGUIToolkit {

CLineEdit::CLineEdit(QWidget* pParent) : QLineEdit(pParent) {}

CLineEdit::~CLineEdit() = default;

}  // namespace OrvaneGUIToolkit
