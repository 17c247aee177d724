/*
 * Writes and reads the data a host gives out about its session. The version goes first, and
 * readAfterVersion expects a reader that has already passed it. The properties follow as a count
 * and then pairs of strings.
 */
#include "engine/session/PongData.h"

#include "engine/session/PayloadReader.h"

namespace tamsic::session {

namespace {

constexpr std::uint32_t MAX_PROPERTY_COUNT = 1000000;
constexpr std::int32_t MAX_SESSION_NAME_UNITS = 256;
// A pong's data is at most 8,192 bytes; no single text can be longer.
constexpr std::int32_t MAX_TEXT_BYTES = 8192;

} // namespace

network::NetworkMessage PongData::toMessage() const
{
    network::NetworkMessage message(0, 0, 0, nullptr, 0);
    message.writeInt32(static_cast<std::int32_t>(version));
    message.writeWString(sessionName);
    message.writeInt32(maxPlayers);
    message.writeInt32(numPlayers);
    message.writeInt32(static_cast<std::int32_t>(properties.size()));
    for (const auto& [key, value] : properties) {
        message.writeString(key);
        message.writeString(value);
    }
    return message;
}

PongData::ReadResult PongData::readAfterVersion(PayloadReader& reader)
{
    std::uint32_t count = 0;
    if (!reader.readWString(sessionName, MAX_SESSION_NAME_UNITS) || !reader.readInt32(maxPlayers)
        || !reader.readInt32(numPlayers) || !reader.readUInt32(count))
        return ReadResult::shortPayload;
    // The count is read as unsigned, so a negative one such as -1 becomes 4294967295 and is
    // refused here.
    if (count > MAX_PROPERTY_COUNT)
        return ReadResult::badPropertyCount;
    properties.clear();
    // Nothing is reserved from the count. Each pair needs at least 64 bits for its two lengths, so
    // a count too large for the payload ends in a short read.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        std::string value;
        if (!reader.readString(key, MAX_TEXT_BYTES) || !reader.readString(value, MAX_TEXT_BYTES))
            return ReadResult::shortPayload;
        properties[key] = std::move(value);
    }
    return ReadResult::ok;
}

} // namespace tamsic::session
