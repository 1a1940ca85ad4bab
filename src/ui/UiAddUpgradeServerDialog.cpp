/*
 * Builds the form as a grid with labels in column 0 and edits in column 1, for name, address and
 * port from top to bottom. setupUi creates and places the widgets, then lets retranslateUi set the
 * label texts, so the members are null until setupUi has run.
 */
#include "ui/UiAddUpgradeServerDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QWidget>

#include "guitoolkit/LineEdit.h"
#include "guitoolkit/ValidateLineEdit.h"

namespace {

// Minimum and maximum width together set the room for a label: with iMaximumWidth 130 it is
// exactly 130 wide, with 150 it may grow by 20.
QLabel* MakeLabel(const char* pszName, QWidget* pParent, int iMaximumWidth) {
    auto* pLabel = new QLabel(pParent);
    pLabel->setObjectName(QString::fromLatin1(pszName));
    pLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pLabel->setMinimumSize(QSize(130, 0));
    pLabel->setMaximumSize(QSize(iMaximumWidth, 20));
    return pLabel;
}

// Minimum and maximum height are both 26, so the edit keeps that height whatever eVertical says;
// only its width varies, up to 220.
template <class Edit>
Edit* MakeEdit(const char* pszName, QWidget* pParent, QSizePolicy::Policy eVertical) {
    auto* pEdit = new Edit(pParent);
    pEdit->setObjectName(QString::fromLatin1(pszName));
    pEdit->setSizePolicy(QSizePolicy::Preferred, eVertical);
    pEdit->setMinimumSize(QSize(0, 26));
    pEdit->setMaximumSize(QSize(220, 26));
    return pEdit;
}

}  // namespace

void UiAddUpgradeServerDialog::setupUi(QWidget* pWidget) {
    if (pWidget->objectName().isEmpty()) {
        pWidget->setObjectName(QStringLiteral("UiAddUpgradeServerDialog"));
    }
    pWidget->resize(461, 179);
    pWidget->setWindowTitle(QStringLiteral("CAddTransportThirdPartyDialog"));

    layoutWidget = new QWidget(pWidget);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    // Placed by fixed geometry and not by a layout of pWidget, so it does not grow when pWidget is
    // resized. In a width of 461 it leaves 20 on either side.
    layoutWidget->setGeometry(QRect(20, 20, 421, 141));
    gridLayout = new QGridLayout(layoutWidget);
    gridLayout->setSpacing(6);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    // Sits in the row below the port and takes up spare height, which keeps the three input rows
    // together at the top.
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    gridLayout->addItem(verticalSpacer, 3, 0, 1, 1);

    m_pLabelName = MakeLabel("m_pLabelName", layoutWidget, 130);
    gridLayout->addWidget(m_pLabelName, 0, 0, 1, 1);
    m_pLineEditName = MakeEdit<OrvaneGUIToolkit::CValidateLineEdit>("m_pLineEditName", layoutWidget,
                                                                    QSizePolicy::Preferred);
    gridLayout->addWidget(m_pLineEditName, 0, 1, 1, 1);

    m_pLabelIP = MakeLabel("m_pLabelIP", layoutWidget, 130);
    gridLayout->addWidget(m_pLabelIP, 1, 0, 1, 1);
    m_pIpLEdit = MakeEdit<OrvaneGUIToolkit::CLineEdit>("m_pIpLEdit", layoutWidget, QSizePolicy::Fixed);
    gridLayout->addWidget(m_pIpLEdit, 1, 1, 1, 1);

    m_pLabelPort = MakeLabel("m_pLabelPort", layoutWidget, 150);
    gridLayout->addWidget(m_pLabelPort, 2, 0, 1, 1);
    m_pPortLEdit = MakeEdit<OrvaneGUIToolkit::CLineEdit>("m_pPortLEdit", layoutWidget, QSizePolicy::Fixed);
    m_pPortLEdit->setText(QStringLiteral("15100"));
    gridLayout->addWidget(m_pPortLEdit, 2, 1, 1, 1);

    QWidget::setTabOrder(m_pLineEditName, m_pIpLEdit);
    QWidget::setTabOrder(m_pIpLEdit, m_pPortLEdit);

    // Comes last because it uses the labels and edits created above.
    retranslateUi(pWidget);
}

// Also empties the name and address edits, while the port keeps its text. Values must therefore be
// filled in after this call, and calling it again would wipe what was entered.
void UiAddUpgradeServerDialog::retranslateUi(QWidget*) {
    m_pLabelName->setText(QCoreApplication::translate("UiAddUpgradeServerDialog", "Nick Name:", nullptr));
    m_pLineEditName->setText(QString());
    m_pLabelIP->setText(QCoreApplication::translate("UiAddUpgradeServerDialog", "IP Address:", nullptr));
    m_pIpLEdit->setText(QString());
    m_pLabelPort->setText(QCoreApplication::translate("UiAddUpgradeServerDialog", "Port:", nullptr));
}
