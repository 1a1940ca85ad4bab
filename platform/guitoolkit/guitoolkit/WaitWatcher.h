#pragma once

#include <functional>

#include <QString>

#include "guitoolkit/GuiToolkitExport.h"
#include "guitoolkit/UiSingleton.h"

class QWidget;

namespace OrvaneGUIToolkit {

// Runs work on Qt's global thread pool while a modal, non-cancelable CChaseDialog keeps the
// user waiting, and returns once the work has returned. The dialog's event loop runs on the
// calling (GUI) thread meanwhile, so the work's queued and blocking queued signals are
// delivered there. Call it on the GUI thread, through CUiSingleton<CWaitWatcher>::Instance().
class GUITOOLKIT_API CWaitWatcher {
public:
    CWaitWatcher();
    ~CWaitWatcher();
    CWaitWatcher(const CWaitWatcher&) = delete;
    CWaitWatcher& operator=(const CWaitWatcher&) = delete;

    // Runs pObject->*pfnWorker().
    template <class T>
    void RunWithChaseDialog(T* pObject, void (T::*pfnWorker)(), QWidget* pParent,
                            const QString& strAnimation, const QString& strText) {
        RunWorkWithChaseDialog([pObject, pfnWorker] { (pObject->*pfnWorker)(); }, pParent,
                               strAnimation, strText);
    }

    void RunWorkWithChaseDialog(const std::function<void()>& fnWork, QWidget* pParent,
                                const QString& strAnimation, const QString& strText);
};

template <>
GUITOOLKIT_API CWaitWatcher* CUiSingleton<CWaitWatcher>::Instance();

}  // namespace OrvaneGUIToolkit
