#pragma once

#include <QFrame>
#include <QString>

#include "quenvale/QuenvaleExport.h"

class QLabel;
class QPushButton;

namespace Quenvale {

// A notice in the bottom right corner of a screen: an icon, a text and a close button. It
// takes no focus, closes by itself after kAutoCloseMs unless it is to stay, and is deleted
// once closed.
class QUENVALE_API CInformationNotice : public QFrame {
    Q_OBJECT

public:
    static const int kAutoCloseMs = 5000;

    // pWidget, when given, owns the notice: its window's screen is the one used.
    CInformationNotice(const QString& strText, bool bWarning, bool bStay, QWidget* pWidget);
    ~CInformationNotice() override;

    QString GetText() const;
    bool IsWarning() const { return m_bWarning; }
    bool IsStaying() const { return m_bStay; }
    QPushButton* GetCloseBtn() const { return m_pBtnClose; }

    // Shows it in the bottom right corner of the available area of its screen.
    void ShowAtScreenRightBottom();

private:
    const bool m_bWarning;
    const bool m_bStay;
    QLabel* m_pLabelText = nullptr;
    QPushButton* m_pBtnClose = nullptr;
};

}  // namespace Quenvale
