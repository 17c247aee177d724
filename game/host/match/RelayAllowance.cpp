/*
 * Refills a sender's allowance by the time passed, then spends one unit or refuses.
 */
#include "game/host/match/RelayAllowance.h"

#include <algorithm>

namespace qv {

bool RelayAllowance::take(double now)
{
    m_left = std::min(BURST, m_left + (now - m_time) * PER_SECOND);
    m_time = now;
    if (m_left < 1.0)
        return false;
    m_left -= 1.0;
    return true;
}

} // namespace qv
