#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

#include "guitoolkit/UiSingleton.h"
#include "quenvale/InformationNotice.h"
#include "quenvale/LastErrorBox.h"
#include "quenvale/QuenvaleExport.h"

namespace Quenvale {

// The host's notices and error boxes. One per process, on the GUI thread, reached through
// OrvaneGUIToolkit::CUiSingleton<Quenvale::CInformationMgr>::Instance(). At most one notice
// and one error box are on screen: a new one replaces the one shown. Neither call blocks. It
// keeps a record of what it was asked to show, which the host (and tests) read.
class QUENVALE_API CInformationMgr {
public:
    struct Notice {
        QString strText;
        QPointer<QWidget> pWidget;
        bool bWarning;
        bool bStay;
        bool bBeep;
    };
    struct ErrorBox {
        QString strErrorText;
        QString strDetail;
        QString strTitle;
        QPointer<QWidget> pWidget;
    };

    CInformationMgr();
    ~CInformationMgr();
    CInformationMgr(const CInformationMgr&) = delete;
    CInformationMgr& operator=(const CInformationMgr&) = delete;

    // A notice at the bottom right of pWidget's screen: the warning look instead of the
    // information one; staying until closed instead of closing by itself; with a beep.
    void ShowInformationAtScreenRightBottom(const QString& strText, QWidget* pWidget, bool bWarning, bool bStay,
                                            bool bBeep);
    // An error box over pWidget: strTitle says what failed, strErrorText why; strDetail may be
    // empty.
    void ShowLastErrorInfo(const QString& strErrorText, const QString& strDetail, const QString& strTitle,
                           QWidget* pWidget);

    // Null when none is on screen.
    CInformationNotice* GetShownNotice() const { return m_pNotice.data(); }
    CLastErrorBox* GetShownErrorBox() const { return m_pErrorBox.data(); }

    std::vector<Notice> GetNotices() const { return m_vecNotices; }
    std::vector<ErrorBox> GetErrorBoxes() const { return m_vecErrorBoxes; }
    void ClearRecords();

private:
    QPointer<CInformationNotice> m_pNotice;
    QPointer<CLastErrorBox> m_pErrorBox;
    std::vector<Notice> m_vecNotices;
    std::vector<ErrorBox> m_vecErrorBoxes;
};

}  // namespace Quenvale

template <>
QUENVALE_API Quenvale::CInformationMgr* OrvaneGUIToolkit::CUiSingleton<Quenvale::CInformationMgr>::Instance();
