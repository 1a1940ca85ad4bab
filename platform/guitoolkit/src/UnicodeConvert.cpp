#include "guitoolkit/UnicodeConvert.h"

#include <QByteArray>
#include <QTextCodec>

#include "corvel/CodePage.h"

namespace OrvaneGUIToolkit {

namespace {

std::string ToStdString(const QByteArray& baText) {
    // Passing the size keeps null characters inside the text, where a plain C string would end.
    return std::string(baText.constData(), static_cast<size_t>(baText.size()));
}

}  // namespace

std::string ConvertFromUnicode(const QString& strText, QTextCodec* pCodec) {
    if (pCodec != nullptr) {
        return ToStdString(pCodec->fromUnicode(strText));
    }
    std::string strLocal;
    Corvel::CodePage::Utf8ToLocalReplacing(ToStdString(strText.toUtf8()), strLocal);
    return strLocal;
}

QString ConvertToUnicode(const std::string& strText, QTextCodec* pCodec) {
    if (pCodec != nullptr) {
        return pCodec->toUnicode(strText.data(), static_cast<int>(strText.size()));
    }
    std::string strUtf8;
    Corvel::CodePage::LocalToUtf8Replacing(strText, strUtf8);
    return QString::fromStdString(strUtf8);
}

}  // namespace OrvaneGUIToolkit
