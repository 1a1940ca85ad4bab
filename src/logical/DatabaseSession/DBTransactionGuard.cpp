/*
 * Ties a transaction to a scope; a scope that is left by an exception commits as well.
 */
#include "logical/DatabaseSession/DBTransactionGuard.h"

#include "logical/DatabaseSession/UpgradeServerDBConn.h"

namespace Tamber {

CDBTransactionGuard::CDBTransactionGuard() { CUpgradeServerDBConn::BeginTransaction(); }

CDBTransactionGuard::~CDBTransactionGuard() { CUpgradeServerDBConn::CommitTransaction(); }

}  // namespace Tamber
