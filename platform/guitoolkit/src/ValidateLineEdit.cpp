/*
 * Mirrors whether a line edit's text is acceptable into its dynamic property "valid" on each text
 * change, so that a style sheet can show the state.
 */
#include "guitoolkit/ValidateLineEdit.h"

#include <QStyle>
#include <QValidator>

namespace OrvaneGUIToolkit {

CValidateLineEdit::CValidateLineEdit(QWidget* pParent) : CLineEdit(pParent) {
    setProperty("valid", true);
    connect(this, &QLineEdit::textChanged, this, &CValidateLineEdit::UpdateValidState);
}

CValidateLineEdit::~CValidateLineEdit() = default;

bool CValidateLineEdit::IsValid() const {
    return hasAcceptableInput();
}

void CValidateLineEdit::UpdateValidState() {
    const bool bValid = IsValid();
    // A change of text that leaves the verdict as it was ends here, without restyling the widget.
    if (property("valid").toBool() == bValid) {
        return;
    }
    setProperty("valid", bValid);
    // Style sheets read dynamic properties only when the widget is polished again.
    style()->unpolish(this);
    style()->polish(this);
}

}  // namespace OrvaneGUIToolkit
