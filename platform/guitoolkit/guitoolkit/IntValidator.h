#pragma once

#include <QIntValidator>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// An integer validator that, unlike QIntValidator, admits plain decimal digits only: no group
// separators, no plus sign, no white space, whatever the locale, and a minus sign only when
// the range has negative numbers.
//
// Acceptable: a number in the range. Intermediate: an empty text, a lone minus sign, or a
// number that more digits can still bring into the range (so "0" may be typed when the range
// starts at 1, and the caller reports it). Invalid: anything else, including every number that
// has already passed the end of the range.
class GUITOOLKIT_API CIntValidator : public QIntValidator {
    Q_OBJECT

public:
    CIntValidator(int iMinimum, int iMaximum, QObject* pParent = nullptr);
    ~CIntValidator() override;

    State validate(QString& strInput, int& iPos) const override;
};

}  // namespace OrvaneGUIToolkit
