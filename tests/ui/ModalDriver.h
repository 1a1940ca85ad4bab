#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace TamberTest {

// Acts on a modal window as a user would, from inside the event loop that runs it: it looks
// at the active modal widget every few milliseconds and hands it to the action, until the
// action takes it (answers true). It gives up after a generous time, closing whatever modal
// window is open then, so that a test whose dialog never comes fails instead of hanging.
// Keep it alive until the modal run is over.
//
//   CModalDriver driver(CModalDriver::On<CWarningDlg>([](CWarningDlg* p) { p->GetCancelBtn()->click(); }));
//   pButton->click();
//   QVERIFY(driver.Acted());
class CModalDriver {
public:
    using Action = std::function<bool(QWidget*)>;

    static constexpr int kGiveUpMs = 30000;

    explicit CModalDriver(Action fnAction);
    ~CModalDriver();
    CModalDriver(const CModalDriver&) = delete;
    CModalDriver& operator=(const CModalDriver&) = delete;

    bool Acted() const { return m_bActed; }

    // An action on the first active modal widget of class T.
    template <class T>
    static Action On(std::function<void(T*)> fnOnModal) {
        return [fnOnModal](QWidget* pModal) {
            T* pTyped = qobject_cast<T*>(pModal);
            if (pTyped == nullptr) {
                return false;
            }
            fnOnModal(pTyped);
            return true;
        };
    }

private:
    void OnTick();

    Action m_fnAction;
    QTimer m_timer;
    int m_iTicksLeft;
    bool m_bActed = false;
};

}  // namespace TamberTest
