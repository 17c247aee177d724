#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace platform::gui {

// What a click can press on a movie (its shown buttons and the rows of its lists), each with where it
// is drawn and what it says, and since when it has stood so on the screen. A thing that is new, moved
// or changed starts standing anew: at once on a movie that is never drawn, else at the next frame
// drawn, since a player cannot aim at what he has not seen. A thing a click pressed waits for what the
// press brings: it stands anew once the movie shows an answer, or stands as it did once the answer is
// given up. Times are the movie's played time in seconds.
class StandingLooks {
public:
    static constexpr std::size_t NO_ROW = static_cast<std::size_t>(-1);

    // A button (row NO_ROW), or one row of a list.
    struct Key {
        std::size_t element = 0;
        std::size_t row = NO_ROW;

        auto operator<=>(const Key& other) const = default;
    };

    // Its place on the screen and its text.
    struct Look {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        std::u16string text;

        bool operator==(const Look& other) const = default;
    };

    // The looks of everything a click can press now. A thing with the look it had keeps its time; one
    // that is new or looks otherwise stands from `since` (none: from the next frame drawn). Things no
    // longer there are forgotten.
    void take(const std::map<Key, Look>& looks, std::optional<double> since);
    // Everything is new to the next take, as if it had just come: the movie was shown again.
    void forget() { m_entries.clear(); }
    // A click pressed the thing: it waits for the movie's answer until `givenUpAt`.
    void pressed(const Key& key, double givenUpAt);
    // The movie shows something new: what waited for an answer stands anew from `since` (none: from
    // the next frame drawn).
    void answered(std::optional<double> since);
    // A frame was drawn at `time`: what waited for a frame stands from then.
    void drawn(double time);
    // Whether the thing is there, waits for no answer at `time` and has stood for at least `seconds`.
    bool hasStood(const Key& key, double time, double seconds) const;

private:
    struct Entry {
        Look look;
        std::optional<double> since;
        std::optional<double> answerGivenUpAt; // set while it waits for an answer
    };

    std::map<Key, Entry> m_entries;
    bool m_waitingForFrame = false;
};

} // namespace platform::gui
