#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// What the host program was asked to do, from its command line.
struct HostOptions {
    // The host's local upgrade server.
    uint16_t usLocalPort = 15100;
    bool bUpgradeServerEnabled = true;
    // Where the plug-in keeps its database and the log goes; empty: the program's folder.
    QString strDataDir;
    // The device list (CSV) handed to every server whose keys are agreed; empty: none.
    QString strDevicesPath;
    // The package path of the updates ordered for the listed devices that a server says need
    // one; empty: none are ordered.
    QString strUpgradePackagePath;
    // The plug-in module; empty: libTamber.so beside the program.
    QString strPluginPath;
    // Without a screen: after iPictureAfterMs, or once every update ordered has reached 100%,
    // the page is saved as a PNG picture, the servers are listed and the program ends.
    bool bHeadless = false;
    QString strPicturePath = "tamber-page.png";
    int iPictureAfterMs = 5000;
    bool bHelp = false;
};

// False with a message for the user when the arguments (argv, program name first) are wrong.
bool ParseHostOptions(const QStringList& listArguments, HostOptions& stOptions, QString& strError);

QString HostUsage();
