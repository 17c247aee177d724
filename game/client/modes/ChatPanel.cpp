#include "game/client/modes/ChatPanel.h"

#include "engine/gui/GUI.h"

namespace qv {

ChatPanel::ChatPanel(std::shared_ptr<tamsic::gui::GUI> movie, Audience audience) : m_movie(std::move(movie))
{
    if (!m_movie)
        return;
    layout();
    m_movie->show();
    m_movie->pause();
    m_movie->blockCharacters("<>$");
    if (audience == Audience::Nobody)
        m_movie->hide(tamsic::gui::HiddenMovie::Stops);
}

void ChatPanel::layout() const
{
    if (!m_movie)
        return;
    // The movie grows with the screen's width: on a wide screen it would reach up into the city
    // panels at the globe's lower left.
    m_movie->setScale(1.0f);
    if (m_movie->getHeight() > MAXIMUM_HEIGHT)
        m_movie->setScale(MAXIMUM_HEIGHT / m_movie->getHeight());
    m_movie->setPosition(0.0f, 1.0f - m_movie->getHeight());
}

void ChatPanel::addStatus(const std::wstring& playerName, Status status) const
{
    if (m_movie)
        m_movie->invokeMethod("AddStatusMessage", "%ls, %d", playerName, static_cast<std::int32_t>(status));
}

void ChatPanel::addChatLine(const std::wstring& senderName, const std::wstring& text) const
{
    if (m_movie)
        m_movie->invokeMethod("AddChatMessage", "%ls, %ls", senderName, text);
}

bool ChatPanel::getTypedLine(std::wstring& text) const
{
    return m_movie && m_movie->invokeMethodString("GetLatestMessage", text, "") && !text.empty();
}

} // namespace qv
