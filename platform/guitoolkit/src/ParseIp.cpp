/*
 * Checks the written form of IPv4 and IPv6 addresses without converting them. IPv4 is split at its
 * dots into four octets. IPv6 is cut at its "::", if it has one, and the 16-bit groups on each
 * side are counted; a dotted quad at the end goes through ParseIp4(). Spaces, ports and zone
 * suffixes are refused.
 */
#include "guitoolkit/ParseIp.h"

#include <QStringList>

namespace OrvaneGUIToolkit {

namespace {

// QChar::isDigit() would also accept the digits of other scripts.
bool IsAsciiDigit(QChar ch) {
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

bool IsHexDigit(QChar ch) {
    return IsAsciiDigit(ch) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ||
           (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
}

bool IsDecimalOctet(const QString& strPart) {
    // At most three digits keep the value at 999 or below, so the sum cannot overflow.
    if (strPart.isEmpty() || strPart.size() > 3) {
        return false;
    }
    // "0" is accepted, but "00" and "01" are not, as some readers take a leading zero for octal.
    if (strPart.size() > 1 && strPart.at(0) == QLatin1Char('0')) {
        return false;
    }
    int iValue = 0;
    for (const QChar ch : strPart) {
        if (!IsAsciiDigit(ch)) {
            return false;
        }
        iValue = iValue * 10 + (ch.unicode() - '0');
    }
    return iValue <= 255;
}

bool IsHexGroup(const QString& strGroup) {
    // Unlike an octet, a group may have leading zeros, as in "00ff".
    if (strGroup.isEmpty() || strGroup.size() > 4) {
        return false;
    }
    for (const QChar ch : strGroup) {
        if (!IsHexDigit(ch)) {
            return false;
        }
    }
    return true;
}

// Counts the 16-bit groups of a colon-separated run that contains no "::". A dotted quad is
// allowed, as two groups, only as the run's last part when bQuadAllowed.
bool CountGroups(const QString& strRun, bool bQuadAllowed, int& iGroups) {
    iGroups = 0;
    // An address may begin or end with "::", which leaves one side empty: that counts as zero
    // groups, not as an error.
    if (strRun.isEmpty()) {
        return true;
    }
    // A stray colon at either end leaves an empty part, which IsHexGroup() refuses.
    const QStringList listParts = strRun.split(QLatin1Char(':'));
    for (int i = 0; i < listParts.size(); ++i) {
        const QString& strPart = listParts.at(i);
        const bool bLast = i == listParts.size() - 1;
        if (bLast && bQuadAllowed && strPart.contains(QLatin1Char('.'))) {
            if (!ParseIp4(strPart)) {
                return false;
            }
            // The quad's four bytes fill two 16-bit groups.
            iGroups += 2;
        } else if (IsHexGroup(strPart)) {
            iGroups += 1;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseIp4(const QString& strAddress) {
    const QStringList listParts = strAddress.split(QLatin1Char('.'));
    if (listParts.size() != 4) {
        return false;
    }
    for (const QString& strPart : listParts) {
        if (!IsDecimalOctet(strPart)) {
            return false;
        }
    }
    return true;
}

bool ParseIpv6(const QString& strAddress) {
    const QLatin1String strDouble("::");
    const int iDouble = strAddress.indexOf(strDouble);
    if (iDouble < 0) {
        int iGroups = 0;
        // With no "::" nothing is left out, so all eight groups must be there: eight in hex, or
        // six and a quad.
        return CountGroups(strAddress, true, iGroups) && iGroups == 8;
    }
    // Searching again from the second colon also finds ":::".
    if (strAddress.indexOf(strDouble, iDouble + 1) >= 0) {
        return false;
    }
    const QString strHead = strAddress.left(iDouble);
    const QString strTail = strAddress.mid(iDouble + 2);
    int iHeadGroups = 0;
    int iTailGroups = 0;
    // A dotted quad ends the address, so it can only be in the tail.
    if (!CountGroups(strHead, false, iHeadGroups) || !CountGroups(strTail, true, iTailGroups)) {
        return false;
    }
    // The "::" stands for at least one group: 1 group before it and 6 after pass, 1 and 7 do not.
    return iHeadGroups + iTailGroups <= 7;
}

}  // namespace OrvaneGUIToolkit
