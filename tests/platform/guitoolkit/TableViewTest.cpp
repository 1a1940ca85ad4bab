/*
 * Clicks a cell of a shown table view and checks, through a signal spy connected by signature
 * string, that one signal arrives with the clicked index and the display role.
 */
#include <QStandardItemModel>
#include <QtTest>

#include "guitoolkit/TableView.h"

using OrvaneGUIToolkit::CTableView;

class TableViewTest : public QObject {
    Q_OBJECT

private slots:
    void Click_ReachesSignalClickedConnectedBySignature();
};

void TableViewTest::Click_ReachesSignalClickedConnectedBySignature() {
    QStandardItemModel model(2, 3);
    CTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Pages connect by signature, naming the role type in full.
    QSignalSpy spy(&view,
                   SIGNAL(SignalClicked(const QModelIndex&, OrvaneGUIToolkit::CItemDataRole)));
    // A string signature is matched at run time, so a renamed or unqualified parameter type shows
    // up here as an invalid spy and not as a compile error.
    QVERIFY(spy.isValid());

    const QModelIndex index = model.index(1, 2);
    // Mouse events go to the viewport, and visualRect() is already in its coordinates.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      view.visualRect(index).center());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex(), index);
    QCOMPARE(spy.at(0).at(1).value<OrvaneGUIToolkit::CItemDataRole>(),
             OrvaneGUIToolkit::ItemDataRole_Display);
}

QTEST_MAIN(TableViewTest)
#include "TableViewTest.moc"
