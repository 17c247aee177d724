#include "game/shared/ClientRequest.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"

namespace qv {

bool acceptClientRequest(const RecordReader& read, const tamsic::network::NetworkMessage& message, const char* handler)
{
    if (!read.isValid())
        tamsic::util::log(tamsic::util::LogLevel::Warning, handler, " - request dropped: ", read.getReason(), " (from ",
                          message.getSender(), ")");
    return read.isValid();
}

} // namespace qv
