/*
 * Passes every text change on as SignalFilterChanged, including the one made by the built-in clear
 * button.
 */
#include "guitoolkit/FilterLineEdit.h"

namespace OrvaneGUIToolkit {

CFilterLineEdit::CFilterLineEdit(QWidget* pParent) : CLineEdit(pParent) {
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, &CFilterLineEdit::SignalFilterChanged);
}

CFilterLineEdit::~CFilterLineEdit() = default;

}  // namespace OrvaneGUIToolkit
