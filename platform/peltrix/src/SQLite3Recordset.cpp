/*
 * Serves buffered rows through a cursor that moves forward until Reset puts it back to 0. The
 * getters all look up their cell through FindCell, whose null answer becomes "" or 0.
 */
#include "peltrix/SQLite3Recordset.h"

#include <utility>

namespace Peltrix {

CSQLite3Recordset::CSQLite3Recordset() = default;
CSQLite3Recordset::~CSQLite3Recordset() = default;

bool CSQLite3Recordset::IsEOF() const { return m_nCurrent >= m_vecRows.size(); }

// The cursor stops at the row count: with two rows the first call gives true, the second false,
// and further calls stay false.
bool CSQLite3Recordset::Next() {
    if (!IsEOF()) {
        ++m_nCurrent;
    }
    return !IsEOF();
}

std::string CSQLite3Recordset::GetString(int iColumn) const {
    const Cell* pCell = FindCell(iColumn);
    return pCell ? pCell->strText : std::string();
}

// For example, 4294967297 reads as 1 and 4294967295 as -1.
int32_t CSQLite3Recordset::GetInt(int iColumn) const {
    // The low 32 bits, as SQLite's own sqlite3_column_int gives them.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(GetInt64(iColumn))));
}

int64_t CSQLite3Recordset::GetInt64(int iColumn) const {
    const Cell* pCell = FindCell(iColumn);
    return pCell ? pCell->iValue : 0;
}

void CSQLite3Recordset::Reset() {
    m_vecRows.clear();
    m_nCurrent = 0;
}

void CSQLite3Recordset::AppendRow(Row row) { m_vecRows.push_back(std::move(row)); }

const CSQLite3Recordset::Cell* CSQLite3Recordset::FindCell(int iColumn) const {
    if (IsEOF() || iColumn < 0) {
        return nullptr;
    }
    const Row& row = m_vecRows[m_nCurrent];
    return static_cast<size_t>(iColumn) < row.size() ? &row[static_cast<size_t>(iColumn)] : nullptr;
}

}  // namespace Peltrix
