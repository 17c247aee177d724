#pragma once

#include "engine/core/Connection.h"

#include <functional>

namespace tamsic::util {

// Single-threaded callback list. Slots are called most recently connected first; a slot connected
// during an emit waits for the next emit; a slot released before the walk reaches it is skipped; a
// slot may destroy the signal itself, which ends the emit after that slot.
template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    ~Signal()
    {
        Node* node = m_head;
        while (node != nullptr) {
            Node* const next = static_cast<Node*>(node->next);
            if (node->useCount == 0)
                delete node;
            else
                node->useCount = -node->useCount; // left to its holders
            node = next;
        }
    }

    [[nodiscard]] Connection connect(Slot slot)
    {
        Node* const node = new Node(std::move(slot)); // owned by the signal and its connections
        node->next = m_head;
        m_head = node;
        return Connection(node);
    }

    template <typename Object, typename Method>
    [[nodiscard]] Connection connect(Object* object, Method method)
    {
        return connect([object, method](Args... args) { (object->*method)(args...); });
    }

    void emit(Args... args)
    {
        while (m_head != nullptr && m_head->useCount == 0) {
            Node* const dead = m_head;
            m_head = static_cast<Node*>(dead->next);
            delete dead;
        }

        Node* previous = nullptr;
        Node* node = m_head;
        while (node != nullptr) {
            if (node->useCount == 0) {
                Node* const next = static_cast<Node*>(node->next);
                if (previous != nullptr)
                    previous->next = next;
                else
                    m_head = next;
                delete node;
                node = next;
                continue;
            }

            ++node->useCount; // this emit's hold
            node->slot(args...);
            if (node->useCount <= 0) {
                // The slot destroyed this signal: touch nothing of it again.
                if (++node->useCount == 0)
                    delete node;
                return;
            }
            Node* const next = static_cast<Node*>(node->next);
            --node->useCount;
            previous = node;
            node = next;
        }
    }

    bool empty() const { return m_head == nullptr; }

private:
    struct Node : detail::SlotNodeBase {
        explicit Node(Slot s) : slot(std::move(s)) {}
        Slot slot;
    };

    Node* m_head = nullptr;
};

} // namespace tamsic::util
