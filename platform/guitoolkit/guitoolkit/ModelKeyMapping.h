#pragma once

#include <map>
#include <utility>

#include "guitoolkit/GuiToolkitExport.h"

namespace OrvaneGUIToolkit {

// Maps a cell's role to the key under which a source model keeps that datum: the cell
// (column, role) of the showing model reads the source's cell (row, source column) under the
// source key. A role that has no mapping for a column is not translated (see
// CCombination_Model). Mapping the same column and role again replaces the earlier mapping.
class GUITOOLKIT_API CModelKeyMapping {
public:
    CModelKeyMapping();
    virtual ~CModelKeyMapping();

    void AddMapping(int iColumn, int iRole, int iSourceColumn, int iSourceKey);

    // True, with the source column and key, when (iColumn, iRole) is mapped.
    bool FindMapping(int iColumn, int iRole, int& iSourceColumn, int& iSourceKey) const;

private:
    std::map<std::pair<int, int>, std::pair<int, int>> m_mapKeys;
};

}  // namespace OrvaneGUIToolkit
