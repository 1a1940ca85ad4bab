/*
 * Puts a navigation tree and the plug-in's page side by side in a splitter. Adding them to the
 * splitter, and the splitter to the layout, makes them children of the window, so Qt deletes them
 * with it; the tree model has no such parent here and is deleted by the destructor.
 */
#include "HostWindow.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QSplitter>
#include <QTreeView>

namespace {

const int kNavigationWidth = 200;
const int kPageWidth = 1092;
const int kHeight = 573;

}  // namespace

CHostWindow::CHostWindow(QWidget* pPage, QAbstractItemModel* pTreeModel)
    : m_pNavigation(new QTreeView()), m_pPage(pPage), m_pTreeModel(pTreeModel) {
    setWindowTitle("Upgrade servers - tamber-host");
    m_pNavigation->setObjectName("HostNavigation");
    m_pNavigation->setHeaderHidden(true);
    m_pNavigation->setRootIsDecorated(false);
    m_pNavigation->setModel(m_pTreeModel);
    // The model may be null; the tree then stays empty.
    if (m_pTreeModel != nullptr) {
        m_pNavigation->setCurrentIndex(m_pTreeModel->index(0, 0));
    }

    auto* pSplitter = new QSplitter(Qt::Horizontal);
    pSplitter->addWidget(m_pNavigation);
    pSplitter->addWidget(m_pPage);
    // Index 1 is the page: it takes the extra width when the window grows, while the navigation
    // starts at 200 of the 1292 pixels.
    pSplitter->setStretchFactor(1, 1);
    pSplitter->setSizes({kNavigationWidth, kPageWidth});
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pSplitter);
    resize(kNavigationWidth + kPageWidth, kHeight);
}

// The page goes with the window's children; the tree model once no view shows it.
CHostWindow::~CHostWindow() {
    m_pNavigation->setModel(nullptr);
    delete m_pTreeModel;
}

// grab() renders the widget and its children itself rather than copying the screen.
bool CHostWindow::SavePicture(const QString& strPath) { return grab().save(strPath, "PNG"); }
