#pragma once

#include <cassert>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace qv {

// A first-in first-out pool of presentation pieces built up front: taking lends the front piece (none
// when empty) and the lease puts it back at the end of the queue when it goes. The pieces hold device
// resources, so the pool belongs to an owner that goes before the engine systems, and every lease
// goes before its pool.
template <class Item>
class AbilityPool {
public:
    // One piece on loan; an empty lease lends nothing. Moving hands the loan on.
    class Lease {
    public:
        Lease() = default;
        ~Lease() { giveBack(); }

        Lease(Lease&& other) noexcept
            : m_pool(std::exchange(other.m_pool, nullptr)), m_item(std::move(other.m_item))
        {
        }

        Lease& operator=(Lease&& other) noexcept
        {
            if (this != &other) {
                giveBack();
                m_pool = std::exchange(other.m_pool, nullptr);
                m_item = std::move(other.m_item);
            }
            return *this;
        }

        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Puts the piece back now; the lease is empty afterwards.
        void giveBack()
        {
            if (m_pool != nullptr)
                std::exchange(m_pool, nullptr)->putBack(std::move(m_item));
            m_item.reset();
        }

        explicit operator bool() const { return m_item != nullptr; }
        Item* operator->() const { return m_item.get(); }
        Item& operator*() const { return *m_item; }
        const std::shared_ptr<Item>& item() const { return m_item; }

    private:
        friend class AbilityPool;

        Lease(AbilityPool& pool, std::shared_ptr<Item> item) : m_pool(&pool), m_item(std::move(item)) {}

        AbilityPool* m_pool = nullptr;
        std::shared_ptr<Item> m_item;
    };

    AbilityPool() = default;
    ~AbilityPool() { assert(m_lent == 0 && "every lease goes before its pool"); }

    // Leases point at their pool, so it stays where it was built.
    AbilityPool(const AbilityPool&) = delete;
    AbilityPool& operator=(const AbilityPool&) = delete;

    Lease take()
    {
        if (m_items.empty())
            return Lease();
        std::shared_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        ++m_lent;
        return Lease(*this, std::move(item));
    }

    // Builds the pool up: a new piece joins at the back.
    void add(std::shared_ptr<Item> item)
    {
        if (item)
            m_items.push_back(std::move(item));
    }

    // The pieces waiting, and those out on loan.
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    std::size_t lent() const { return m_lent; }

private:
    void putBack(std::shared_ptr<Item> item)
    {
        --m_lent;
        m_items.push_back(std::move(item));
    }

    std::deque<std::shared_ptr<Item>> m_items;
    std::size_t m_lent = 0;
};

} // namespace qv
