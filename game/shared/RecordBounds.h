#pragma once

namespace qv {

// The common bounds of a record's field, given on the field's own line:
//
//     stream.field("limit", limit, within(1, GameNetBase::MAX_PLAYERS), "limit ", limit, " out of range");
//
// A bound is anything that says of the value read whether the record takes it; a field whose bound
// depends on fields before it gives a lambda that asks them.

template <typename Least>
constexpr auto atLeast(Least least)
{
    return [least](const auto& value) { return value >= least; };
}

template <typename Most>
constexpr auto atMost(Most most)
{
    return [most](const auto& value) { return value <= most; };
}

// Both ends taken.
template <typename Least, typename Most>
constexpr auto within(Least least, Most most)
{
    return [least, most](const auto& value) { return value >= least && value <= most; };
}

template <typename Floor>
constexpr auto above(Floor floor)
{
    return [floor](const auto& value) { return value > floor; };
}

} // namespace qv
