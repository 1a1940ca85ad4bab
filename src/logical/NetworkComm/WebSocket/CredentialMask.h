#pragma once

#include <string>

namespace Tamber {
namespace details {

// The text of a message as it may be logged: at most its first 4096 bytes (no log line holds
// more), with the contents of every "UserName", "Pwd" and "DataRandomKey" element replaced by
// "***". Whatever it cannot read for certain (a start tag without its end, an end tag missing
// or not the element's own, markup inside the element) is hidden up to the end of the text.
std::string MaskCredentials(const std::string& strText);

}  // namespace details
}  // namespace Tamber
