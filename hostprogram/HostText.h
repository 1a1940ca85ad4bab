#pragma once

#include <QString>
#include <cstddef>
#include <string>

// Text that came from a server or a file, fit for one line of output: control characters
// written as \xNN or \uNNNN, a quote or backslash with a backslash before it, and cut after
// iMaxChars characters with "...".
QString PrintableText(const QString& strText, int iMaxChars);
// The same for a narrow text in the local code page; bytes that are not text in it are
// written as \xNN.
QString PrintableLocalText(const std::string& strText, int iMaxChars);

// "1 device", "2 devices".
QString Count(size_t uCount, const char* pszOne, const char* pszMore);
