/*
 * Limits what can be typed by rule: an expression restricts the characters, and names must also
 * fit a length in characters and in local code page bytes. The address rule restricts characters
 * and length but does not check the form of an address. All three expressions match an empty text,
 * so a required field needs its own check.
 */
#include "guitoolkit/RegExpValidator.h"

#include <string>

#include "corvel/CodePage.h"

namespace OrvaneGUIToolkit {

namespace {

QRegExp RuleExpression(int iRule) {
    switch (iRule) {
        case CRegExpValidator::RULE_ADDRESS:
            return QRegExp(QStringLiteral("[0-9A-Fa-f.: ]{0,%1}")
                               .arg(CRegExpValidator::kAddressMaxChars));
        case CRegExpValidator::RULE_NAME:
            // C0 and C1 control characters and DEL.
            return QRegExp(QStringLiteral("[^\\x0000-\\x001F\\x007F-\\x009F]*"));
        default:
            return QRegExp(QStringLiteral(".*"));
    }
}

// Measures the text in the local code page, where one character may take several bytes; a text
// that has no form there does not fit.
bool FitsLocalTextField(const QString& strText) {
    const QByteArray baUtf8 = strText.toUtf8();
    std::string strLocal;
    if (!Corvel::CodePage::Utf8ToLocal(std::string(baUtf8.constData(), baUtf8.size()),
                                       strLocal)) {
        return false;
    }
    return strLocal.size() <= static_cast<size_t>(CRegExpValidator::kTextMaxLocalBytes);
}

}  // namespace

CRegExpValidator::CRegExpValidator(int iRule, QObject* pParent)
    : QRegExpValidator(RuleExpression(iRule), pParent), m_iRule(iRule) {}

CRegExpValidator::~CRegExpValidator() = default;

QValidator::State CRegExpValidator::validate(QString& strInput, int& iPos) const {
    const State eState = QRegExpValidator::validate(strInput, iPos);
    if (eState != Acceptable || m_iRule != RULE_NAME) {
        return eState;
    }
    // toUcs4() counts a surrogate pair as one character, where size() would count two. Invalid
    // makes a line edit refuse the keystroke.
    if (strInput.toUcs4().size() > kNameMaxChars || !FitsLocalTextField(strInput)) {
        return Invalid;
    }
    return Acceptable;
}

}  // namespace OrvaneGUIToolkit
