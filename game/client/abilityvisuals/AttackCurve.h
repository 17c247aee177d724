#pragma once

#include "engine/core/Vector3.h"
#include "game/client/abilityvisuals/CatmullRomSpline.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

// One ".crv" file: its length, then its point count and the points, white-space separated. A number
// that cannot be read counts as 0 and so does every one after it.
class AttackCurve {
public:
    // More points than this and the file is refused: a count is used as read.
    static constexpr std::int32_t MAX_POINTS = 4096;

    // False, with a line naming the file, when it cannot be read, has no points, more than
    // MAX_POINTS, a length not above 0 or a number that is not finite; the curve then stays empty.
    bool load(const std::string& path);
    // Parses text as a file would hold it; the name is only for the log.
    bool parse(const std::string& text, const std::string& name);

    // The place at length x fraction along the spline.
    tamsic::util::Vector3 getPosition(float fraction) const;

    float getLength() const { return m_length; }
    const Spline* getSpline() const { return m_spline.get(); }

private:
    std::unique_ptr<CatmullRomSpline> m_spline;
    float m_length = 0.0f;
};

} // namespace qv
