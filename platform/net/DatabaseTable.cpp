/*
 * Keeps a table in memory and converts it to and from bytes. The encoding is a column count, each
 * column's name and type, a row count, then the cells row by row with no types of their own, so a
 * reader needs the columns before it can parse a cell. The read helpers share one pattern: they
 * check the bytes left before end, move the caller's cursor past what they took, and return false
 * when the input is short or invalid. Each row must hold one cell per column, because cells are
 * matched to columns by index alone.
 */
#include "platform/net/DatabaseTable.h"

#include "platform/net/TransportWire.h"

#include <algorithm>

namespace platform::net {

namespace {

using wire::appendU16;
using wire::appendU32;

bool readU8(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t& value)
{
    if (end - in < 1)
        return false;
    value = *in++;
    return true;
}

bool readU16(const std::uint8_t*& in, const std::uint8_t* end, std::size_t& value)
{
    if (end - in < 2)
        return false;
    // Little-endian: the bytes 0x02 0x01 give 0x0102, which is 258.
    value = static_cast<std::size_t>(in[0] | (in[1] << 8));
    in += 2;
    return true;
}

bool readU32(const std::uint8_t*& in, const std::uint8_t* end, std::uint32_t& value)
{
    if (end - in < 4)
        return false;
    value = static_cast<std::uint32_t>(in[0]) | (static_cast<std::uint32_t>(in[1]) << 8)
        | (static_cast<std::uint32_t>(in[2]) << 16) | (static_cast<std::uint32_t>(in[3]) << 24);
    in += 4;
    return true;
}

} // namespace

std::string DatabaseTable::Cell::toString(CellType type) const
{
    if (!isSet)
        return {};
    return type == CellType::Numeric ? std::to_string(number) : bytes;
}

bool DatabaseTable::addColumn(const std::string& name, CellType type)
{
    if (name.empty() || name.size() > MAX_COLUMN_NAME || m_columns.size() >= MAX_COLUMNS || columnIndex(name) >= 0)
        return false;
    m_columns.push_back(Column{name, type});
    // Existing rows get an unset cell at the end, so their length still matches the column list.
    for (Row& row : m_rows)
        row.emplace_back();
    return true;
}

void DatabaseTable::removeColumn(std::size_t index)
{
    if (index >= m_columns.size())
        return;
    m_columns.erase(m_columns.begin() + static_cast<long>(index));
    for (Row& row : m_rows)
        row.erase(row.begin() + static_cast<long>(index));
}

int DatabaseTable::columnIndex(const std::string& name) const
{
    const auto found = std::find_if(m_columns.begin(), m_columns.end(), [&](const Column& c) { return c.name == name; });
    return found == m_columns.end() ? -1 : static_cast<int>(found - m_columns.begin());
}

// The reference lasts only until the row list grows again, as a later addRow may move the rows.
DatabaseTable::Row& DatabaseTable::addRow()
{
    m_rows.emplace_back(m_columns.size());
    return m_rows.back();
}

void DatabaseTable::writeName(std::vector<std::uint8_t>& out, const std::string& name)
{
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

// An empty name is refused as well as one over maxLength. On success the cursor stands just after
// the name; on failure it may already have passed the length byte.
bool DatabaseTable::readName(const std::uint8_t*& in, const std::uint8_t* end, std::size_t maxLength, std::string& name)
{
    std::uint8_t length = 0;
    if (!readU8(in, end, length) || length == 0 || length > maxLength || end - in < length)
        return false;
    name.assign(reinterpret_cast<const char*>(in), length);
    in += length;
    return true;
}

// A flag byte comes first, and an unset cell is that single 0. A set number adds four bytes; text
// and binary add a two-byte length and their data, so "hi" takes 1 + 2 + 2 = 5 bytes.
void DatabaseTable::writeCell(std::vector<std::uint8_t>& out, CellType type, const Cell& cell)
{
    out.push_back(cell.isSet ? 1 : 0);
    if (!cell.isSet)
        return;
    if (type == CellType::Numeric) {
        appendU32(out, static_cast<std::uint32_t>(cell.number));
        return;
    }
    // Longer data is cut to what the 16-bit length can express.
    const std::size_t length = std::min(cell.bytes.size(), MAX_CELL_BYTES);
    appendU16(out, static_cast<std::uint16_t>(length)); // at most MAX_CELL_BYTES
    out.insert(out.end(), cell.bytes.begin(), cell.bytes.begin() + static_cast<long>(length));
}

bool DatabaseTable::readCell(const std::uint8_t*& in, const std::uint8_t* end, CellType type, Cell& cell)
{
    std::uint8_t set = 0;
    if (!readU8(in, end, set) || set > 1)
        return false;
    // Clears whatever the caller's cell held, so an unset cell does not keep an old value.
    cell = Cell{};
    if (set == 0)
        return true;
    cell.isSet = true;
    if (type == CellType::Numeric) {
        std::uint32_t value = 0;
        if (!readU32(in, end, value))
            return false;
        // Brings back the sign that writeCell's unsigned cast carried as bits: 0xFFFFFFFF becomes
        // -1.
        cell.number = static_cast<std::int32_t>(value);
        return true;
    }
    std::size_t length = 0;
    if (!readU16(in, end, length) || static_cast<std::size_t>(end - in) < length)
        return false;
    cell.bytes.assign(reinterpret_cast<const char*>(in), length);
    in += length;
    return true;
}

void DatabaseTable::serialize(std::vector<std::uint8_t>& out, std::size_t maxBytes) const
{
    // maxBytes covers only what this call appends, so bytes already in out, such as a reply's kind
    // byte, do not count. The column header does count, but is written whatever the limit.
    const std::size_t start = out.size();
    appendU16(out, static_cast<std::uint16_t>(m_columns.size())); // at most MAX_COLUMNS
    for (const Column& column : m_columns) {
        writeName(out, column.name);
        out.push_back(static_cast<std::uint8_t>(column.type));
    }
    // The number of rows that fit is not known yet, so four bytes are held here and filled in
    // after the loop.
    const std::size_t countAt = out.size();
    appendU32(out, 0);
    std::uint32_t written = 0;
    std::vector<std::uint8_t> encoded;
    for (const Row& row : m_rows) {
        // Each row is encoded aside first, so that out only ever receives whole rows.
        encoded.clear();
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            writeCell(encoded, m_columns[i].type, row[i]);
        // The first row that does not fit ends the table, even if a later, shorter one would fit;
        // the rows sent are therefore always the leading ones.
        if (out.size() - start + encoded.size() > maxBytes)
            break;
        out.insert(out.end(), encoded.begin(), encoded.end());
        ++written;
    }
    // Writes the real count in the little-endian order readU32 expects: 258 rows become 2, 1, 0,
    // 0.
    for (int i = 0; i < 4; ++i)
        out[countAt + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(written >> (8 * i));
}

// Clears out first and fills it while reading, so after a failure it may hold part of a table and
// must not be used.
bool DatabaseTable::deserialize(const std::uint8_t* data, std::size_t length, DatabaseTable& out)
{
    out = DatabaseTable{};
    const std::uint8_t* in = data;
    const std::uint8_t* end = data + length;
    std::size_t columnCount = 0;
    if (!readU16(in, end, columnCount) || columnCount > MAX_COLUMNS)
        return false;
    for (std::size_t i = 0; i < columnCount; ++i) {
        std::string name;
        std::uint8_t type = 0;
        if (!readName(in, end, MAX_COLUMN_NAME, name) || !readU8(in, end, type) || type > 2)
            return false;
        // addColumn also refuses a name that already occurred.
        if (!out.addColumn(name, static_cast<CellType>(type)))
            return false;
    }
    std::uint32_t rowCount = 0;
    if (!readU32(in, end, rowCount))
        return false;
    // Every cell takes at least one byte, so the count cannot promise more rows than bytes remain.
    if (rowCount > 0 && (columnCount == 0 || rowCount > static_cast<std::size_t>(end - in) / columnCount))
        return false;
    // The check above bounds this allocation: with 3 columns and 10 bytes left, at most 10 / 3 = 3
    // rows pass.
    out.m_rows.reserve(rowCount);
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        Row& row = out.addRow();
        for (std::size_t i = 0; i < columnCount; ++i) {
            if (!readCell(in, end, out.m_columns[i].type, row[i]))
                return false;
        }
    }
    return in == end;
}

} // namespace platform::net
