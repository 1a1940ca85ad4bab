#pragma once

#include <string>

namespace Corvel {
namespace details {

// The text with every byte that could break or disguise a log line written as an escape: "\n",
// "\r", "\t", "\\" for the backslash itself, and "\xNN" (two lower-case hex digits) for every
// other byte below 0x20 and for 0x7F. Other bytes pass unchanged: the control characters and
// DEL are the same in every code page the host runs with and never part of a multibyte
// character there, while bytes from 0x80 up belong to the code page's characters.
std::string EscapeLogText(const char* pszText);

}  // namespace details
}  // namespace Corvel
