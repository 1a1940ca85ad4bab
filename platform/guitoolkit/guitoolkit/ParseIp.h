#pragma once

#include <QString>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// True for a strict dotted quad: four decimal numbers from 0 to 255 with 1 to 3 ASCII digits
// each, no leading zero (such numbers read as octal elsewhere), nothing before, between or
// after them but the three dots.
GUITOOLKIT_API bool ParseIp4(const QString& strAddress);

// True for an IPv6 address in one of the text forms of RFC 4291: eight groups of 1 to 4
// hexadecimal digits separated by colons; one "::" standing for one or more zero groups; the
// last two groups written as a strict dotted quad. Zone indexes, brackets, prefixes and blanks
// are not part of an address and are refused.
GUITOOLKIT_API bool ParseIpv6(const QString& strAddress);

}  // namespace OrvaneGUIToolkit
