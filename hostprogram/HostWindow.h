#pragma once

#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QTreeView;

// The host's window around a plug-in's management page: the navigation pane on the page's
// tree model beside the page. It takes both over from the plug-in, which never deletes them,
// and deletes them with itself.
class CHostWindow : public QWidget {
public:
    CHostWindow(QWidget* pPage, QAbstractItemModel* pTreeModel);
    ~CHostWindow() override;
    CHostWindow(const CHostWindow&) = delete;
    CHostWindow& operator=(const CHostWindow&) = delete;

    QWidget* GetPage() const { return m_pPage; }
    QTreeView* GetNavigation() const { return m_pNavigation; }

    // The window as it is drawn now, as a PNG file; false when it cannot be written.
    bool SavePicture(const QString& strPath);

private:
    QTreeView* m_pNavigation;
    QWidget* m_pPage;
    QAbstractItemModel* m_pTreeModel;
};
