#pragma once

#include <QString>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// Reading of the host's text files and Qt resources (style sheets and the like).
class GUITOOLKIT_API CFile {
public:
    // The whole file as UTF-8 text; empty when it cannot be read.
    static QString ReadAll(const QString& strPath);
};

}  // namespace OrvaneGUIToolkit
