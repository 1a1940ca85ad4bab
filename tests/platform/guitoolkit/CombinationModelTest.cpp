/*
 * Checks a model that stacks the rows of several source models and maps its own column and role
 * pairs to source column and role pairs. The helpers build sources whose texts name their prefix,
 * row and datum, so a wrong offset or mapping shows in the value read. One test reads single cells
 * through the mappings, another follows inserts, removals, changes and the destruction of a
 * source. The rest cover refused models and headers that move with their columns.
 */
#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

#include "guitoolkit/Combination_Model.h"

using OrvaneGUIToolkit::CCombination_Model;

namespace {

// Keys are plain item data roles, and the last two are read through the combined model without any
// mapping.
enum SourceKey {
    KeyName = 1000,
    KeyAddress = 1001,
    KeyIcon = 1002,
    KeyTip = 1003,
    RoleGuid = 715,
    RoleSort = 396,
};

// A source of four columns: keyed data in column 0, per-column data in the others.
std::unique_ptr<QStandardItemModel> MakeSource(const QString& strPrefix, int iRows) {
    // Starts with no rows and four columns; appendRow below adds the rows and hands the items over
    // to the model.
    auto pSource = std::make_unique<QStandardItemModel>(0, 4);
    for (int iRow = 0; iRow < iRows; ++iRow) {
        QList<QStandardItem*> listItems;
        for (int iColumn = 0; iColumn < 4; ++iColumn) {
            auto* pItem = new QStandardItem(QStringLiteral("%1 display %2.%3")
                                                .arg(strPrefix).arg(iRow).arg(iColumn));
            listItems.append(pItem);
        }
        const QString strRow = QStringLiteral("%1%2").arg(strPrefix).arg(iRow);
        listItems[0]->setData(strRow + " name", KeyName);
        listItems[0]->setData(strRow + " address", KeyAddress);
        listItems[0]->setData(strRow + " icon", KeyIcon);
        listItems[0]->setData(strRow + " tip", KeyTip);
        listItems[0]->setData(strRow + " guid", RoleGuid);
        // Columns 1 and 2 hold different texts under the same role, so a test can tell which
        // source column was read.
        listItems[1]->setData(strRow + " ip sort", RoleSort);
        listItems[2]->setData(strRow + " port sort", RoleSort);
        pSource->appendRow(listItems);
    }
    return pSource;
}

// Five columns over the four of the source; column 4 has no source column.
void SetUpColumns(CCombination_Model& model) {
    // The columns must exist before rows are read, as the sources do not set the combined model's
    // column count.
    model.insertColumns(0, 5);
    // No item holds data under 999, so if the first mapping won, the display text would be empty.
    model.AddMapping(0, Qt::DisplayRole, 0, 999);  // replaced by the next line
    model.AddMapping(0, Qt::DisplayRole, 0, KeyName);
    model.AddMapping(0, Qt::DecorationRole, 0, KeyIcon);
    model.AddMapping(1, Qt::DisplayRole, 0, KeyAddress);
    // Crosses both column and role: the tool tip of column 2 comes from the sort datum of source
    // column 1.
    model.AddMapping(2, Qt::ToolTipRole, 1, RoleSort);
    model.AddMapping(3, Qt::ToolTipRole, 0, KeyTip);
}

}  // namespace

class CombinationModelTest : public QObject {
    Q_OBJECT

private slots:
    void Data_MapsKeysAndPassesOtherRolesThrough_data();
    void Data_MapsKeysAndPassesOtherRolesThrough();
    void Rows_FollowStackedSources();
    void AddModel_RefusesNullAndRepeatedModels();
    void Headers_MoveWithInsertedColumns();
};

void CombinationModelTest::Data_MapsKeysAndPassesOtherRolesThrough_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // The tested row is 1, so each text expected from the source "a" carries "a1" or "1.".
    QTest::newRow("mapped display, last mapping wins") << 0 << int(Qt::DisplayRole)
                                                       << QVariant("a1 name");
    QTest::newRow("mapped decoration") << 0 << int(Qt::DecorationRole) << QVariant("a1 icon");
    QTest::newRow("mapped to another source column's cell")
        << 1 << int(Qt::DisplayRole) << QVariant("a1 address");
    QTest::newRow("mapped to a chosen source column") << 2 << int(Qt::ToolTipRole)
                                                      << QVariant("a1 ip sort");
    QTest::newRow("mapped tool tip") << 3 << int(Qt::ToolTipRole) << QVariant("a1 tip");
    QTest::newRow("GUID role passes through") << 0 << int(RoleGuid) << QVariant("a1 guid");
    // Column 1 has a mapping for the display role alone; its other roles read the same role in
    // source column 1.
    QTest::newRow("sort role passes through at IP") << 1 << int(RoleSort)
                                                    << QVariant("a1 ip sort");
    QTest::newRow("sort role passes through at port") << 2 << int(RoleSort)
                                                      << QVariant("a1 port sort");
    // Column 3 is mapped for its tool tip only, so its display text falls back to source column 3.
    QTest::newRow("unmapped display reads its own column")
        << 3 << int(Qt::DisplayRole) << QVariant("a display 1.3");
    // The GUID is set in source column 0 only, so passing the role through in column 1 finds
    // nothing and gives an invalid QVariant.
    QTest::newRow("unmapped role of another column") << 1 << int(RoleGuid) << QVariant();
    QTest::newRow("column the source lacks") << 4 << int(Qt::DisplayRole) << QVariant();
}

void CombinationModelTest::Data_MapsKeysAndPassesOtherRolesThrough() {
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    auto pSource = MakeSource("a", 2);
    CCombination_Model model;
    SetUpColumns(model);
    // AddModel gets a bare pointer and the unique_ptr stays the owner. Being declared first, the
    // source is destroyed after the model.
    QVERIFY(model.AddModel(pSource.get()));

    QCOMPARE(model.data(model.index(1, column), role), expected);
}

void CombinationModelTest::Rows_FollowStackedSources() {
    auto pFirst = MakeSource("a", 2);
    auto pSecond = MakeSource("b", 1);
    CCombination_Model model;
    // Checks the model's indexes and signals against the rules of QAbstractItemModel on each
    // change and reports breaches as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    SetUpColumns(model);
    QSignalSpy spyInserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy spyRemoved(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy spyChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy spyReset(&model, &QAbstractItemModel::modelReset);

    QVERIFY(model.AddModel(pFirst.get()));
    QVERIFY(model.AddModel(pSecond.get()));
    // Two rows of "a" and one of "b" make three, so b0 sits at row 2 + 0 = 2.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data(RoleGuid).toString(), QString("b0 guid"));

    // A row of the second source shows behind all rows of the first.
    auto pNew = MakeSource("c", 1);
    // takeRow gives up ownership of the items and insertRow passes it on to the second source.
    pSecond->insertRow(0, pNew->takeRow(0));
    // The first two signals came from the AddModel calls, the third from this insert. Its
    // arguments 1 and 2 are the first and last new row: source row 0 behind two rows of "a" is row
    // 2.
    QCOMPARE(spyInserted.size(), 3);
    QCOMPARE(spyInserted.last().at(1).toInt(), 2);
    QCOMPARE(spyInserted.last().at(2).toInt(), 2);
    QCOMPARE(model.index(2, 0).data(RoleGuid).toString(), QString("c0 guid"));
    QCOMPARE(model.index(3, 0).data(RoleGuid).toString(), QString("b0 guid"));

    // Removes a0, so later rows move up by one: a1, c0, b0.
    pFirst->removeRow(0);
    QCOMPARE(spyRemoved.size(), 1);
    QCOMPARE(spyRemoved.last().at(1).toInt(), 0);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data(RoleGuid).toString(), QString("a1 guid"));

    // A change of a keyed datum changes every column of that row.
    pSecond->item(1, 0)->setData("b0 renamed", KeyName);
    // b0 is row 1 of the second source and one row of "a" is left before it, so the change is
    // reported at row 2. It spans columns 0 to 4, because mappings may show column 0's data
    // anywhere in the row.
    QCOMPARE(spyChanged.size(), 1);
    QCOMPARE(spyChanged.last().at(0).toModelIndex(), model.index(2, 0));
    QCOMPARE(spyChanged.last().at(1).toModelIndex(), model.index(2, 4));
    QCOMPARE(model.index(2, 0).data().toString(), QString("b0 renamed"));

    // Destroying a source without a call to the model must drop its rows. This is announced as a
    // reset, not as a removal, and leaves c0 and b0.
    pFirst.reset();
    QCOMPARE(spyReset.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data(RoleGuid).toString(), QString("c0 guid"));
}

void CombinationModelTest::AddModel_RefusesNullAndRepeatedModels() {
    auto pSource = MakeSource("a", 1);
    CCombination_Model model;
    SetUpColumns(model);
    QVERIFY(!model.AddModel(nullptr));
    QVERIFY(model.AddModel(pSource.get()));
    // A second add of the same source is refused and leaves the row count at 1.
    QVERIFY(!model.AddModel(pSource.get()));
    QCOMPARE(model.rowCount(), 1);
}

void CombinationModelTest::Headers_MoveWithInsertedColumns() {
    CCombination_Model model;
    QVERIFY(model.insertColumns(0, 2));
    QVERIFY(model.setHeaderData(1, Qt::Horizontal, "IP", Qt::DisplayRole));
    QVERIFY(model.setHeaderData(1, Qt::Horizontal, 0x81, Qt::TextAlignmentRole));
    // Two columns have the sections 0 and 1, so section 2 is refused; inserting at position 3 is
    // refused because it lies past the end, which is 2.
    QVERIFY(!model.setHeaderData(2, Qt::Horizontal, "none"));
    QVERIFY(!model.insertColumns(3, 1));

    // Inserting in front moves the old section 1 to 2 with its data for both roles. Section 1 is
    // then the former section 0, which never had a header set.
    QVERIFY(model.insertColumns(0, 1));
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("IP"));
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x81);
    QVERIFY(!model.headerData(1, Qt::Horizontal).isValid());
}

QTEST_MAIN(CombinationModelTest)
#include "CombinationModelTest.moc"
