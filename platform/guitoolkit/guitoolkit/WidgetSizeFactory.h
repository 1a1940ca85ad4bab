#pragma once

#include <QSize>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// Mixed into widgets whose forms give sizes in pixels of a 96-dpi screen: scales such sizes
// to the logical resolution of the primary screen (unchanged at 96 dpi or without a screen).
class GUITOOLKIT_API CWidgetSizeFactory {
public:
    CWidgetSizeFactory();
    virtual ~CWidgetSizeFactory();

    static int ScaleLength(int iLength);
    static QSize ScaleSize(const QSize& size);
};

}  // namespace OrvaneGUIToolkit
