#pragma once

#include <QDialog>
#include <QPoint>

#include "guitoolkit/GuiToolkitExport.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace OrvaneGUIToolkit {

// A frameless dialog with the toolkit's own title bar (title text, and a close button that is
// hidden until the caller shows it) above a content widget on which the caller builds its
// form. The title bar moves the dialog when dragged. The close button rejects the dialog.
class GUITOOLKIT_API CBaseDialog : public QDialog {
    Q_OBJECT

public:
    explicit CBaseDialog(QWidget* pParent = nullptr);
    ~CBaseDialog() override;

    // The title bar's text, also the window title.
    void SetTitle(const QString& strTitle);
    QPushButton* GetCloseBtn() const;
    QWidget* GetSetUpUiWidget() const;

protected:
    // Title bar, content widget, and whatever a derived dialog adds below them.
    QVBoxLayout* GetMainLayout() const;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QVBoxLayout* m_pMainLayout = nullptr;
    QWidget* m_pTitleBar = nullptr;
    QLabel* m_pLabelTitle = nullptr;
    QPushButton* m_pBtnClose = nullptr;
    QWidget* m_pContentWidget = nullptr;
    bool m_bDragging = false;
    QPoint m_ptDragOffset;
};

}  // namespace OrvaneGUIToolkit
