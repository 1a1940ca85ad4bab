/*
 * Converts the whole text in one call first and goes piece by piece only when that fails, so the
 * slow path is kept for texts with a bad character. With a codec given, the codec alone decides
 * what becomes of such characters.
 */
#include "guitoolkit/UnicodeConvert.h"

#include <QByteArray>
#include <QTextCodec>
#include <QVector>

#include "corvel/CodePage.h"

namespace OrvaneGUIToolkit {

namespace {

// The longest character of the code pages in use, in bytes.
constexpr size_t kMaxCharBytes = 4;

std::string ToStdString(const QByteArray& baText) {
    // Passing the size keeps null characters inside the text, where a plain C string would end.
    return std::string(baText.constData(), static_cast<size_t>(baText.size()));
}

bool Utf8ToLocal(const QString& strText, std::string& strLocal) {
    return Corvel::CodePage::Utf8ToLocal(ToStdString(strText.toUtf8()), strLocal);
}

}  // namespace

std::string ConvertFromUnicode(const QString& strText, QTextCodec* pCodec) {
    if (pCodec != nullptr) {
        return ToStdString(pCodec->fromUnicode(strText));
    }
    std::string strLocal;
    if (Utf8ToLocal(strText, strLocal)) {
        return strLocal;
    }
    // Some character has no form: convert one character at a time.
    std::string strResult;
    // Going by code point keeps surrogate pairs whole, so one character without a form gives one
    // '?', not two.
    for (const uint uiCodePoint : strText.toUcs4()) {
        if (Utf8ToLocal(QString::fromUcs4(&uiCodePoint, 1), strLocal)) {
            strResult += strLocal;
        } else {
            strResult += '?';
        }
    }
    return strResult;
}

QString ConvertToUnicode(const std::string& strText, QTextCodec* pCodec) {
    if (pCodec != nullptr) {
        return pCodec->toUnicode(strText.data(), static_cast<int>(strText.size()));
    }
    std::string strUtf8;
    if (Corvel::CodePage::LocalToUtf8(strText, strUtf8)) {
        return QString::fromStdString(strUtf8);
    }
    // Some bytes start no character: take the shortest run at each place that converts.
    QString strResult;
    size_t nPos = 0;
    while (nPos < strText.size()) {
        bool bFound = false;
        // Lengths are tried from 1 byte up to 4, and never past the end of the text, so a
        // character cut off there fails as well.
        for (size_t nLength = 1; nLength <= kMaxCharBytes && nPos + nLength <= strText.size();
             ++nLength) {
            if (Corvel::CodePage::LocalToUtf8(strText.substr(nPos, nLength), strUtf8)) {
                strResult += QString::fromStdString(strUtf8);
                nPos += nLength;
                bFound = true;
                break;
            }
        }
        if (!bFound) {
            strResult += QChar(QChar::ReplacementCharacter);
            // Skipping a single byte lets the next one start a character: a bad byte followed by
            // "A" gives U+FFFD and then "A". It also makes sure the loop ends.
            ++nPos;
        }
    }
    return strResult;
}

}  // namespace OrvaneGUIToolkit
