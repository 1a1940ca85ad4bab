#pragma once

#include "guitoolkit/GuiToolkitExport.h"
#include "guitoolkit/LineEdit.h"

namespace OrvaneGUIToolkit {

// A line edit that tells whether its text is complete for its validator: IsValid(), and the
// property "valid" for style sheets (for example CValidateLineEdit[valid="false"]), kept up to
// date as the text changes. Without a validator every text is valid.
class GUITOOLKIT_API CValidateLineEdit : public CLineEdit {
    Q_OBJECT

public:
    explicit CValidateLineEdit(QWidget* pParent = nullptr);
    ~CValidateLineEdit() override;

    bool IsValid() const;

private:
    void UpdateValidState();
};

}  // namespace OrvaneGUIToolkit
