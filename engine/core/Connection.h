#pragma once

#include <cstdint>
#include <vector>

namespace tamsic::util {

namespace detail {

// One slot in a signal's list. The use count says who still needs the node:
//  > 0  live: the connections holding it plus the emits calling it right now;
//  == 0 dead: no longer called, freed by the next emit or by the signal's destruction;
//  < 0  orphaned: the signal is gone and -count holders remain; the last one frees it.
struct SlotNodeBase {
    virtual ~SlotNodeBase() = default;
    SlotNodeBase* next = nullptr;
    std::int32_t useCount = 0;
};

} // namespace detail

// Keeps one slot connected: the slot lives while at least one Connection to it is held.
class Connection {
public:
    Connection() = default;
    explicit Connection(detail::SlotNodeBase* node);
    Connection(const Connection& other);
    Connection(Connection&& other) noexcept;
    Connection& operator=(const Connection& other);
    Connection& operator=(Connection&& other) noexcept;
    ~Connection();

    void release();
    bool isConnected() const { return m_node != nullptr && m_node->useCount > 0; }

private:
    detail::SlotNodeBase* m_node = nullptr;
};

// Holders keep their connections here and are disconnected when it is cleared or destroyed.
using ConnectionList = std::vector<Connection>;

} // namespace tamsic::util
