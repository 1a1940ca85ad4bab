#pragma once

#include <QRegExpValidator>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// A regular-expression validator chosen by a rule number.
//
//  - RULE_ADDRESS (64): the text of an IPv4 or IPv6 address as it is typed: hexadecimal
//    digits, '.', ':' and blanks (the caller trims), at most 64 characters. All of them are
//    ASCII, so the text keeps its length in every local code page.
//  - RULE_NAME (32): a name: no control characters, at most 32 characters (code points), every
//    one of them with a form in the local code page, and at most 64 bytes in that code page,
//    the size of the host's text fields. So a name that is admitted is stored as typed.
//  - Any other number admits every text.
//
// A text that breaks a rule is Invalid, so a line edit refuses the key or the paste that would
// make it; the empty text is Acceptable.
class GUITOOLKIT_API CRegExpValidator : public QRegExpValidator {
    Q_OBJECT

public:
    enum Rule {
        RULE_NAME = 32,
        RULE_ADDRESS = 64,
    };
    static constexpr int kNameMaxChars = 32;
    static constexpr int kAddressMaxChars = 64;
    static constexpr int kTextMaxLocalBytes = 64;

    CRegExpValidator(int iRule, QObject* pParent = nullptr);
    ~CRegExpValidator() override;

    State validate(QString& strInput, int& iPos) const override;

private:
    const int m_iRule;
};

}  // namespace OrvaneGUIToolkit
