#pragma once

namespace Tamber {

// Begins a transaction on the plug-in's database connection and commits it when it goes
// (a failed commit is rolled back by the connection).
class CDBTransactionGuard {
public:
    CDBTransactionGuard();
    ~CDBTransactionGuard();
    CDBTransactionGuard(const CDBTransactionGuard&) = delete;
    CDBTransactionGuard& operator=(const CDBTransactionGuard&) = delete;
};

}  // namespace Tamber
