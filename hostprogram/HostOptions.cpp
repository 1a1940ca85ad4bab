#include "HostOptions.h"

#include <QCommandLineParser>

namespace {

const char* const kUsage =
    "usage: tamber-host [--port N] [--upgrade-server on|off] [--data-dir DIR] [--plugin FILE]\n"
    "                   [--devices FILE [--upgrade-when-needed PATH]]\n"
    "                   [--headless [--picture FILE] [--after MS]]\n"
    "  --port N                    port of the host's local upgrade server, 1 to 65535 (15100)\n"
    "  --upgrade-server on|off     the host's switch of the upgrade-server function (on)\n"
    "  --data-dir DIR              folder for the plug-in database and the log, one host program\n"
    "                              at a time (the program's own folder; scripts/run.sh gives\n"
    "                              each run a fresh one)\n"
    "  --plugin FILE               the plug-in module (libTamber.so beside the program)\n"
    "  --devices FILE              device list handed to every server once its keys are agreed:\n"
    "                              CSV with the header guid,name,address,port,user,password\n"
    "  --upgrade-when-needed PATH  order the update of each listed device that a server says\n"
    "                              needs one, with this package path\n"
    "  --headless                  no screen: save a picture of the page, list the servers, end\n"
    "  --picture FILE              the headless run's PNG picture (tamber-page.png)\n"
    "  --after MS                  milliseconds from the page's start to the picture (5000);\n"
    "                              sooner once every update ordered has reached 100%\n"
    "Shows the management page in a window and runs until the window is closed, SIGINT or\n"
    "SIGTERM.\n"
    "Exit status: 0 done; 1 the plug-in does not start, the data folder is in use, or the\n"
    "picture is not written; 2 bad options (a data folder that cannot be made, a bad device\n"
    "list among them) or no display; 3 a headless run in which no server reached a key\n"
    "agreement; 130 after SIGINT, 143 after SIGTERM.\n";

// An option's text, when it is given; false with the message when it is given empty.
bool TakeText(const QCommandLineParser& parser, const QCommandLineOption& option, const char* pszWhat,
              QString& strValue, QString& strError) {
    if (!parser.isSet(option)) {
        return true;
    }
    // value() is empty for a missing option too, so isSet has to come first; what is left here is
    // an option given with empty text, such as "--data-dir=".
    if (parser.value(option).isEmpty()) {
        strError = QString("--%1 takes %2").arg(option.names().first(), pszWhat);
        return false;
    }
    strValue = parser.value(option);
    return true;
}

}  // namespace

QString HostUsage() { return QString::fromLatin1(kUsage); }

bool ParseHostOptions(const QStringList& listArguments, HostOptions& stOptions, QString& strError) {
    QCommandLineParser parser;
    const QCommandLineOption portOption("port", "", "N");
    const QCommandLineOption switchOption("upgrade-server", "", "on|off");
    const QCommandLineOption dataDirOption("data-dir", "", "DIR");
    const QCommandLineOption pluginOption("plugin", "", "FILE");
    const QCommandLineOption devicesOption("devices", "", "FILE");
    const QCommandLineOption upgradeOption("upgrade-when-needed", "", "PATH");
    const QCommandLineOption headlessOption("headless");
    const QCommandLineOption pictureOption("picture", "", "FILE");
    const QCommandLineOption afterOption("after", "", "MS");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    parser.addOptions({portOption, switchOption, dataDirOption, pluginOption, devicesOption, upgradeOption,
                       headlessOption, pictureOption, afterOption, helpOption});
    if (!parser.parse(listArguments)) {
        strError = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        strError = "unexpected argument: " + parser.positionalArguments().first();
        return false;
    }
    stOptions.bHelp = parser.isSet(helpOption);

    if (parser.isSet(portOption)) {
        bool bNumber = false;
        const uint uPort = parser.value(portOption).toUInt(&bNumber, 10);
        if (!bNumber || uPort < 1 || uPort > 65535) {
            strError = "--port takes a number from 1 to 65535, not \"" + parser.value(portOption) + "\"";
            return false;
        }
        stOptions.usLocalPort = static_cast<uint16_t>(uPort);
    }
    if (parser.isSet(switchOption)) {
        const QString strSwitch = parser.value(switchOption);
        if (strSwitch != "on" && strSwitch != "off") {
            strError = "--upgrade-server takes on or off, not \"" + strSwitch + "\"";
            return false;
        }
        stOptions.bUpgradeServerEnabled = strSwitch == "on";
    }
    if (!TakeText(parser, dataDirOption, "a folder", stOptions.strDataDir, strError) ||
        !TakeText(parser, pluginOption, "a file", stOptions.strPluginPath, strError) ||
        !TakeText(parser, devicesOption, "a file", stOptions.strDevicesPath, strError) ||
        !TakeText(parser, upgradeOption, "a package path", stOptions.strUpgradePackagePath, strError)) {
        return false;
    }
    if (!stOptions.strUpgradePackagePath.isEmpty() && stOptions.strDevicesPath.isEmpty()) {
        strError = "--upgrade-when-needed needs --devices";
        return false;
    }
    stOptions.bHeadless = parser.isSet(headlessOption);
    if ((parser.isSet(pictureOption) || parser.isSet(afterOption)) && !stOptions.bHeadless) {
        strError = "--picture and --after need --headless";
        return false;
    }
    if (!TakeText(parser, pictureOption, "a file", stOptions.strPicturePath, strError)) {
        return false;
    }
    if (parser.isSet(afterOption)) {
        bool bNumber = false;
        const int iAfterMs = parser.value(afterOption).toInt(&bNumber, 10);
        if (!bNumber || iAfterMs < 0) {
            strError = "--after takes a number of milliseconds, not \"" + parser.value(afterOption) + "\"";
            return false;
        }
        stOptions.iPictureAfterMs = iAfterMs;
    }
    return true;
}
