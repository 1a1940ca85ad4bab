/*
 * Forwards the host's calls to the page widget. The page is held as a plain QWidget and cast on
 * use, so with a widget of another class the model is null and the refresh does nothing.
 */
#include "AbstractManagerUI.h"

#include <QStandardItemModel>
#include <QWidget>

#include "guitoolkit/File.h"
#include "ui/UpgradeServerMgrFrame.h"

namespace Tamber {

namespace {

// The ":/" prefix makes this a Qt resource path, not a file on disk.
const char kStyleSheet[] = ":/OrvaneDesk/Qss/Qss/Tamber/Tamber.qss";

}  // namespace

// The widget is used at once, so it must not be null.
CAbstractManagerUI::CAbstractManagerUI(QWidget* pWidget) : m_pWidget(pWidget) {
    m_pWidget->setStyleSheet(OrvaneGUIToolkit::CFile::ReadAll(QString::fromLatin1(kStyleSheet)));
}

CAbstractManagerUI::~CAbstractManagerUI() {}

QWidget* CAbstractManagerUI::GetWidget() { return m_pWidget; }

QAbstractItemModel* CAbstractManagerUI::GetTreeModel() {
    auto* pFrame = qobject_cast<CUpgradeServerMgrFrame*>(m_pWidget);
    return pFrame != nullptr ? pFrame->GetTreeModel() : nullptr;
}

bool CAbstractManagerUI::Reserved3(void*) { return true; }

void CAbstractManagerUI::UpdateUIState() {
    auto* pFrame = qobject_cast<CUpgradeServerMgrFrame*>(m_pWidget);
    if (pFrame != nullptr) {
        pFrame->UpdateButtonState();
    }
}

bool CAbstractManagerUI::Reserved5() { return true; }

void CAbstractManagerUI::Reserved6() {}

bool CAbstractManagerUI::Reserved7(void*) { return false; }

}  // namespace Tamber
