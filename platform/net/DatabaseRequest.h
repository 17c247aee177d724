#pragma once

#include "platform/net/DatabaseTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

// What a master-server client asks and what the server answers, each the whole of one packet.
// A query names a table (all rows and columns); a row update sets cells of the sender's own row,
// adding the row when it has none; a reply carries a table.
class DatabaseRequest {
public:
    static constexpr std::uint8_t QUERY_TABLE = 70;
    static constexpr std::uint8_t TABLE_REPLY = 71;
    static constexpr std::uint8_t UPDATE_ROW = 72;
    static constexpr std::uint8_t UPDATE_OR_ADD_ROW = 1;
    static constexpr std::size_t MAX_TABLE_NAME = 31;
    static constexpr std::size_t MAX_CELLS = 64;

    struct CellUpdate {
        DatabaseTable::Column column;
        DatabaseTable::Cell cell;
    };

    std::uint8_t kind = 0;
    std::string table;
    std::uint8_t mode = UPDATE_OR_ADD_ROW;
    std::vector<CellUpdate> cells;

    std::vector<std::uint8_t> encode() const;
    // False for anything malformed (wrong kind, names too long, cells that do not parse, trailing bytes).
    static bool decode(const std::uint8_t* data, std::size_t length, DatabaseRequest& out);

    static std::vector<std::uint8_t> encodeQuery(const std::string& table);
    static std::vector<std::uint8_t> encodeReply(const DatabaseTable& table, std::size_t maxBytes);
};

} // namespace platform::net
