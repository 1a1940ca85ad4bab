#pragma once

class QGridLayout;
class QLabel;
class QSpacerItem;
class QWidget;

namespace OrvaneGUIToolkit {
class CLineEdit;
class CValidateLineEdit;
}  // namespace OrvaneGUIToolkit

// The form of the add/modify dialog, built on the dialog's content widget. Its label texts
// are translated in the context "UiAddUpgradeServerDialog".
class UiAddUpgradeServerDialog {
public:
    QWidget* layoutWidget = nullptr;
    QGridLayout* gridLayout = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QLabel* m_pLabelName = nullptr;
    OrvaneGUIToolkit::CValidateLineEdit* m_pLineEditName = nullptr;
    QLabel* m_pLabelIP = nullptr;
    OrvaneGUIToolkit::CLineEdit* m_pIpLEdit = nullptr;
    QLabel* m_pLabelPort = nullptr;
    OrvaneGUIToolkit::CLineEdit* m_pPortLEdit = nullptr;

    void setupUi(QWidget* pWidget);
    void retranslateUi(QWidget* pWidget);
};
