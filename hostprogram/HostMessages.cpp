#include "HostMessages.h"

#include <QString>
#include <QtGlobal>
#include <log4cxx/spi/location/locationinfo.h>

#include "corvel/Log.h"

namespace {

const char* const kLogModule = "tamber-host";
const char* const kQuietMessage = "This plugin does not support propagateSizeHints()";

QtMessageHandler g_previousHandler = nullptr;

void HandleMessage(QtMsgType eType, const QMessageLogContext& context, const QString& strMessage) {
    // The logger escapes line breaks itself, so one call stays one line.
    const QByteArray strText = ("Qt: " + strMessage).toUtf8();
    Corvel::details::CLog& log = Corvel::CSingleton<Corvel::details::CLog>::Instance();
    const log4cxx::spi::LocationInfo location = LOG4CXX_LOCATION;
    switch (eType) {
    case QtDebugMsg:
    case QtInfoMsg:
        log.Info(kLogModule, strText.constData(), location);
        break;
    case QtWarningMsg:
        log.Warn(kLogModule, strText.constData(), location);
        break;
    case QtCriticalMsg:
        log.Error(kLogModule, strText.constData(), location);
        break;
    case QtFatalMsg:
        log.Fatal(kLogModule, strText.constData(), location);
        break;
    }
    if (strMessage != kQuietMessage && g_previousHandler != nullptr) {
        g_previousHandler(eType, context, strMessage);
    }
}

}  // namespace

void InstallHostMessageHandler() { g_previousHandler = qInstallMessageHandler(HandleMessage); }
