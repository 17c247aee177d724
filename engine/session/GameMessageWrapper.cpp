/*
 * Puts a game message inside a session message and takes it out again. The payload is the inner
 * id, a 32-bit length and the bytes; the player-message form leaves out the length and runs to the
 * end of the payload.
 */
#include "engine/session/GameMessageWrapper.h"

#include "engine/session/PayloadReader.h"
#include "engine/session/SessionMessageIds.h"

#include <vector>

namespace tamsic::session {

using network::NetworkMessage;

namespace {

NetworkMessage makeInner(const NetworkMessage& wrapper, std::uint32_t id, const std::uint8_t* data, std::int32_t length)
{
    NetworkMessage inner(id, wrapper.getSenderTime(), wrapper.getReceiveTime(), data, static_cast<std::size_t>(length));
    inner.setSender(wrapper.getSender());
    return inner;
}

} // namespace

NetworkMessage wrapGameMessage(const NetworkMessage& inner)
{
    NetworkMessage wrapper(msg::Session_GameMessage, 0, 0, nullptr, 0);
    wrapper.writeInt32(static_cast<std::int32_t>(inner.getId()));
    const std::int32_t size = static_cast<std::int32_t>(inner.getDataSize());
    wrapper.writeInt32(size);
    // An empty inner message sends just its id and a length of 0, 8 bytes in all; one with 5 data
    // bytes makes a payload of 13.
    if (size > 0)
        wrapper.writeBytes(inner.getData(), static_cast<std::size_t>(size), network::LengthPrefix::None);
    return wrapper;
}

std::optional<NetworkMessage> unwrapGameMessage(const NetworkMessage& wrapper)
{
    PayloadReader reader(wrapper);
    std::uint32_t id = 0;
    std::vector<std::uint8_t> block;
    if (!reader.readUInt32(id) || !reader.readBlock(block))
        return std::nullopt;
    return makeInner(wrapper, id, block.data(), static_cast<std::int32_t>(block.size()));
}

std::optional<NetworkMessage> unwrapPlayerMessage(const NetworkMessage& wrapper)
{
    const auto size = static_cast<std::int32_t>(wrapper.getDataSize());
    PayloadReader reader(wrapper);
    std::uint32_t id = 0;
    if (!reader.readUInt32(id))
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(wrapper.getData());
    // The id took the first 4 bytes. Its successful read proves size is at least 4, so the length
    // cannot go negative; a payload of exactly 4 bytes gives an inner message of length 0.
    return makeInner(wrapper, id, bytes + 4, size - 4);
}

} // namespace tamsic::session
