#pragma once

// main() for Qt Test programs (QtTestMain.cpp): runs every test class registered in the
// program, on a QApplication (offscreen unless QT_QPA_PLATFORM says otherwise), with the
// host's notification loop running and a data folder of the process's own, as GTestMain
// does for GoogleTest programs.
//
//   class ModelTest : public QObject { Q_OBJECT private slots: ... };
//   TAMBER_QTEST_CLASS(ModelTest)
//   #include "ModelTest.moc"

#include <QObject>

namespace TamberTest {

using QtTestFactory = QObject* (*)();

// Adds a test class to the program's run; the answer only serves the macro below.
bool RegisterQtTest(const char* pszName, QtTestFactory pfnFactory);

}  // namespace TamberTest

#define TAMBER_QTEST_CLASS(Class)                                                               \
    [[maybe_unused]] static const bool s_bRegistered##Class =                                   \
        TamberTest::RegisterQtTest(#Class, []() -> QObject* { return new Class(); });
