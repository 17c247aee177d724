#pragma once

#include <cstdint>

namespace qv {

// The host's bookkeeping around a replayed board action: the server player keeps a timer per star
// it has seen added, adopts the lock axis the client confirmed, and restarts its checks after a fill.
class ServerBoardHooks {
public:
    virtual ~ServerBoardHooks() = default;

    virtual void startStarTimer(std::int32_t elementId) = 0;
    virtual void stopStarTimer(std::int32_t elementId) = 0;
    virtual void setBoardLockAxis(std::int32_t axis) = 0;
    virtual void onBoardFilled() = 0;
};

} // namespace qv
