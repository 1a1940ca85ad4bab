#pragma once

class QAbstractItemModel;
class QWidget;

namespace orvanedesk {

// A plug-in's management page, as the host places it.
class IAbstractManagerUI {
public:
    virtual ~IAbstractManagerUI() {}

    virtual QWidget* GetWidget() = 0;
    // The page's navigation model.
    virtual QAbstractItemModel* GetTreeModel() = 0;
    virtual bool Reserved3(void* pReserved) = 0;
    // Asks the page to refresh the state of its controls.
    virtual void UpdateUIState() = 0;
    virtual bool Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual bool Reserved7(void* pReserved) = 0;
};

}  // namespace orvanedesk
