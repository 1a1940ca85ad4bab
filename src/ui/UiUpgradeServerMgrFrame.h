#pragma once

class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace OrvaneGUIToolkit {
class CFilterLineEdit;
class CTableView;
class CToolPushButton;
}  // namespace OrvaneGUIToolkit

// The form of the management page, built on the page itself. Its button texts are translated
// in the context "UiUpgradeServerMgrFrame".
class UiUpgradeServerMgrFrame {
public:
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widget_2 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    // The button bar.
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    OrvaneGUIToolkit::CToolPushButton* m_pBtnAdd = nullptr;
    OrvaneGUIToolkit::CToolPushButton* m_pBtnModify = nullptr;
    OrvaneGUIToolkit::CToolPushButton* m_pBtnDel = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    OrvaneGUIToolkit::CFilterLineEdit* m_pLineEditSearch = nullptr;
    OrvaneGUIToolkit::CTableView* m_pTableViewUpgradeServer = nullptr;

    void setupUi(QFrame* pFrame);
    void retranslateUi(QFrame* pFrame);
};
