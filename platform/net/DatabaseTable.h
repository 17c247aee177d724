#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

// A table as the master server keeps and sends it: named, typed columns and rows of cells.
class DatabaseTable {
public:
    enum class CellType : std::uint8_t { Numeric = 0, Text = 1, Binary = 2 };

    struct Column {
        std::string name; // at most MAX_COLUMN_NAME bytes
        CellType type = CellType::Text;
    };

    struct Cell {
        bool isSet = false;
        std::int32_t number = 0;
        std::string bytes; // text or binary data

        static Cell numeric(std::int32_t value) { return Cell{true, value, {}}; }
        static Cell text(std::string value) { return Cell{true, 0, std::move(value)}; }
        // The cell as text: numbers in decimal, unset cells empty.
        std::string toString(CellType type) const;
    };

    using Row = std::vector<Cell>;

    static constexpr std::size_t MAX_COLUMN_NAME = 31;
    static constexpr std::size_t MAX_COLUMNS = 256;
    static constexpr std::size_t MAX_CELL_BYTES = 0xFFFF;

    // False for an empty or too long name, a duplicate, or too many columns.
    bool addColumn(const std::string& name, CellType type);
    // Drops the column and its cell from every row.
    void removeColumn(std::size_t index);
    int columnIndex(const std::string& name) const;
    const std::vector<Column>& getColumns() const { return m_columns; }

    // A row with one unset cell per column.
    Row& addRow();
    std::vector<Row>& getRows() { return m_rows; }
    const std::vector<Row>& getRows() const { return m_rows; }

    // Appends the table to out; rows stop before the encoding would pass maxBytes.
    void serialize(std::vector<std::uint8_t>& out, std::size_t maxBytes = SIZE_MAX) const;
    // False for anything malformed; never reserves more than the input could hold.
    static bool deserialize(const std::uint8_t* data, std::size_t length, DatabaseTable& out);

    // One cell's encoding, shared with the row updates of the database requests.
    static void writeCell(std::vector<std::uint8_t>& out, CellType type, const Cell& cell);
    static bool readCell(const std::uint8_t*& in, const std::uint8_t* end, CellType type, Cell& cell);
    static void writeName(std::vector<std::uint8_t>& out, const std::string& name);
    static bool readName(const std::uint8_t*& in, const std::uint8_t* end, std::size_t maxLength, std::string& name);

private:
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};

} // namespace platform::net
