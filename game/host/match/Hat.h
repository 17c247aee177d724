#pragma once

#include "engine/core/Random.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <stdexcept>
#include <vector>

namespace qv {

// A weighted random container: pick() draws an element with probability weight / total. The weights
// sit in a complete binary tree in array form (the children of node i are 2i + 1 and 2i + 2), each
// node also holding its subtree's weight, so a draw walks down one path. Draws come from the 15-bit
// generator, so the total must stay within its range.
template <typename T>
class hat {
public:
    hat() = default;
    // Nodes point into the element list, so a copy would point into the original.
    hat(const hat&) = delete;
    hat& operator=(const hat&) = delete;

    // A weight of 0 counts as 1. Throws std::out_of_range when the total would leave the draw's range.
    void push_back(const T& element, std::uint32_t weight)
    {
        if (weight == 0)
            weight = 1;
        if (weight > static_cast<std::uint32_t>(tamsic::util::CRAND_MAX) - m_total)
            throw std::out_of_range("hat::push_back() total weight above the draw's range");
        m_elements.push_back(element);
        m_total += weight;
        m_tree.push_back({&m_elements.back(), m_elements.size() - 1, weight, weight});
        update_weights(m_tree.size() - 1);
    }

    // One element by weight. Throws std::out_of_range on an empty hat.
    const T& pick() const
    {
        const std::uint32_t total = m_tree.empty() ? 0 : m_tree[0].subtreeWeight;
        std::uint32_t r = 0;
        if (total > 0) {
            // Every value below the total covers the same number of generator values.
            const std::uint32_t span = static_cast<std::uint32_t>(tamsic::util::CRAND_MAX) / total;
            do
                r = static_cast<std::uint32_t>(tamsic::util::cRandom()) / span;
            while (r >= total);
        }
        return *m_tree[find_index(0, r)].element;
    }

    // The node whose weight holds the weight value w, searched from node i.
    std::size_t find_index(std::size_t i, std::uint32_t w) const
    {
        if (i >= m_tree.size())
            throw std::out_of_range("hat::find_index() invalid index");
        const Node& node = m_tree[i];
        if (node.subtreeWeight < w)
            throw std::out_of_range("hat::find_index() weight outside tree");
        if (w < node.weight)
            return i;
        const std::uint32_t left = subtreeWeight(2 * i + 1);
        if (w < node.weight + left)
            return find_index(2 * i + 1, w - node.weight);
        if (w < node.weight + left + subtreeWeight(2 * i + 2))
            return find_index(2 * i + 2, w - node.weight - left);
        throw std::out_of_range("hat::find_index() bad index/weight pair");
    }

    // Recomputes the subtree weight of node i and of every node above it.
    void update_weights(std::size_t i)
    {
        if (i >= m_tree.size())
            throw std::out_of_range("hat::update_weights() invalid index");
        while (true) {
            Node& node = m_tree[i];
            node.subtreeWeight = node.weight + subtreeWeight(2 * i + 2) + subtreeWeight(2 * i + 1);
            if (i == 0)
                return;
            i = (i - 1) / 2;
        }
    }

    std::uint32_t total() const { return m_total; }
    std::size_t size() const { return m_elements.size(); }

private:
    struct Node {
        const T* element;
        std::size_t index;
        std::uint32_t weight;
        std::uint32_t subtreeWeight;
    };

    std::uint32_t subtreeWeight(std::size_t i) const { return i < m_tree.size() ? m_tree[i].subtreeWeight : 0; }

    std::vector<Node> m_tree;
    // A list, so the nodes' element pointers stay valid as elements are added.
    std::list<T> m_elements;
    std::uint32_t m_total = 0;
};

} // namespace qv
