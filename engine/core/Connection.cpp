#include "engine/core/Connection.h"

#include <utility>

namespace tamsic::util {

Connection::Connection(detail::SlotNodeBase* node) : m_node(node)
{
    if (m_node != nullptr)
        ++m_node->useCount;
}

Connection::Connection(const Connection& other)
{
    // Only a live slot gains a holder; a copy of a dead or orphaned one is empty.
    if (other.m_node != nullptr && other.m_node->useCount > 0) {
        m_node = other.m_node;
        ++m_node->useCount;
    }
}

Connection::Connection(Connection&& other) noexcept : m_node(std::exchange(other.m_node, nullptr)) {}

Connection& Connection::operator=(const Connection& other)
{
    if (this != &other) {
        Connection copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other) {
        release();
        m_node = std::exchange(other.m_node, nullptr);
    }
    return *this;
}

Connection::~Connection() { release(); }

void Connection::release()
{
    detail::SlotNodeBase* node = std::exchange(m_node, nullptr);
    if (node == nullptr)
        return;
    if (node->useCount > 0) {
        --node->useCount;
        return;
    }
    if (node->useCount < 0 && ++node->useCount == 0)
        delete node; // the signal is gone and this was the last holder
}

} // namespace tamsic::util
