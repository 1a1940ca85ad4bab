#pragma once

#include <QObject>

class QTimer;

namespace Tamber {

// The reconnect timer of the management page: every pass asks each server whose WebSocket
// client holds no connection handle to connect, and moves a server whose link is down on an
// endpoint it no longer has to its stored one. Lives on the GUI thread; its passes run there.
class CGlobalTimer : public QObject {
    Q_OBJECT

public:
    static const int kCycleIntervalMs = 180000;

    explicit CGlobalTimer(QObject* pParent = nullptr);
    ~CGlobalTimer() override;

    // Starts (or restarts) the cycle and runs one pass at once, before returning.
    void Start();
    void Stop();

private slots:
    void OnDeviceCycleTimer();

private:
    // Null when it could not be made: then no pass ever runs.
    QTimer* m_pTimer;
};

}  // namespace Tamber
