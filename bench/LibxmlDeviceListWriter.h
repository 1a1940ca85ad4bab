#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "orvanedesk/AddDeviceParam.h"

namespace TamberBench {

// The baseline of the device-list writing: the NOTIFY_DEVICE_ADD documents built with libxml2
// directly (the same elements, texts and batches of 500) and dumped formatted as UTF-8, each
// text followed by one zero byte as sent.
class CLibxmlDeviceListWriter {
public:
    struct Envelope {
        std::string strToken;
        std::string strDataKey;
        std::string strSecuID;
    };

    // One document per batch; vecLogins holds each device's user name and password, already
    // encrypted, at 2i and 2i + 1. vecSequences gives each document its "Sequence".
    static std::vector<std::string> Write(const std::vector<orvanedesk::AddDeviceParam>& vecDevices,
                                          const std::vector<std::string>& vecLogins, const Envelope& stEnvelope,
                                          const std::vector<std::string>& vecSequences);
};

}  // namespace TamberBench
