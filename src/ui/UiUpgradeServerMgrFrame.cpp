/*
 * Builds the page as nested layouts: an outer one on the frame holds widget_2, which stacks a
 * heading and a button bar above the table. setupUi creates the widgets, hands them to their
 * parents and layouts and finishes with retranslateUi, which sets the button texts. The members
 * are null before setupUi has run.
 */
#include "ui/UiUpgradeServerMgrFrame.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "guitoolkit/FilterLineEdit.h"
#include "guitoolkit/TableView.h"
#include "guitoolkit/ToolPushButton.h"

namespace {

// Makes a button for the bar with its icon beside the text. The text itself is left to
// retranslateUi, so a new button needs a line there as well.
OrvaneGUIToolkit::CToolPushButton* MakeButton(const char* pszName, const char* pszIcon, QWidget* pParent) {
    auto* pButton = new OrvaneGUIToolkit::CToolPushButton(pParent);
    pButton->setObjectName(QString::fromLatin1(pszName));
    pButton->setMinimumSize(QSize(0, 24));
    QIcon icon;
    icon.addFile(QString::fromLatin1(pszIcon), QSize(), QIcon::Normal, QIcon::Off);
    pButton->setIcon(icon);
    pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return pButton;
}

}  // namespace

void UiUpgradeServerMgrFrame::setupUi(QFrame* pFrame) {
    // A name the caller has already given the frame is kept.
    if (pFrame->objectName().isEmpty()) {
        pFrame->setObjectName(QStringLiteral("UiUpgradeServerMgrFrame"));
    }
    pFrame->resize(1092, 573);
    pFrame->setWindowTitle(QStringLiteral("CTransportThirdPartyDeviceMgr"));
    pFrame->setFrameShape(QFrame::NoFrame);
    pFrame->setFrameShadow(QFrame::Plain);
    pFrame->setLineWidth(0);

    verticalLayout_3 = new QVBoxLayout(pFrame);
    verticalLayout_3->setSpacing(6);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);

    widget_2 = new QWidget(pFrame);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    // The selector matches by object name, so the name set above and the one in this text must
    // change together. The four numbers run top, right, bottom, left: 34 pixels of the image form
    // the top edge, 16 the bottom edge and 5 each side.
    widget_2->setStyleSheet(QStringLiteral(
        "QWidget#widget_2{\n"
        "border-image:url(:/OrvaneDesk/Tree/Images/Public/Control/Tree/TreeBgExA.png) 34 5 16 5;\n"
        "border-width:34 5 16 5;\n"
        "}"));
    verticalLayout_2 = new QVBoxLayout(widget_2);
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    // Created without a parent; addLayout below puts it into verticalLayout_2, which then owns it.
    verticalLayout = new QVBoxLayout();
    verticalLayout->setSpacing(6);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // -1: the style's margin on that side.
    verticalLayout->setContentsMargins(6, 0, -1, -1);

    label = new QLabel(widget_2);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumSize(QSize(0, 30));
    label->setMaximumSize(QSize(304, 30));
    // A plain starting text that retranslateUi does not touch. The page replaces it with a heading
    // that includes the number of servers.
    label->setText(QStringLiteral("Management device"));
    verticalLayout->addWidget(label);

    frame = new QFrame(widget_2);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumSize(QSize(0, 34));
    // 16777215 is Qt's largest widget size, so the bar is free in width while its height stays at
    // 34.
    frame->setMaximumSize(QSize(16777215, 34));
    frame->setStyleSheet(QString());
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setSpacing(6);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 5, 0);

    m_pBtnAdd = MakeButton("m_pBtnAdd", ":/OrvaneDesk/Icon/Images/Public/Icon/Add.png", frame);
    horizontalLayout->addWidget(m_pBtnAdd);
    m_pBtnModify = MakeButton("m_pBtnModify", ":/OrvaneDesk/Icon/Images/Public/Icon/Edit.png", frame);
    horizontalLayout->addWidget(m_pBtnModify);
    m_pBtnDel = MakeButton("m_pBtnDel", ":/OrvaneDesk/Icon/Images/Public/Icon/Delete.png", frame);
    horizontalLayout->addWidget(m_pBtnDel);

    // Takes the spare width between the buttons and the search field, which keeps the buttons left
    // and the field right.
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);

    m_pLineEditSearch = new OrvaneGUIToolkit::CFilterLineEdit(frame);
    m_pLineEditSearch->setObjectName(QStringLiteral("m_pLineEditSearch"));
    m_pLineEditSearch->setMinimumSize(QSize(150, 24));
    m_pLineEditSearch->setMaximumSize(QSize(250, 24));
    horizontalLayout->addWidget(m_pLineEditSearch);

    verticalLayout->addWidget(frame);
    verticalLayout_2->addLayout(verticalLayout);

    // Added to verticalLayout_2 after the heading and the bar, so it appears below them. That
    // layout has no margins or spacing, so the table reaches the edges of widget_2.
    m_pTableViewUpgradeServer = new OrvaneGUIToolkit::CTableView(widget_2);
    m_pTableViewUpgradeServer->setObjectName(QStringLiteral("m_pTableViewUpgradeServer"));
    verticalLayout_2->addWidget(m_pTableViewUpgradeServer);

    verticalLayout_3->addWidget(widget_2);

    retranslateUi(pFrame);
}

void UiUpgradeServerMgrFrame::retranslateUi(QFrame*) {
    m_pBtnAdd->setText(QCoreApplication::translate("UiUpgradeServerMgrFrame", "Add", nullptr));
    m_pBtnModify->setText(QCoreApplication::translate("UiUpgradeServerMgrFrame", "Modify", nullptr));
    m_pBtnDel->setText(QCoreApplication::translate("UiUpgradeServerMgrFrame", "Remove", nullptr));
}
