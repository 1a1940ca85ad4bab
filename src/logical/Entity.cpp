/*
 * Entities start alive; Invalidate's release store pairs with the acquire load in IsAlive, and
 * nothing sets the flag back.
 */
#include "logical/Entity.h"

namespace Tamber {

CEntity::CEntity(const std::string& strGUID) : m_bAlive(true), m_strGUID(strGUID) {}

CEntity::~CEntity() {}

void CEntity::Invalidate() { m_bAlive.store(false, std::memory_order_release); }

}  // namespace Tamber
