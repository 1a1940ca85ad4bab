#pragma once

#include "orvanedesk/IAbstractManagerUI.h"

class QWidget;

namespace Tamber {

// The object through which the host reaches the management page: it gives the page and its
// navigation model and passes the host's state refresh on. It applies the page's style sheet
// once, when made. It does not own the page, which belongs to the host once handed out.
class CAbstractManagerUI : public orvanedesk::IAbstractManagerUI {
public:
    // pWidget: the page, a CUpgradeServerMgrFrame.
    explicit CAbstractManagerUI(QWidget* pWidget);
    ~CAbstractManagerUI() override;

    QWidget* GetWidget() override;
    QAbstractItemModel* GetTreeModel() override;
    bool Reserved3(void* pReserved) override;
    void UpdateUIState() override;
    bool Reserved5() override;
    void Reserved6() override;
    bool Reserved7(void* pReserved) override;

private:
    QWidget* m_pWidget;
};

}  // namespace Tamber
