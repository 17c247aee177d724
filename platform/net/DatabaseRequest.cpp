/*
 * Turns a request into the bytes of one packet and back. The kind byte and the table name come
 * first; only a row update goes on, with a mode byte, a cell count and then name, type and value
 * for each cell. Names and cells pass through DatabaseTable's static helpers, so both directions
 * must keep the same field order.
 */
#include "platform/net/DatabaseRequest.h"

namespace platform::net {

std::vector<std::uint8_t> DatabaseRequest::encode() const
{
    std::vector<std::uint8_t> out{kind};
    DatabaseTable::writeName(out, table);
    if (kind != UPDATE_ROW)
        return out;
    out.push_back(mode);
    out.push_back(static_cast<std::uint8_t>(cells.size()));
    for (const CellUpdate& update : cells) {
        DatabaseTable::writeName(out, update.column.name);
        out.push_back(static_cast<std::uint8_t>(update.column.type));
        DatabaseTable::writeCell(out, update.column.type, update.cell);
    }
    return out;
}

bool DatabaseRequest::decode(const std::uint8_t* data, std::size_t length, DatabaseRequest& out)
{
    out = DatabaseRequest{};
    const std::uint8_t* in = data;
    const std::uint8_t* end = data + length;
    // The length is tested first, so an empty packet is refused before data[0] is read.
    if (length < 1 || (data[0] != QUERY_TABLE && data[0] != UPDATE_ROW))
        return false;
    out.kind = *in++;
    if (!DatabaseTable::readName(in, end, MAX_TABLE_NAME, out.table))
        return false;
    // A query ends with its name: 70, 2, 'a', 'b' is complete, and a fifth byte makes it fail.
    if (out.kind == QUERY_TABLE)
        return in == end;
    if (end - in < 2)
        return false;
    out.mode = *in++;
    const std::size_t count = *in++;
    if (count > MAX_CELLS)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        CellUpdate update;
        // The type byte is checked before the cast, since CellType has no value above 2.
        if (!DatabaseTable::readName(in, end, DatabaseTable::MAX_COLUMN_NAME, update.column.name) || end - in < 1 || *in > 2)
            return false;
        update.column.type = static_cast<DatabaseTable::CellType>(*in++);
        if (!DatabaseTable::readCell(in, end, update.column.type, update.cell))
            return false;
        out.cells.push_back(std::move(update));
    }
    return in == end;
}

std::vector<std::uint8_t> DatabaseRequest::encodeQuery(const std::string& table)
{
    DatabaseRequest request;
    request.kind = QUERY_TABLE;
    request.table = table;
    return request.encode();
}

std::vector<std::uint8_t> DatabaseRequest::encodeReply(const DatabaseTable& table, std::size_t maxBytes)
{
    std::vector<std::uint8_t> out{TABLE_REPLY};
    table.serialize(out, maxBytes);
    return out;
}

} // namespace platform::net
