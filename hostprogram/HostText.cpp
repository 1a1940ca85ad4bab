#include "HostText.h"

#include "corvel/CodePage.h"

namespace {

bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029; }

}  // namespace

QString PrintableText(const QString& strText, int iMaxChars) {
    QString strShown;
    int iChars = 0;
    for (const QChar c : strText) {
        if (iChars == iMaxChars) {
            return strShown + "...";
        }
        ++iChars;
        const char16_t u = c.unicode();
        if (IsControl(u)) {
            strShown += u < 0x100 ? QString("\\x%1").arg(static_cast<int>(u), 2, 16, QChar('0'))
                                  : QString("\\u%1").arg(static_cast<int>(u), 4, 16, QChar('0'));
        } else if (c == '"' || c == '\\') {
            strShown += '\\';
            strShown += c;
        } else {
            strShown += c;
        }
    }
    return strShown;
}

QString Count(size_t uCount, const char* pszOne, const char* pszMore) {
    return QString::number(uCount) + " " + (uCount == 1 ? pszOne : pszMore);
}

QString PrintableLocalText(const std::string& strText, int iMaxChars) {
    std::string strUtf8;
    if (strText.empty() || Corvel::CodePage::LocalToUtf8(strText, strUtf8)) {
        return PrintableText(QString::fromStdString(strUtf8), iMaxChars);
    }
    // Not text in the local code page: ASCII as it is, every other byte as \xNN.
    QString strShown;
    int iChars = 0;
    for (const char c : strText) {
        if (iChars == iMaxChars) {
            return strShown + "...";
        }
        ++iChars;
        const unsigned char uc = static_cast<unsigned char>(c);
        if (uc < 0x20 || uc >= 0x7F) {
            strShown += QString("\\x%1").arg(static_cast<int>(uc), 2, 16, QChar('0'));
        } else {
            strShown += PrintableText(QString(QChar(uc)), 1);
        }
    }
    return strShown;
}
