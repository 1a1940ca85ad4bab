/*
 * Checks a filter proxy that shows a row when the custom expression matches in at least one of its
 * columns. A small table of names, addresses and ports is loaded into a source model, and the
 * names left in the proxy are compared. The second test combines the custom filter with the
 * proxy's own expression, and a row must pass both.
 */
#include <QStandardItemModel>
#include <QtTest>

#include "guitoolkit/MutilColumnFilterProxyModel.h"

using OrvaneGUIToolkit::CMutilColumnFilterProxyModel;

namespace {

// The third name holds a full stop and an asterisk, which tells literal matching from pattern
// matching.
const char* const kRows[][3] = {
    {"Alpha", "10.0.0.1", "80"},
    {"Beta", "192.168.1.5", "8080"},
    {"a.b*c", "fe80::1", "443"},
};

void FillSource(QStandardItemModel& source) {
    for (const auto& row : kRows) {
        QList<QStandardItem*> listItems;
        for (const char* pszText : row) {
            listItems.append(new QStandardItem(QString::fromLatin1(pszText)));
        }
        source.appendRow(listItems);
    }
}

QStringList ShownNames(const QAbstractItemModel& model) {
    QStringList listNames;
    for (int iRow = 0; iRow < model.rowCount(); ++iRow) {
        listNames.append(model.index(iRow, 0).data().toString());
    }
    return listNames;
}

}  // namespace

class MutilColumnFilterProxyModelTest : public QObject {
    Q_OBJECT

private slots:
    void SetCoustomFilter_MatchesAnyColumn_data();
    void SetCoustomFilter_MatchesAnyColumn();
    void SetCoustomFilter_AppliesWithTheOwnExpression();
};

void MutilColumnFilterProxyModelTest::SetCoustomFilter_MatchesAnyColumn_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("empty keeps all") << "" << QStringList{"Alpha", "Beta", "a.b*c"};
    QTest::newRow("first column, other case") << "ALPHA" << QStringList{"Alpha"};
    QTest::newRow("second column") << "192.168" << QStringList{"Beta"};
    QTest::newRow("last column") << "443" << QStringList{"a.b*c"};
    // Matches the port 80, the port 8080 and the address fe80::1, each in a different row.
    QTest::newRow("in several columns") << "80" << QStringList{"Alpha", "Beta", "a.b*c"};
    // Read as a pattern, "a." would also match the "Al" of "Alpha".
    QTest::newRow("full stop is literal") << "a." << QStringList{"a.b*c"};
    QTest::newRow("asterisk is literal") << "*" << QStringList{"a.b*c"};
    QTest::newRow("no match") << "gamma" << QStringList{};
}

void MutilColumnFilterProxyModelTest::SetCoustomFilter_MatchesAnyColumn() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    QStandardItemModel source;
    FillSource(source);
    CMutilColumnFilterProxyModel proxy;
    // With dynamic filtering off, a new result must come from SetCoustomFilter itself.
    proxy.setDynamicSortFilter(false);
    proxy.setSourceModel(&source);

    // The proxy filters again by itself: no call of setFilterRegExp is needed.
    proxy.SetCoustomFilter(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(ShownNames(proxy), shown);

    // An empty expression lifts the filter and brings back all three rows.
    proxy.SetCoustomFilter(QRegExp());
    QCOMPARE(proxy.rowCount(), 3);
}

void MutilColumnFilterProxyModelTest::SetCoustomFilter_AppliesWithTheOwnExpression() {
    QStandardItemModel source;
    FillSource(source);
    CMutilColumnFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    // The proxy's own expression is case-sensitive and looks at column 0 by default, so it drops
    // "a.b*c".
    proxy.setFilterRegExp(QRegExp("^[AB]"));
    // "1" occurs in all three addresses, so the missing third row is due to the own expression
    // alone.
    proxy.SetCoustomFilter(QRegExp("1", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(ShownNames(proxy), (QStringList{"Alpha", "Beta"}));

    // 443 occurs only in the row that the own expression drops, so nothing is left.
    proxy.SetCoustomFilter(QRegExp("443", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(ShownNames(proxy), QStringList{});
}

QTEST_MAIN(MutilColumnFilterProxyModelTest)
#include "MutilColumnFilterProxyModelTest.moc"
