#pragma once

#include <string>

#include <QString>

#include "guitoolkit/GuiToolkitExport.h"

class QTextCodec;

namespace OrvaneGUIToolkit {

// Conversions between Qt's texts and narrow texts. With no codec the narrow side is in the
// host's local code page (the core support library's); with a codec, in that codec's.
//
// Neither loses the rest of a text to one bad character, as the host platform's own
// conversions do not: a character that has no form in the local code page becomes '?', and a
// byte that starts no character of the local code page becomes U+FFFD (the core support
// library's replacing conversions). A local code page unknown to the converter gives an empty
// text.
GUITOOLKIT_API std::string ConvertFromUnicode(const QString& strText,
                                              QTextCodec* pCodec = nullptr);
GUITOOLKIT_API QString ConvertToUnicode(const std::string& strText,
                                        QTextCodec* pCodec = nullptr);

}  // namespace OrvaneGUIToolkit
