/*
 * Puts up two sorts of message window, a corner notice and an error box, and records each request
 * until ClearRecords. For either sort, a new request closes the window still open before its own
 * goes up, so a later message replaces an earlier one. Clearing the records leaves open windows
 * alone.
 */
#include "quenvale/InformationMgr.h"

#include <QApplication>

namespace Quenvale {

CInformationMgr::CInformationMgr() = default;

CInformationMgr::~CInformationMgr() = default;

void CInformationMgr::ShowInformationAtScreenRightBottom(const QString& strText, QWidget* pWidget, bool bWarning,
                                                         bool bStay, bool bBeep) {
    m_vecNotices.push_back({strText, pWidget, bWarning, bStay, bBeep});
    // A notice deletes itself once closed, which turns this guarded pointer null, so the test
    // passes only for one still alive.
    if (!m_pNotice.isNull()) {
        m_pNotice->close();
    }
    m_pNotice = new CInformationNotice(strText, bWarning, bStay, pWidget);
    m_pNotice->ShowAtScreenRightBottom();
    if (bBeep) {
        QApplication::beep();
    }
}

void CInformationMgr::ShowLastErrorInfo(const QString& strErrorText, const QString& strDetail,
                                        const QString& strTitle, QWidget* pWidget) {
    m_vecErrorBoxes.push_back({strErrorText, strDetail, strTitle, pWidget});
    if (!m_pErrorBox.isNull()) {
        m_pErrorBox->close();
    }
    m_pErrorBox = new CLastErrorBox(strErrorText, strDetail, strTitle, pWidget);
    // show() returns at once, so the caller runs on while the box is open.
    m_pErrorBox->show();
}

void CInformationMgr::ClearRecords() {
    m_vecNotices.clear();
    m_vecErrorBoxes.clear();
}

}  // namespace Quenvale

template <>
Quenvale::CInformationMgr* OrvaneGUIToolkit::CUiSingleton<Quenvale::CInformationMgr>::Instance() {
    // Never destroyed, as the host's other process-wide objects.
    static Quenvale::CInformationMgr* const s_pInformationMgr = new Quenvale::CInformationMgr();
    return s_pInformationMgr;
}
