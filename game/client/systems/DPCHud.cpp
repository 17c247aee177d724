/*
 * Feeds three GUI movies with mission, countdown and combo data, and decides which of the two
 * countdowns is visible. Changes to a count or to what is wanted are stored first and then end in
 * showCountdowns, which works out visibility from the stored state alone. Combo reports go from
 * onPlayerCombo through post or send to the challenge movie, and entries that must wait sit in a
 * queue that update drains. Each movie may be null, and the state is kept up regardless.
 */
#include "game/client/systems/DPCHud.h"

#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/GameContext.h"

#include <algorithm>
#include <utility>

namespace qv {

namespace {

constexpr float RESPAWN_TIMER_SCALE = 0.6f;
// Vertical positions count from the top of the screen, so TimerPlace::High at 0.72 stands lower on
// the screen than TimerPlace::Low at 0.105.
constexpr float RESPAWN_TIMER_LOW = 0.105f;
constexpr float RESPAWN_TIMER_HIGH = 0.72f;
// From this count down "Back in" shows also while a mission's countdown runs.
constexpr std::int32_t RESPAWN_TIMER_DUE_SECONDS = 10;
// The shares of the screen the challenge's panel (in the lower right corner) and its countdown take at
// most: clear of the city panels at any screen from 5:4 to 16:9.
constexpr float CHALLENGES_MAXIMUM_WIDTH = 0.36f;
constexpr float CHALLENGES_MAXIMUM_HEIGHT = 0.25f;
constexpr float MISSION_TIMER_MAXIMUM_HEIGHT = 0.09f;
// The countdown stands on the right, between the lower city panel there and the challenge's panel:
// the bottom centre belongs to the bottom city's panel.
constexpr float MISSION_TIMER_TOP = 0.65f;

std::unique_ptr<tamsic::gui::GUI> load(tamsic::gui::GUISystem* guiSystem, const char* path)
{
    return guiSystem ? guiSystem->loadGUI(path, tamsic::gui::AspectMode::Stretch) : nullptr;
}

std::int32_t byteValue(std::int32_t value) { return std::clamp(value, 0, 255); }

// Shrinks the movie, never grows it, to the largest size within the given shares of the screen.
void fitWithin(tamsic::gui::GUI& movie, float maximumWidth, float maximumHeight)
{
    // Back to full scale first, so that an earlier fit does not distort the sizes measured next. A
    // movie 0.48 wide and 0.25 high, held to 0.36 and 0.25, gets the smaller of 0.75 and 1.0, so
    // 0.75.
    movie.setScale(1.0f);
    movie.setScale(std::min({1.0f, maximumWidth / movie.getWidth(), maximumHeight / movie.getHeight()}));
}

} // namespace

DPCHud::DPCHud(GameContext& context)
    : m_challenges(load(context.m_guiSystem, CHALLENGES_MOVIE)),
      m_missionTimer(load(context.m_guiSystem, MISSION_TIMER_MOVIE)),
      m_respawnTimer(load(context.m_guiSystem, RESPAWN_TIMER_MOVIE))
{
    if (context.m_guiSystem != nullptr)
        for (const auto& [movie, path] : {std::pair{m_challenges.get(), CHALLENGES_MOVIE},
                 std::pair{m_missionTimer.get(), MISSION_TIMER_MOVIE}, std::pair{m_respawnTimer.get(), RESPAWN_TIMER_MOVIE}})
            if (movie == nullptr)
                m_missingMovies.emplace_back(path);
    layout();
    for (tamsic::gui::GUI* movie : {m_challenges.get(), m_missionTimer.get()})
        if (movie)
            movie->hide(tamsic::gui::HiddenMovie::Stops);
    if (m_respawnTimer) {
        m_respawnTimer->pause();
        m_respawnTimer->hide(tamsic::gui::HiddenMovie::Stops);
    }
    // The handler captures this. The connection is the last member declared, so it is destroyed
    // before the movies that layout uses.
    if (context.m_guiSystem != nullptr)
        m_screenConnection =
            context.m_guiSystem->screenResized.connect([this](const tamsic::graphics::RenderMode&) { layout(); });
}

void DPCHud::layout()
{
    if (m_challenges) {
        fitWithin(*m_challenges, CHALLENGES_MAXIMUM_WIDTH, CHALLENGES_MAXIMUM_HEIGHT);
        // Uses the size after fitting: a panel 0.36 wide starts at 0.64 and ends at the right
        // edge.
        m_challenges->setPosition(1.0f - m_challenges->getWidth(), 1.0f - m_challenges->getHeight());
    }
    if (m_missionTimer) {
        fitWithin(*m_missionTimer, 1.0f, MISSION_TIMER_MAXIMUM_HEIGHT);
        m_missionTimer->setPosition(1.0f - m_missionTimer->getWidth(), MISSION_TIMER_TOP);
    }
    if (m_respawnTimer) {
        m_respawnTimer->setScale(RESPAWN_TIMER_SCALE);
        // Centring depends on the width, so the timer is placed again at its remembered height
        // after scaling.
        placeRespawnTimer(m_respawnTimerPlace);
    }
}

// Defined here because the header only forward-declares GUI, and the unique_ptr members need the
// complete type to delete it.
DPCHud::~DPCHud() = default;

void DPCHud::render(float)
{
    for (tamsic::gui::GUI* movie : {m_challenges.get(), m_missionTimer.get(), m_respawnTimer.get()})
        if (movie)
            movie->render(0.0f, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void DPCHud::update(float dt)
{
    // Idle time is not banked, so a long quiet spell cannot release a burst of later entries.
    if (m_queue.empty() && !m_spacing)
        return;
    m_bank += dt;
    // A long frame can send several entries. With three waiting and an empty bank, 1.2 s sends two
    // and leaves about 0.2 s towards the third.
    while (m_bank > COMBO_SPACING && !m_queue.empty()) {
        m_bank -= COMBO_SPACING;
        const ComboEntry entry = m_queue.front();
        m_queue.pop_front();
        addComboTransformation(entry.count, 0, entry.flag1, entry.flag2, entry.value);
    }
    // After the last queued entry the spacing still has to run out, so a new entry arriving right
    // behind it waits too.
    if (m_queue.empty() && m_bank > COMBO_SPACING)
        m_spacing = false;
}

void DPCHud::setMission(std::int32_t type, std::int32_t value1, std::int32_t value2)
{
    if (m_challenges)
        m_challenges->invokeMethod("SetDPCMission", "%d, %d, %d", type, value1, value2);
    m_missionCleared = false;
    // Its countdown starts with the first completion; until then the movie, restarted, shows none.
    if (m_missionTimer)
        m_missionTimer->restart();
    // With no mission count, a respawn count above ten becomes due as well.
    m_missionSeconds = -1;
    showCountdowns();
}

void DPCHud::missionCompleted(std::int32_t island)
{
    if (island != 0)
        return;
    // The flag lets the done banner go out once per mission; it also keeps missionEnded from
    // clearing a mission already completed.
    if (!m_missionCleared) {
        if (m_challenges)
            m_challenges->invokeMethod("ClearDPCMission", "");
        m_missionCleared = true;
    }
    clearMissionCountdown();
}

void DPCHud::missionEnded()
{
    // Ended without the local player finishing it: over, but not done, so the panel shows no done banner.
    if (!m_missionCleared && m_challenges)
        m_challenges->invokeMethod("ClearDPCMission", "%d", 0);
    clearMissionCountdown();
}

void DPCHud::clearMissionCountdown()
{
    if (m_missionTimer)
        m_missionTimer->invokeMethod("ClearDPCMission", "%d", -1);
    m_missionSeconds = -1;
    showCountdowns();
}

void DPCHud::updateMissionTimer(std::int32_t seconds)
{
    if (m_missionTimer)
        m_missionTimer->invokeMethod("UpdateDPCTimer", "%d", seconds);
    m_missionSeconds = seconds;
    showCountdowns();
}

void DPCHud::updateRespawnTimer(std::int32_t seconds)
{
    if (m_respawnTimer)
        m_respawnTimer->invokeMethod("UpdateRespawnTimer", "%d", seconds);
    m_respawnSeconds = seconds;
    showCountdowns();
}

// With 40 s left on the mission, a respawn count of 25 is not due but 10 is; with the mission at
// -1, 25 is due too. Zero still counts as a countdown.
bool DPCHud::isRespawnTimerDue() const
{
    // A negative count is no countdown at all.
    return m_respawnSeconds >= 0 && (m_respawnSeconds <= RESPAWN_TIMER_DUE_SECONDS || m_missionSeconds < 0);
}

void DPCHud::showCountdowns()
{
    // Every count update ends up here, so a movie already in the wanted state is left alone.
    const auto setShown = [](tamsic::gui::GUI* movie, bool shown) {
        if (movie == nullptr || movie->isVisible() == shown)
            return;
        if (shown)
            movie->show();
        else
            movie->hide(tamsic::gui::HiddenMovie::Stops);
    };
    const bool respawnShown = m_respawnTimerWanted && isRespawnTimerDue();
    setShown(m_respawnTimer.get(), respawnShown);
    // The respawn timer takes precedence, so the two are never both asked to show. The mission
    // timer also needs the challenges to be shown.
    setShown(m_missionTimer.get(), m_challengesShown && !respawnShown);
}

void DPCHud::placeRespawnTimer(TimerPlace place)
{
    // Remembered even without a movie, and used again by layout when the screen size changes.
    m_respawnTimerPlace = place;
    if (m_respawnTimer)
        m_respawnTimer->setPosition(0.5f - m_respawnTimer->getWidth() / 2.0f,
                                    place == TimerPlace::High ? RESPAWN_TIMER_HIGH : RESPAWN_TIMER_LOW);
}

void DPCHud::showRespawnTimerAt(TimerPlace place)
{
    placeRespawnTimer(place);
    showRespawnTimer();
}

void DPCHud::showRespawnTimer()
{
    m_respawnTimerWanted = true;
    showCountdowns();
}

void DPCHud::hideRespawnTimer()
{
    m_respawnTimerWanted = false;
    showCountdowns();
}

void DPCHud::showChallenges()
{
    m_challengesShown = true;
    if (m_challenges)
        m_challenges->show();
    showCountdowns();
}

void DPCHud::hideAll()
{
    m_challengesShown = false;
    m_respawnTimerWanted = false;
    for (tamsic::gui::GUI* movie : {m_challenges.get(), m_missionTimer.get(), m_respawnTimer.get()})
        if (movie)
            movie->hide(tamsic::gui::HiddenMovie::Stops);
    // Both counts were the challenge's he leaves: his next fall shows neither before its own.
    m_respawnSeconds = -1;
    // Comes last because it ends in showCountdowns: with both wishes already false, that call
    // cannot bring a countdown back.
    clearMissionCountdown();
}

void DPCHud::addComboTransformation(std::int32_t count, std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t value)
{
    // The first four numbers are clamped, so 300 becomes 255 and -4 becomes 0. value goes through
    // as it is, which lets the -1 used for no value reach the movie.
    if (m_challenges)
        m_challenges->invokeMethod("AddComboTransformation", "%d, %d, %d, %d, %d", byteValue(count), byteValue(a),
                                   byteValue(b), byteValue(c), value);
}

void DPCHud::emptyComboList()
{
    if (m_challenges)
        m_challenges->invokeMethod("EmptyDPCComboList", "");
    // Entries still waiting are dropped without ever being sent.
    m_queue.clear();
    m_bank = 0.0f;
    // The list on screen is empty again, so the next entry has nothing to wait for.
    m_spacing = false;
}

// An Immediate entry overtakes those already queued, and because send zeroes the bank, they then
// wait a full spacing from that moment.
bool DPCHud::post(const ComboEntry& entry, ComboTiming timing)
{
    if (timing == ComboTiming::Spaced && (!m_queue.empty() || m_spacing)) {
        queue(entry);
        return false;
    }
    send(entry, timing);
    return true;
}

void DPCHud::send(const ComboEntry& entry, ComboTiming timing)
{
    addComboTransformation(entry.count, timing == ComboTiming::Immediate ? 1 : 0, entry.flag1, entry.flag2,
                           entry.value);
    // A send starts the spacing: whatever follows waits half a second.
    m_bank = 0.0f;
    m_spacing = true;
}

void DPCHud::onPlayerCombo(std::int32_t total, std::int32_t first, std::int32_t second, const ComboReport& report,
                           std::int32_t value)
{
    const auto timing = [](bool immediate) { return immediate ? ComboTiming::Immediate : ComboTiming::Spaced; };
    // The first matching case wins: a positive value, then a chain step, then lines, then a plain
    // total. The first two report only second; total and first are not shown for them.
    if (value > 0) {
        post({second, 0, 1, value}, timing(report.progress));
    } else if (report.chained) {
        post({second, 0, 1, -1}, timing(report.progress));
    } else if (report.linesShown && first > 0) {
        // The lines go first and the remainder follows as its own entry: a total of 5 with first
        // at 3 gives entries of 3 and 2.
        const bool firstSent = post({first, 1, 0, -1}, timing(report.lineProgress));
        total -= first;
        if (total > 0) {
            // post has either sent the lines or queued them, so without progress the remainder
            // always joins the queue behind them. With progress it is sent at once, even ahead of
            // lines still waiting.
            if (!report.progress && (report.lineProgress || !m_queue.empty() || firstSent))
                queue({total, 0, 0, -1});
            else
                send({total, 0, 0, -1}, timing(report.progress));
        }
    } else if (total > 0) {
        post({total, 0, 0, -1}, timing(report.progress));
    }
    // Done after the posts, so the reset also drops an entry queued just above and empties the
    // list of one just sent.
    if (report.reset)
        emptyComboList();
}

} // namespace qv
