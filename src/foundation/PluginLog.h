#pragma once

#include <cstdio>
#include <log4cxx/spi/location/locationinfo.h>

#include "corvel/Log.h"

// The plug-in's log lines: the message is formatted into a 4096-byte buffer (cut at its end)
// and handed to the host's logger with the call's source location. The logger escapes line
// breaks and other control characters, so texts from outside are passed as they are.
#define TAMBER_LOCATION                                                                    \
    ::log4cxx::spi::LocationInfo(__FILE__, ::log4cxx::spi::LocationInfo::calcShortFileName(__FILE__), \
                                 __PRETTY_FUNCTION__, __LINE__)

#define TAMBER_LOG_AT(method, module, ...)                                                 \
    do {                                                                                   \
        char szTamberLogBuffer[4096];                                                      \
        std::snprintf(szTamberLogBuffer, sizeof(szTamberLogBuffer), __VA_ARGS__);          \
        ::Corvel::CSingleton<::Corvel::details::CLog>::Instance().method(                  \
            module, szTamberLogBuffer, TAMBER_LOCATION);                                   \
    } while (0)

#define TAMBER_LOG_INFO(module, ...) TAMBER_LOG_AT(Info, module, __VA_ARGS__)
#define TAMBER_LOG_WARN(module, ...) TAMBER_LOG_AT(Warn, module, __VA_ARGS__)
#define TAMBER_LOG_ERROR(module, ...) TAMBER_LOG_AT(Error, module, __VA_ARGS__)
#define TAMBER_LOG_FATAL(module, ...) TAMBER_LOG_AT(Fatal, module, __VA_ARGS__)
