#pragma once

#include <cstddef>
#include <deque>
#include <memory>

namespace qv {

// A first-in first-out pool of presentation pieces built up front: taking pops the front (none when
// empty), giving back pushes at the back.
template <class Item>
class AbilityPool {
public:
    std::shared_ptr<Item> take()
    {
        if (m_items.empty())
            return nullptr;
        std::shared_ptr<Item> item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }

    void give(std::shared_ptr<Item> item)
    {
        if (item)
            m_items.push_back(std::move(item));
    }

    void clear() { m_items.clear(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    std::deque<std::shared_ptr<Item>> m_items;
};

} // namespace qv
