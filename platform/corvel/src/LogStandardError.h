#pragma once

#include <log4cxx/appender.h>
#include <log4cxx/layout.h>

namespace Corvel {
namespace details {

// An appender that writes each line's bytes as they are to file descriptor 2. log4cxx's own
// console appender re-encodes them for the C locale, which turns every byte outside ASCII into
// '?'.
log4cxx::AppenderPtr MakeStandardErrorAppender(const log4cxx::LayoutPtr& pLayout);

}  // namespace details
}  // namespace Corvel
