#include "guitoolkit/IntValidator.h"

namespace OrvaneGUIToolkit {

namespace {

// More digits than any int has: such a text is never in range.
constexpr int kMaxDigits = 10;

}  // namespace

CIntValidator::CIntValidator(int iMinimum, int iMaximum, QObject* pParent)
    : QIntValidator(iMinimum, iMaximum, pParent) {}

CIntValidator::~CIntValidator() = default;

QValidator::State CIntValidator::validate(QString& strInput, int&) const {
    if (strInput.isEmpty()) {
        return Intermediate;
    }
    const bool bNegative = strInput.at(0) == QLatin1Char('-');
    if (bNegative && bottom() >= 0) {
        return Invalid;
    }
    const int iDigits = strInput.size() - (bNegative ? 1 : 0);
    if (iDigits == 0) {
        return Intermediate;
    }
    if (iDigits > kMaxDigits) {
        return Invalid;
    }
    qint64 llValue = 0;
    for (int i = bNegative ? 1 : 0; i < strInput.size(); ++i) {
        const QChar ch = strInput.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            return Invalid;
        }
        llValue = llValue * 10 + (ch.unicode() - '0');
    }
    if (bNegative) {
        llValue = -llValue;
    }
    if (llValue >= bottom() && llValue <= top()) {
        return Acceptable;
    }
    // More digits move a number away from zero: past the end on its own side it stays out.
    if (llValue > top() && llValue >= 0) {
        return Invalid;
    }
    if (llValue < bottom() && llValue < 0) {
        return Invalid;
    }
    return Intermediate;
}

}  // namespace OrvaneGUIToolkit
