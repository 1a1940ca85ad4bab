#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "peltrix/PeltrixExport.h"

namespace Peltrix {

class CSQLite3Conn;

// The rows of one query, copied out of SQLite when it ran, so that no statement stays open
// on the connection while the rows are read. Positioned on the first row, or at its end when
// there is none; empty (at its end) until a query fills it.
class PELTRIX_API CSQLite3Recordset {
public:
    CSQLite3Recordset();
    ~CSQLite3Recordset();

    // True when there is no current row.
    bool IsEOF() const;
    // Moves to the next row; false once past the last one.
    bool Next();

    // Column iColumn (from 0) of the current row, as SQLite converts it. NULL, a column that
    // does not exist and the end of the set read as "" and 0.
    std::string GetString(int iColumn) const;
    // The low 32 bits of the value.
    int32_t GetInt(int iColumn) const;
    // The whole 64-bit value, for a range test that must see what is stored.
    int64_t GetInt64(int iColumn) const;

private:
    friend class CSQLite3Conn;

    struct Cell {
        int64_t iValue = 0;
        std::string strText;
    };
    using Row = std::vector<Cell>;

    void Reset();
    void AppendRow(Row row);
    const Cell* FindCell(int iColumn) const;

    std::vector<Row> m_vecRows;
    size_t m_nCurrent = 0;
};

}  // namespace Peltrix
