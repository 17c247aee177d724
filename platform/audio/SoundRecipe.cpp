/*
 * Turns a game parameter's value into a target's value and works out how long an event's sound
 * lasts.
 */
#include "platform/audio/SoundRecipe.h"

#include <algorithm>

namespace platform::audio {

float ParameterMapping::map(float value) const
{
    // An empty input range would divide by zero below, so it acts as a step at inLow.
    if (inHigh == inLow)
        return value < inLow ? outLow : outHigh;
    const float t = std::clamp((value - inLow) / (inHigh - inLow), 0.0f, 1.0f);
    return outLow + t * (outHigh - outLow);
}

float EventRecipe::seconds() const
{
    if (musical)
        return music.seconds();
    float end = 0.0f;
    for (const ToneLayer& layer : layers)
        end = std::max(end, layer.start + layer.length);
    return end;
}

} // namespace platform::audio
