/*
 * Loads a separately built module at run time and checks that the watcher address it reports
 * equals the one the program gets from its own call, so that state held in the singleton is shared
 * across the module boundary.
 */
#include <QCoreApplication>
#include <QLibrary>
#include <QtTest>

#include "guitoolkit/WaitWatcher.h"

using OrvaneGUIToolkit::CUiSingleton;
using OrvaneGUIToolkit::CWaitWatcher;

class SingletonTest : public QObject {
    Q_OBJECT

private slots:
    void Instance_IsOneObjectForTheProgramAndAModule();
};

void SingletonTest::Instance_IsOneObjectForTheProgramAndAModule() {
    // QLibrary adds the platform's file suffix, and the absolute path makes the load independent
    // of the working directory.
    QLibrary module(QCoreApplication::applicationDirPath() + "/guitoolkit_test_module");
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    using Getter = void* (*)();
    auto pfnGetter = reinterpret_cast<Getter>(module.resolve("GuiToolkitTestModuleWaitWatcher"));
    QVERIFY(pfnGetter != nullptr);

    CWaitWatcher* pInstance = CUiSingleton<CWaitWatcher>::Instance();
    QVERIFY(pInstance != nullptr);
    QCOMPARE(CUiSingleton<CWaitWatcher>::Instance(), pInstance);
    QCOMPARE(pfnGetter(), static_cast<void*>(pInstance));
}

QTEST_GUILESS_MAIN(SingletonTest)
#include "SingletonTest.moc"
