#pragma once

#include "guitoolkit/GuiToolkitExport.h"
#include "guitoolkit/LineEdit.h"

namespace OrvaneGUIToolkit {

// A search box with a clear button; SignalFilterChanged carries every change of its text,
// typed or set.
class GUITOOLKIT_API CFilterLineEdit : public CLineEdit {
    Q_OBJECT

public:
    explicit CFilterLineEdit(QWidget* pParent = nullptr);
    ~CFilterLineEdit() override;

signals:
    void SignalFilterChanged(const QString& strFilter);
};

}  // namespace OrvaneGUIToolkit
