/*
 * Fills the results movie, shows it, and closes it on the player's command or when a timer runs
 * out. The timer is also the switch: a negative value means no countdown, and update() then does
 * nothing. Closing hides the movie and calls the mode's hook, while hiding alone skips the hook.
 * The shown mark outlasts both and is cleared only by the next round's start.
 */
#include "game/client/modes/ResultsScreen.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/gui/GUI.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/shared/PlayerRecords.h"

#include <sstream>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

ResultsScreen::ResultsScreen(std::shared_ptr<tamsic::gui::GUI> movie, std::function<void()> closed)
    : m_movie(std::move(movie)), m_closed(std::move(closed))
{
    if (!m_movie)
        return;
    m_movie->setSize(1.0f, 1.0f);
    m_movie->pause();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
}

// Only a strictly higher value counts as beaten; an equal one does not. The list may hold more
// than three pairs, of which setResults() uses the first three, so the shuffle decides which ones
// appear. If only records 1 and 2 were beaten, they come in either order, followed by one filler
// pair.
std::vector<std::pair<std::int32_t, float>> ResultsScreen::brokenRecords(
    const PlayerRecords& before, const PlayerRecords& after)
{
    std::vector<std::pair<std::int32_t, float>> pairs;
    for (std::int32_t i = 0; i < PlayerRecords::RECORD_COUNT; ++i)
        if (after.getRecord(i) > before.getRecord(i))
            pairs.emplace_back(i, after.getRecord(i));
    // The C library's shuffle: from the back, each place swapped with one drawn at or before it.
    if (pairs.size() > 1)
        for (std::size_t i = pairs.size() - 1; i > 0; --i)
            std::swap(pairs[i], pairs[static_cast<std::size_t>(tamsic::util::cRandom()) % (i + 1)]);
    // setResults() reads three pairs without checking the size, so the list may never be shorter.
    while (pairs.size() < 3)
        pairs.emplace_back(-1, 0.0f);
    return pairs;
}

void ResultsScreen::show(const std::optional<Standing>& standing, Closing closing)
{
    // Without a movie the round is not marked as shown and no countdown starts, so update() will
    // not call the closing hook.
    if (!m_movie)
        return;
    m_movie->restart();
    if (standing)
        setResults(*standing);
    m_movie->show();
    m_shownThisRound = true;
    if (closing == Closing::OnContinueOrTime)
        m_timer = 0.0f;
}

void ResultsScreen::setResults(const Standing& standing) const
{
    const auto pairs = brokenRecords(standing.before, standing.after);
    m_movie->invokeMethod("SetGameMode", "%d", static_cast<std::int32_t>(standing.type));
    std::wostringstream values;
    values << standing.place;
    for (std::size_t i = 0; i < 3; ++i)
        values << L", " << pairs[i].first << L", " << pairs[i].second;
    log(LogLevel::Trace, "DefaultGameModeClient::updateProfileRoundRecordsGUI() - SetResults(", values.str(), ")");
    m_movie->invokeMethod("SetResults", "%d, %d, %f, %d, %f, %d, %f", standing.place, pairs[0].first,
        pairs[0].second, pairs[1].first, pairs[1].second, pairs[2].first, pairs[2].second);
}

void ResultsScreen::update(float dt)
{
    if (m_timer < 0.0f)
        return;
    m_timer += dt;
    if (m_timer >= TIME)
        close();
}

void ResultsScreen::onCommand(const std::string& command)
{
    if (command == "Continue")
        close();
}

void ResultsScreen::close()
{
    // Hiding first stops the countdown before the hook runs, so the hook may show the results
    // again without its new timer being reset here.
    hide();
    m_closed();
}

void ResultsScreen::hide()
{
    m_timer = -1.0f;
    // The qualifier is needed because the plain name would find this member function, which takes
    // no argument.
    qv::hide(m_movie);
}

void ResultsScreen::onRoundStarted()
{
    m_shownThisRound = false;
    hide();
}

} // namespace qv
