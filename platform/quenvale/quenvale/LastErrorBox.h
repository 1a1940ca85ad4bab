#pragma once

#include <QString>

#include "guitoolkit/BaseDialogWithBottom.h"
#include "quenvale/QuenvaleExport.h"

class QLabel;

namespace Quenvale {

// The box that tells the user why an operation failed: a title (what failed), the error text
// and, when there is one, a detail below it. It is window-modal to the widget it is given
// and does not block its caller; it is deleted once closed.
class QUENVALE_API CLastErrorBox : public OrvaneGUIToolkit::CBaseDialogWithBottom {
    Q_OBJECT

public:
    CLastErrorBox(const QString& strErrorText, const QString& strDetail, const QString& strTitle, QWidget* pParent);
    ~CLastErrorBox() override;

    QString GetErrorText() const;
    QString GetDetail() const;

private:
    QLabel* m_pLabelText = nullptr;
    QLabel* m_pLabelDetail = nullptr;
};

}  // namespace Quenvale
