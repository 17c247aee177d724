/*
 * Writes small tables and a row update request to bytes, reads them back, and then feeds both
 * decoders damaged input. serialize writes a table into the caller's vector and can be given a
 * size limit, while encode returns a request's bytes; deserialize and decode fill an output object
 * and tell by their result whether they took the input. Two tests share one table whose second row
 * is unset, which shows both that unset cells survive and that a limit drops a row whole.
 */
#include "platform/net/DatabaseRequest.h"
#include "platform/net/DatabaseTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using platform::net::DatabaseRequest;
using platform::net::DatabaseTable;

namespace {

// Two columns and two rows, the second row left unset.
DatabaseTable twoRowTable()
{
    DatabaseTable table;
    table.addColumn("BuildVersion", DatabaseTable::CellType::Numeric);
    table.addColumn("name", DatabaseTable::CellType::Text);
    table.addRow() = {DatabaseTable::Cell::numeric(-7), DatabaseTable::Cell::text("x")};
    // The new row already has a cell for each column, all unset; the round trip test reads one of
    // them by index.
    table.addRow();
    return table;
}

} // namespace

TEST(DatabaseTableTest, AColumnWithATakenOrTooLongNameIsRefused)
{
    DatabaseTable table;
    ASSERT_TRUE(table.addColumn("BuildVersion", DatabaseTable::CellType::Numeric));
    ASSERT_TRUE(table.addColumn("name", DatabaseTable::CellType::Text));
    EXPECT_FALSE(table.addColumn("name", DatabaseTable::CellType::Text));
    EXPECT_FALSE(table.addColumn(std::string(32, 'n'), DatabaseTable::CellType::Text));
}

TEST(DatabaseTableTest, ATableRoundTripsWithItsUnsetCells)
{
    const DatabaseTable table = twoRowTable();
    std::vector<std::uint8_t> bytes;
    table.serialize(bytes);
    DatabaseTable copy;
    ASSERT_TRUE(DatabaseTable::deserialize(bytes.data(), bytes.size(), copy));
    ASSERT_EQ(copy.getRows().size(), 2u);
    EXPECT_EQ(copy.getRows()[0][0].number, -7);
    EXPECT_EQ(copy.getRows()[0][1].toString(DatabaseTable::CellType::Text), "x");
    EXPECT_FALSE(copy.getRows()[1][1].isSet);
}

TEST(DatabaseTableTest, ASizeBoundKeepsWholeRowsOnly)
{
    const DatabaseTable table = twoRowTable();
    std::vector<std::uint8_t> bytes;
    table.serialize(bytes);
    std::vector<std::uint8_t> bounded;
    // One byte less than the full size leaves no room for the second row. It must go entirely, and
    // the output must still read as a valid table of one row.
    table.serialize(bounded, bytes.size() - 1);
    DatabaseTable copy;
    ASSERT_TRUE(DatabaseTable::deserialize(bounded.data(), bounded.size(), copy));
    EXPECT_EQ(copy.getRows().size(), 1u);
}

TEST(DatabaseTableTest, ARowUpdateRequestRoundTrips)
{
    DatabaseRequest update;
    update.kind = DatabaseRequest::UPDATE_ROW;
    update.table = "Games";
    update.cells.push_back({{"port", DatabaseTable::CellType::Text}, DatabaseTable::Cell::text("4000")});
    const std::vector<std::uint8_t> encoded = update.encode();
    DatabaseRequest decoded;
    ASSERT_TRUE(DatabaseRequest::decode(encoded.data(), encoded.size(), decoded));
    EXPECT_EQ(decoded.table, "Games");
    ASSERT_EQ(decoded.cells.size(), 1u);
    EXPECT_EQ(decoded.cells[0].cell.bytes, "4000");
}

TEST(DatabaseTableTest, RandomAndTruncatedInputIsRefusedWithoutHarm)
{
    DatabaseTable table;
    table.addColumn("a", DatabaseTable::CellType::Binary);
    table.addColumn("b", DatabaseTable::CellType::Numeric);
    for (int i = 0; i < 5; ++i)
        table.addRow() = {DatabaseTable::Cell::text("abcdef"), DatabaseTable::Cell::numeric(i)};
    std::vector<std::uint8_t> valid;
    table.serialize(valid);

    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 5000; ++round) {
        // The modulus is the size plus one, so the prefix kept ranges from nothing to the whole
        // table.
        std::vector<std::uint8_t> data(valid.begin(), valid.begin() + static_cast<long>(random() % (valid.size() + 1)));
        // About one byte in six is replaced, which leaves enough of the layout intact for some
        // inputs to get past the first checks.
        for (std::uint8_t& byte : data) {
            if (random() % 6 == 0)
                byte = static_cast<std::uint8_t>(random());
        }
        DatabaseTable out;
        // Damaged bytes may still form a valid table, so either result is fine; an accepted table
        // must have as many cells in each row as it has columns.
        if (DatabaseTable::deserialize(data.data(), data.size(), out)) {
            for (const auto& row : out.getRows())
                ASSERT_EQ(row.size(), out.getColumns().size());
        }
        DatabaseRequest request;
        // The result is ignored on purpose: decode only has to return from these bytes, whatever
        // it makes of them.
        DatabaseRequest::decode(data.data(), data.size(), request);
    }
    // A row count far beyond the bytes behind it is refused before anything is reserved.
    const std::uint8_t huge[] = {1, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF};
    DatabaseTable out;
    EXPECT_FALSE(DatabaseTable::deserialize(huge, sizeof huge, out));
}
