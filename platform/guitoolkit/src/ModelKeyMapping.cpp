/*
 * Translates a column and role into a source column and key. Adding the same pair again replaces
 * its entry. A failed lookup leaves the outputs untouched, so callers can preset defaults, as
 * CCombination_Model::data() does.
 */
#include "guitoolkit/ModelKeyMapping.h"

namespace OrvaneGUIToolkit {

CModelKeyMapping::CModelKeyMapping() = default;

CModelKeyMapping::~CModelKeyMapping() = default;

void CModelKeyMapping::AddMapping(int iColumn, int iRole, int iSourceColumn, int iSourceKey) {
    m_mapKeys[{iColumn, iRole}] = {iSourceColumn, iSourceKey};
}

bool CModelKeyMapping::FindMapping(int iColumn, int iRole, int& iSourceColumn,
                                   int& iSourceKey) const {
    const auto it = m_mapKeys.find({iColumn, iRole});
    if (it == m_mapKeys.end()) {
        return false;
    }
    iSourceColumn = it->second.first;
    iSourceKey = it->second.second;
    return true;
}

}  // namespace OrvaneGUIToolkit
