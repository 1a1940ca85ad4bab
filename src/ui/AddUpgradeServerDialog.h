#pragma once

#include "guitoolkit/BaseDialogWithBottom.h"
#include "guitoolkit/WidgetSizeFactory.h"
#include "ui/UiAddUpgradeServerDialog.h"
#include "ui/UpgradeServerLoginParam.h"

namespace Tamber {

// The modal dialog in which the user enters a new upgrade server or changes one: nick name,
// IPv4 or IPv6 address, port. A confirmation (the confirm button or Enter) writes the trimmed
// texts and the port into the caller's record, then checks them; the dialog is accepted only
// when every check passes, otherwise the focus goes to the first bad field with a tip. The
// edits admit only what the server list can store: a name of at most 64 bytes in the local
// code page and an address of ASCII characters. GUI thread only.
class CAddUpgradeServerDialog : public OrvaneGUIToolkit::CBaseDialogWithBottom,
                                public OrvaneGUIToolkit::CWidgetSizeFactory {
    Q_OBJECT

public:
    // The record is the caller's and must outlive the dialog; in modify mode the edits start
    // with its values.
    CAddUpgradeServerDialog(QWidget* pParent, bool bModify, LPUpgradeServerLoginParam pDeviceLoginInfo);
    ~CAddUpgradeServerDialog() override;

private slots:
    void OnAddDevice();

private:
    void InitUi();
    void FailAt(QWidget* pEdit, const QString& strMessage);

    UiAddUpgradeServerDialog m_ui;
    const LPUpgradeServerLoginParam m_pDeviceLoginInfo;
};

}  // namespace Tamber
