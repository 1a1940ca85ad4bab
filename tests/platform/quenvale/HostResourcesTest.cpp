/*
 * Loads the Qt resources that the page and its dialogs name by their ":/" paths: still images, an
 * animation and a style sheet. Qt does not throw for a bad resource: a missing pixmap is null and
 * a style sheet that does not parse only causes a message. The tests look for these signs.
 */
#include <QImageReader>
#include <QMovie>
#include <QPixmap>
#include <QWidget>
#include <QtTest>

#include "QtTestMain.h"
#include "guitoolkit/File.h"

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry an object
// along.
QStringList g_listMessages;

void CollectMessage(QtMsgType, const QMessageLogContext&, const QString& strMessage) {
    g_listMessages << strMessage;
}

}  // namespace

// The host's Qt resources that the page and its dialogs name.
class HostResourcesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this slot by its name and runs Images_Load once for each row added here, so
    // the two names have to match.
    void Images_Load_data();
    void Images_Load();
    void BusyAnimation_IsAnAnimation();
    void StyleSheet_ParsesWhenApplied();
};

void HostResourcesTest::Images_Load_data() {
    QTest::addColumn<QString>("path");
    for (const char* pszPath : {":/OrvaneDesk/Tree/Images/Public/Control/Tree/TreeBgExA.png",
                                ":/OrvaneDesk/Tree/Images/Public/Control/Tree/UpgradeServer.png",
                                ":/OrvaneDesk/Icon/Images/Public/Icon/Add.png",
                                ":/OrvaneDesk/Icon/Images/Public/Icon/Edit.png",
                                ":/OrvaneDesk/Icon/Images/Public/Icon/Delete.png"}) {
        QTest::newRow(pszPath) << QString(pszPath);
    }
}

void HostResourcesTest::Images_Load() {
    QFETCH(QString, path);
    QVERIFY(!QPixmap(path).isNull());
}

void HostResourcesTest::BusyAnimation_IsAnAnimation() {
    const QString strPath(":/OrvaneDesk/Dialog/Images/Public/Control/Dialog/Loading.gif");
    QVERIFY(QMovie(strPath).isValid());
    QImageReader reader(strPath);
    QVERIFY(reader.supportsAnimation());
    int iFrames = 0;
    // Decodes the frames one by one, since the two checks above say nothing about a damaged later
    // frame.
    while (reader.canRead()) {
        QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
        ++iFrames;
    }
    QVERIFY(iFrames > 1);
    QCOMPARE(iFrames, reader.imageCount());
}

void HostResourcesTest::StyleSheet_ParsesWhenApplied() {
    const QString strStyleSheet = OrvaneGUIToolkit::CFile::ReadAll(":/OrvaneDesk/Qss/Qss/Tamber/Tamber.qss");
    QVERIFY(!strStyleSheet.isEmpty());

    g_listMessages.clear();
    // The handler collects what Qt logs while the sheet is applied. ensurePolished makes the style
    // take effect now, though the widget is never shown.
    const QtMessageHandler pfnPrevious = qInstallMessageHandler(CollectMessage);
    QWidget page;
    page.setStyleSheet(strStyleSheet);
    page.ensurePolished();
    // Has to come before the check: QVERIFY2 returns on failure and would leave CollectMessage
    // installed.
    qInstallMessageHandler(pfnPrevious);
    QVERIFY2(g_listMessages.isEmpty(), qPrintable(g_listMessages.join('\n')));
}

TAMBER_QTEST_CLASS(HostResourcesTest)
#include "HostResourcesTest.moc"
