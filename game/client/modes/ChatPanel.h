#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::gui {
class GUI;
}

namespace qv {

// The chat panel along the bottom of a game mode: one list of the players' chat lines and of who came
// or went, each on as many lines as it takes and never without its start (who said it), which the
// mouse wheel scrolls back through, and the line the local player typed. Without its movie every call
// does nothing.
class ChatPanel {
public:
    // The status lines' codes, as the movie reads them.
    enum class Status : std::int32_t { Joined = 0, Left = 1, Kicked = 2, ConnectionLost = 4, BotJoined = 5 };
    // Whether the game has other people to chat with.
    enum class Audience : std::uint8_t { Players, Nobody };

    // Places the movie and blocks the movie's markup characters; with nobody to chat with it stays
    // hidden. The movie may be null.
    ChatPanel(std::shared_ptr<tamsic::gui::GUI> movie, Audience audience);

    // Sizes the movie for the screen and puts it in the lower left corner.
    void layout() const;

    // The names and texts come without markup.
    void addStatus(const std::wstring& playerName, Status status) const;
    void addChatLine(const std::wstring& senderName, const std::wstring& text) const;
    // The line the local player typed last; false without one.
    bool getTypedLine(std::wstring& text) const;

    const std::shared_ptr<tamsic::gui::GUI>& getMovie() const { return m_movie; }

private:
    // The share of the screen's height the panel takes at most.
    static constexpr float MAXIMUM_HEIGHT = 0.25f;

    std::shared_ptr<tamsic::gui::GUI> m_movie;
};

} // namespace qv
