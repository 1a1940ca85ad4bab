#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into the Quit signal on the thread that made the object, so that
// the program shuts down through its ordinary path and then ends with the signal's status.
// One per process.
class CQuitSignals : public QObject {
    Q_OBJECT

public:
    CQuitSignals();
    ~CQuitSignals() override;

signals:
    void Quit(int iSignal);

private slots:
    void OnSignalled();

private:
    QSocketNotifier* m_pNotifier;
};
