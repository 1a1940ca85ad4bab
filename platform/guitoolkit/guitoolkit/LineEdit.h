#pragma once

#include <QLineEdit>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// The toolkit's line edit: a plain QLineEdit, the base of its other edits and the type the
// host's style sheets address.
class GUITOOLKIT_API CLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CLineEdit(QWidget* pParent = nullptr);
    ~CLineEdit() override;
};

}  // namespace OrvaneGUIToolkit
