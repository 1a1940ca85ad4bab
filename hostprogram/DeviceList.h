#pragma once

#include <QString>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"

class QIODevice;

// The host's device list, read from a CSV file (UTF-8): first the header line
//     guid,name,address,port,user,password
// then one device a line with these six fields. A field may stand in double quotes, so that it
// can hold commas or keep its outer spaces; "" inside quotes is one quote. Unquoted fields lose
// their outer spaces. Blank lines and lines that begin with '#' are skipped. The texts go to
// the records in the local code page.
namespace DeviceList {

// Bounds, since the file is the user's: a line's bytes without its line end, the lines of the
// file, a device name's bytes, and a login's bytes (the plug-in sends a longer one empty).
constexpr int kMaxLineBytes = 4096;
constexpr int kMaxLines = 10000;
constexpr int kMaxNameBytes = 128;
constexpr int kMaxLoginBytes = 1023;

// False with "line N: what is wrong" when the text is not a good list; vecDevices then holds
// nothing. Messages never repeat a user name or a password.
bool Read(QIODevice& input, std::vector<orvanedesk::AddDeviceParam>& vecDevices, QString& strError);
// The same for a file; the messages begin with its path.
bool ReadFile(const QString& strPath, std::vector<orvanedesk::AddDeviceParam>& vecDevices, QString& strError);

}  // namespace DeviceList
