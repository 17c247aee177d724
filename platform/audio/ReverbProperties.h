#pragma once

namespace platform::audio {

// The room a listener hears; presets of a project and the system's own setting share this form.
struct ReverbProperties {
    float room = -10000.0f; // millibels; the default is no reverb at all
    float roomHighFrequency = 0.0f;
    float decayTime = 1.0f;
    float reflections = -10000.0f;
    float reverbLevel = -10000.0f;
    float diffusion = 100.0f;
    float density = 100.0f;

    bool operator==(const ReverbProperties&) const = default;
};

} // namespace platform::audio
