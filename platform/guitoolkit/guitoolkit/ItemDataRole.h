#pragma once

#include <QMetaType>

namespace OrvaneGUIToolkit {

// The part of an item that a click on a toolkit view hit. The views draw an item as one
// cell, so a click reports the cell as a whole.
enum CItemDataRole {
    ItemDataRole_Display = Qt::DisplayRole,
};

}  // namespace OrvaneGUIToolkit

Q_DECLARE_METATYPE(OrvaneGUIToolkit::CItemDataRole)
