#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace TamberTest {

// Generous: the suite also runs under the sanitizers, and the plug-in's first key agreement
// waits for its Diffie-Hellman group.
constexpr int kProgramTimeoutMs = 60000;

// One run of a program as a person starts it: watched line by line on standard output.
class CProgramRun {
public:
    CProgramRun(const QString& strProgram, const QStringList& listArguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    // Waits for a line of standard output that matches; false when the program ends first.
    bool WaitForLine(const QRegularExpression& pattern);
    // The signal, then the exit code as Finish gives it.
    int Signal(int iSignal);
    // The exit code once the program has ended; -1 for a crash or a time-out.
    int Finish();

    bool Started() const { return m_bStarted; }
    qint64 Pid() const { return m_process.processId(); }
    const QStringList& Lines() const { return m_listLines; }
    QString Output() const { return m_listLines.join('\n'); }
    const QString& Error() const { return m_strError; }

private:
    QProcess m_process;
    bool m_bStarted = false;
    QStringList m_listLines;
    QString m_strError;
};

// The reference upgrade server under its control interface (with further options, such as
// --auto); Port() is 0 when it did not start.
class CReferenceServerRun {
public:
    explicit CReferenceServerRun(const QStringList& listOptions = {});
    ~CReferenceServerRun();
    CReferenceServerRun(const CReferenceServerRun&) = delete;
    CReferenceServerRun& operator=(const CReferenceServerRun&) = delete;

    uint16_t Port() const { return m_usPort; }
    // One command line, its one reply; empty on time-out.
    QJsonObject Command(const QByteArray& strCommand);

private:
    QJsonObject ReadLine();

    QProcess m_process;
    uint16_t m_usPort = 0;
};

// A sanitizer's report goes to standard error.
bool HasSanitizerReport(const QString& strError);

}  // namespace TamberTest
