/*
 * Runs the ability menus that stand in a ring around the globe, one movie per island, with the
 * camera move that goes with a selection. activate() connects the local player's resources and the
 * movies' commands, select() opens and closes menus and starts camera moves, update() carries
 * those moves out, and stop() undoes the session. A command from the open menu becomes a request
 * to the host. The selection is kept as a globe slot while movies are indexed by island, so the
 * context translates between the two.
 */
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"

#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "platform/gui/MovieView.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/AbilityTypes.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerResourceAbilityRequestPayload.h"
#include "game/shared/RecordStream.h"
#include "game/shared/RuleSetting.h"
#include "game/client/puzzleview/PuzzleController.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace qv {
namespace {

constexpr float PI = std::numbers::pi_v<float>;

// The four levels in the movie's order: Attack, Boost, Disrupt, Defense.
constexpr std::array<ResourceKind, 4> STAR_KINDS = {
    ResourceKind::Attack, ResourceKind::Boost, ResourceKind::Disrupt, ResourceKind::Defense};

void playWithParameter(const AbilityClientContext& context, const std::string& path, const std::string& parameter,
                       float value)
{
    // Without a sound system or the named event this stays silent; sound is optional here.
    tamsic::media::SoundSystem* const sound = context.getSoundSystem();
    tamsic::media::SoundEvent event;
    if (sound == nullptr || !sound->getEvent(path, event))
        return;
    event.setParameter(parameter, value);
    event.start();
}

} // namespace

float readRulesTime(const tamsic::util::ConfigFile& rules, const std::string& key, float defaultValue)
{
    // Durations have to be above zero where they divide elapsed time, as in updateCamera() and
    // getSlideFactor().
    return readRuleSetting(rules, key.c_str(), defaultValue, SettingRange::Positive);
}

float readRulesGuiScale(const tamsic::util::ConfigFile& rules, const std::string& key)
{
    constexpr float SMALLEST = 1.0f;
    constexpr float LARGEST = 2.0f;
    // A missing key reads as 1, which is in range and so gives no warning.
    const float value = rules.getValue(key, SMALLEST);
    if (value >= SMALLEST && value <= LARGEST)
        return value;
    // Holds the value at the nearer limit: 2.5 becomes 2 and 0.5 becomes 1. A NaN fails both range
    // tests and this comparison too, so it ends up as 1.
    const float held = value > LARGEST ? LARGEST : SMALLEST;
    tamsic::util::log(tamsic::util::LogLevel::Warning, L"Game rule ", tamsic::util::toWide(key),
                      L" must be from 1 (readable text) to 2, using: ", held);
    return held;
}

ResourceAbilityMenu::ResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller,
                                         const AbilityMenuSettings& settings, std::uint8_t flippedButtons,
                                         std::uint8_t padFlag)
    : m_context(context),
      m_controller(controller),
      m_settings(settings),
      m_flippedButtons(flippedButtons),
      m_padFlag(padFlag),
      m_costs(readAbilityCosts(context.getRules()))
{
    // The timers get their durations but are not started, so the slide factor is 0 until a camera
    // move starts one.
    m_moveDelay.reset(settings.cameraMoveDelay);
    m_slideTimer.reset(settings.radarSlideTime);
    loadMovies();
}

ResourceAbilityMenu::~ResourceAbilityMenu() { m_connections.clear(); }

// Divides the circle evenly among the islands, with island 0 at minus a quarter turn: its cosine
// is 0 and its sine -1, so it lies on the ring's vertical axis.
float ResourceAbilityMenu::islandAngle(std::int32_t island)
{
    return static_cast<float>(island) / static_cast<float>(ISLANDS) * 2.0f * PI - PI / 2.0f;
}

float ResourceAbilityMenu::ringWidthFactor() const
{
    constexpr float LAID_OUT_ASPECT = 4.0f / 3.0f;
    const tamsic::graphics::RenderSystem* const render = m_context.getRenderSystem();
    if (render == nullptr || render->getRenderMode().height == 0)
        return 1.0f;
    const tamsic::graphics::RenderMode& mode = render->getRenderMode();
    const float aspect = static_cast<float>(mode.width) / static_cast<float>(mode.height);
    // Narrows the ring on screens wider than 4:3 so that it keeps its shape in pixels. At 16:9 the
    // factor is 1.333 / 1.778 = 0.75; at 5:4 the quotient is above 1 and is held at 1.
    return std::min(1.0f, LAID_OUT_ASPECT / aspect);
}

void ResourceAbilityMenu::loadMovies()
{
    tamsic::gui::GUISystem* const gui = m_context.getGuiSystem();
    for (std::int32_t i = 0; i < ISLANDS; ++i) {
        std::shared_ptr<tamsic::gui::GUI> movie;
        if (gui != nullptr)
            movie = gui->loadGUI(MOVIE, tamsic::gui::AspectMode::Keep);
        if (!movie) {
            tamsic::util::log(tamsic::util::LogLevel::Error, L"Resource ability menu without its movie for island ", i);
            // The island's entry stays null and the other menus go on working, which is why the
            // methods here test a movie before using it.
            continue;
        }
        movie->hide(tamsic::gui::HiddenMovie::Stops);
        movie->pause();
        m_movies[static_cast<std::size_t>(i)] = std::move(movie);
    }
    layoutMovies();
    // Kept apart from m_connections, which activate() and stop() clear, so that the layout follows
    // a resize even while the menu is inactive.
    if (gui != nullptr)
        m_screenConnection =
            gui->screenResized.connect([this](const tamsic::graphics::RenderMode&) { layoutMovies(); });
}

void ResourceAbilityMenu::layoutMovies()
{
    for (std::int32_t i = 0; i < ISLANDS; ++i) {
        // Scale comes before sendHome(), since placing the movie depends on its size.
        if (tamsic::gui::GUI* const movie = m_movies[static_cast<std::size_t>(i)].get())
            movie->setScale(m_settings.guiScale);
        // Offsets are pixels of the screen that was.
        sendHome(i);
    }
}

void ResourceAbilityMenu::placeMovie(std::int32_t island)
{
    tamsic::gui::GUI* const movie = m_movies[static_cast<std::size_t>(island)].get();
    if (movie == nullptr)
        return;
    platform::gui::Viewport viewport;
    movie->getMovieView().getViewport(viewport);
    const auto [offsetX, offsetY] = m_menuOffsets[static_cast<std::size_t>(island)];
    // The movie's place is in its own share of the screen, whatever its aspect: its size in that share
    // and in pixels turns the offset's pixels into it.
    const float shareX = viewport.width > 0 ? offsetX * movie->getWidth() / static_cast<float>(viewport.width) : 0.0f;
    // For example, an offset of 40 pixels in a viewport 400 wide, with a movie width of 0.25,
    // gives 40 * 0.25 / 400 = 0.025. A viewport without extent gives no shift instead of a
    // division by zero.
    const float shareY = viewport.height > 0 ? offsetY * movie->getHeight() / static_cast<float>(viewport.height) : 0.0f;
    const float angle = islandAngle(island);
    // The ring is centred on 0.5, and half the movie's size is taken off to centre the movie on
    // its point. Island 0 with a guiOffset of 0.3 and a movie of 0.2 by 0.2 lands at x = 0.5 - 0.1
    // = 0.4 and y = -0.3 + 0.5 - 0.1 = 0.1. The width factor applies to x alone.
    movie->setPosition(std::cos(angle) * m_settings.guiOffset * ringWidthFactor() + 0.5f - movie->getWidth() / 2.0f + shareX,
                       std::sin(angle) * m_settings.guiOffset + 0.5f - movie->getHeight() / 2.0f + shareY);
}

void ResourceAbilityMenu::sendHome(std::int32_t island) { setMenuOffset(island, 0.0f, 0.0f); }

void ResourceAbilityMenu::setMenuOffset(std::int32_t island, float x, float y)
{
    if (island < 0 || island >= ISLANDS)
        return;
    // The offset is stored even when the island has no movie; placeMovie() then does nothing.
    m_menuOffsets[static_cast<std::size_t>(island)] = {x, y};
    placeMovie(island);
}

std::pair<float, float> ResourceAbilityMenu::getMenuOffset(std::int32_t island) const
{
    if (island < 0 || island >= ISLANDS)
        return {0.0f, 0.0f};
    return m_menuOffsets[static_cast<std::size_t>(island)];
}

void ResourceAbilityMenu::hideAll()
{
    for (std::int32_t i = 0; i < ISLANDS; ++i)
        if (const auto& movie = m_movies[static_cast<std::size_t>(i)]) {
            movie->hide(tamsic::gui::HiddenMovie::Stops);
            sendHome(i);
        }
}

void ResourceAbilityMenu::activate()
{
    // Clearing first lets activate() be called again without handlers being connected twice.
    m_connections.clear();
    if (Player* const local = m_context.getLocalPlayer()) {
        m_connections.push_back(local->resourceChanged.connect(this, &ResourceAbilityMenu::onResourcesChanged));
        // Fills the levels and amounts before the first menu opens. A delta of 0 makes the old and
        // new level equal, so no level sound plays.
        onResourcesChanged(*local, ResourceKind::Attack, 0);
    }
    for (const auto& movie : m_movies)
        if (movie)
            m_connections.push_back(movie->commandSignal.connect(this, &ResourceAbilityMenu::onMenuCommand));
    m_choicePending = false;
}

void ResourceAbilityMenu::stop()
{
    m_cameraElapsed = 0.0f;
    m_selectedSlot = -1;
    m_cameraMoving = false;
    m_moveDelay.stop();
    // A later move starts from this position, as moveCamera() copies it to its start. The
    // context's view matrix is not written here.
    m_cameraCurrent = {};
    m_choicePending = false;
    hideAll();
    m_connections.clear();
}

void ResourceAbilityMenu::update(float dt)
{
    updateCamera(dt);
    // A finished timer is left running but no longer advanced, so getSlideFactor() holds its end
    // value instead of falling back to 0.
    if (m_slideTimer.isRunning() && !m_slideTimer.isFinished())
        m_slideTimer.update(dt);
}

float ResourceAbilityMenu::getSlideFactor() const
{
    float f = 0.0f;
    if (m_slideTimer.isRunning()) {
        // With a duration of 0.5 and 0.2 elapsed the factor is 0.4 while opening and 0.6 while
        // closing. The clamp takes care of a last step that runs past the duration.
        f = m_slideTimer.getElapsed() / m_slideTimer.getDuration();
        if (m_slideClosing)
            f = 1.0f - f;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

std::int32_t ResourceAbilityMenu::localIsland() const
{
    const Player* const local = m_context.getLocalPlayer();
    return local != nullptr ? m_context.getIslandIndex(local->getGlobeSlot()) : -1;
}

bool ResourceAbilityMenu::isReachable(const Player& player) const
{
    if (player.isDead())
        return false;
    if ((player.getStateFlags() & PLAYER_STATE_TARGETABLE) != 0)
        return true;
    // A late joiner without the targetable flag can be reached by himself alone, so he can open
    // his own menu while others can't open one on him.
    return &player == m_context.getLocalPlayer() && (player.getStateFlags() & PLAYER_STATE_LATE_JOINER) != 0;
}

bool ResourceAbilityMenu::mayAct(const Player* local) const
{
    return local != nullptr && !local->isDead() && (local->getStateFlags() & PLAYER_STATE_MAY_USE_ABILITIES) != 0;
}

void ResourceAbilityMenu::closeMenu(std::int32_t island, MenuOwner owner)
{
    // The island comes from a slot lookup in select(), so an index outside the movies is ignored.
    if (island < 0 || island >= ISLANDS)
        return;
    const auto& movie = m_movies[static_cast<std::size_t>(island)];
    if (!movie)
        return;
    movie->invokeMethod("HideStrategyMenu", "%d, %d, %d", owner == MenuOwner::Self ? 1 : 0,
                        static_cast<std::int32_t>(m_flippedButtons), static_cast<std::int32_t>(m_padFlag));
    // The script call goes out before hiding, because the movie is stopped while hidden.
    movie->hide(tamsic::gui::HiddenMovie::Stops);
    sendHome(island);
}

// Expects an index within range, which select() has checked. The stored levels and amounts are
// sent on each opening, so the menu shows the current ones without waiting for a resource change.
void ResourceAbilityMenu::showMenu(std::int32_t index, MenuOwner owner)
{
    const auto& movie = m_movies[static_cast<std::size_t>(index)];
    if (!movie)
        return;
    movie->show();
    movie->invokeMethod("ShowStrategyMenu", "%d, %d, %d", owner == MenuOwner::Self ? 1 : 0,
                        static_cast<std::int32_t>(m_flippedButtons), static_cast<std::int32_t>(m_padFlag));
    movie->invokeMethod("UpdateStarLevels", "%d, %d, %d, %d, %d", m_starLevels[0], m_starLevels[1], m_starLevels[2],
                        m_starLevels[3], static_cast<std::int32_t>(m_padFlag));
    movie->invokeMethod("SetAmountsNeeded", "%d, %d, %d, %d", m_amountsNeeded[0], m_amountsNeeded[1],
                        m_amountsNeeded[2], m_amountsNeeded[3]);
}

// Selects the player on an island, or clears the selection for an index outside the ring. The same
// path handles pointing again at the selected player, whose menu may have to open or close as he
// becomes reachable or not. The camera moves when the selection itself changes and the caller asks
// for it.
void ResourceAbilityMenu::select(std::int32_t index, CameraMove cameraMove)
{
    Player* const local = m_context.getLocalPlayer();
    // The player is looked up anew from the slot, so he can be null while m_selectedSlot is still
    // set.
    Player* const selected = m_selectedSlot == -1 ? nullptr : m_context.getPlayerByGlobeSlot(m_selectedSlot);
    const std::int32_t selectedIsland = m_selectedSlot == -1 ? -1 : m_context.getIslandIndex(m_selectedSlot);
    const MenuOwner selectedOwner = selected != nullptr && selected == local ? MenuOwner::Self : MenuOwner::Other;

    if (index < 0 || index >= ISLANDS) {
        // Tests the slot and not the player, so the menu closes and the camera returns even if the
        // selected player has gone.
        if (m_selectedSlot != -1) {
            closeMenu(selectedIsland, selectedOwner);
            m_selectedSlot = -1;
            if (cameraMove == CameraMove::Follow)
                resetCamera();
        }
        return;
    }

    Player* const pointed = m_context.getPlayerByGlobeSlot(m_context.getGlobeSlot(index));
    const auto& movie = m_movies[static_cast<std::size_t>(index)];
    const bool movieVisible = movie && movie->isVisible();
    // The selected player can no longer be reached: his menu closes, but the selection and the
    // camera stay on him.
    if (pointed != nullptr && selected == pointed && !isReachable(*pointed) && movieVisible) {
        closeMenu(selectedIsland, selectedOwner);
        return;
    }
    if (pointed != nullptr && mayAct(local)) {
        const bool reachable = isReachable(*pointed);
        const MenuOwner owner = pointed == local ? MenuOwner::Self : MenuOwner::Other;
        if (selected == nullptr) {
            if (reachable) {
                showMenu(index, owner);
                playSound(m_context, "global/sfx/strategy/ResourceAbilityMenuOpen");
            }
            // Someone out of reach is still selected and followed by the camera, just without a
            // menu.
            m_selectedSlot = pointed->getGlobeSlot();
            if (cameraMove == CameraMove::Follow)
                this->moveCamera(index);
        } else if (selected == pointed) {
            // Opens the menu that was held back, once the selected player can be reached. The
            // camera is already his, so it isn't moved.
            if (!movieVisible && reachable) {
                showMenu(index, owner);
                playWithParameter(m_context, "global/sfx/strategy/ResourceAbilityMenuOver", "Location",
                                  static_cast<float>(index));
            }
        } else {
            // The old menu closes before the slot is overwritten, while its island and owner are
            // still known.
            closeMenu(selectedIsland, selectedOwner);
            if (reachable) {
                showMenu(index, owner);
                playWithParameter(m_context, "global/sfx/strategy/ResourceAbilityMenuOver", "Location",
                                  static_cast<float>(index));
            }
            m_selectedSlot = pointed->getGlobeSlot();
            if (cameraMove == CameraMove::Follow)
                this->moveCamera(index);
        }
        return;
    }
    // Reached when nobody is at the index or the local player may not act; either way an existing
    // selection is dropped.
    if (selected != nullptr) {
        closeMenu(selectedIsland, selectedOwner);
        m_selectedSlot = -1;
        if (cameraMove == CameraMove::Follow)
            resetCamera();
    }
}

void ResourceAbilityMenu::moveCamera(std::int32_t index)
{
    // Saved before it is overwritten, since the slide depends on both ends of the move: it opens
    // on arriving at the local island, closes on leaving it and is switched off for moves between
    // other islands.
    const std::int32_t previous = m_selectedIsland;
    m_selectedIsland = index;
    const std::int32_t own = localIsland();
    if (own != -1 && index == own) {
        m_slideTimer.reset(m_settings.radarSlideTime);
        m_slideTimer.start();
        m_slideClosing = false;
    } else if (own != -1 && previous == own) {
        m_slideTimer.reset(m_settings.radarSlideTime);
        m_slideTimer.start();
        m_slideClosing = true;
    } else {
        m_slideTimer.stop();
        m_slideClosing = false;
    }
    m_cameraElapsed = 0.0f;
    m_cameraMoving = true;
    m_moveDelay.start();
    // Starting from the present position lets a new selection interrupt a move without a jump.
    m_cameraStart = m_cameraCurrent;
    // Steps of 60 degrees, starting on the positive y axis. With a rotate amount of 10, index 0
    // gives (0, 10), index 1 about (8.66, 5) and index 3 (0, -10).
    const float angle = static_cast<float>(index) * PI / 3.0f;
    m_cameraTarget = {std::sin(angle) * m_settings.cameraRotateAmount, std::cos(angle) * m_settings.cameraRotateAmount,
                      m_settings.cameraZoomAmount};
}

void ResourceAbilityMenu::resetCamera()
{
    // Has to read m_selectedIsland before it is set to -1 below, or the slide would not close when
    // leaving the local island.
    const std::int32_t own = localIsland();
    if (own != -1 && m_selectedIsland == own) {
        m_slideTimer.reset(m_settings.radarSlideTime);
        m_slideTimer.start();
        m_slideClosing = true;
    } else {
        m_slideTimer.stop();
        m_slideClosing = false;
    }
    m_cameraElapsed = 0.0f;
    m_selectedIsland = -1;
    m_cameraMoving = true;
    // The way back starts without the delay that moveCamera() puts before a move.
    m_moveDelay.stop();
    m_cameraStart = m_cameraCurrent;
    m_cameraTarget = {0.0f, 0.0f, 1.0f};
}

void ResourceAbilityMenu::updateCamera(float dt)
{
    // While no move is under way the view matrix is left alone.
    if (!m_cameraMoving)
        return;
    if (m_moveDelay.isRunning()) {
        m_moveDelay.update(dt);
        // Frames spent in the delay don't count towards the move; the frame that ends it counts
        // with its whole dt.
        if (!m_moveDelay.isFinished())
            return;
        m_moveDelay.stop();
    }
    m_cameraElapsed += dt;
    const float t = m_cameraElapsed / m_settings.cameraRotateTime;
    // Eases from start to target: with a rotate time of 0.5, 0.25 elapsed gives t = 0.5, the
    // midpoint. t is capped at 1 so that a long frame can't carry the camera beyond its target.
    m_cameraCurrent = m_cameraStart + (m_cameraTarget - m_cameraStart) * tamsic::util::smoothStep(std::min(t, 1.0f));
    if (t >= 1.0f) {
        // Sets the exact target, and the view below is still built from it in this last step.
        m_cameraCurrent = m_cameraTarget;
        m_cameraMoving = false;
        m_cameraElapsed = 0.0f;
    }
    tamsic::util::Matrix4 view;
    tamsic::util::makeLookAtMatrix(view, m_cameraCurrent, {0.0f, 0.0f, m_context.getGlobePosition().z}, {0.0f, 1.0f, 0.0f},
                                   tamsic::util::Handedness::Right);
    m_context.setViewMatrix(view);
}

void ResourceAbilityMenu::onResourcesChanged(Player& player, ResourceKind kind, std::int32_t delta)
{
    // Keeps the values in the movie's argument order; showMenu() later sends these same arrays.
    for (std::size_t i = 0; i < STAR_KINDS.size(); ++i) {
        const std::int32_t amount = player.getResource(STAR_KINDS[i]);
        m_starLevels[i] = resourceLevel(amount);
        m_amountsNeeded[i] = abilityAmountNeeded(m_costs, STAR_KINDS[i], amount);
    }
    for (const auto& movie : m_movies)
        if (movie) {
            movie->invokeMethod("UpdateStarLevels", "%d, %d, %d, %d, %d", m_starLevels[0], m_starLevels[1],
                                m_starLevels[2], m_starLevels[3], static_cast<std::int32_t>(m_padFlag));
            movie->invokeMethod("SetAmountsNeeded", "%d, %d, %d, %d", m_amountsNeeded[0], m_amountsNeeded[1],
                                m_amountsNeeded[2], m_amountsNeeded[3]);
        }
    if (&player != m_context.getLocalPlayer())
        return;
    const std::int32_t amount = player.getResource(kind);
    const std::int32_t level = resourceLevel(amount);
    // amount - delta is the amount before the change: at 30 with a delta of 10, the level of 20 is
    // compared with that of 30. The sound plays on a rise, so spending, with its negative delta,
    // stays silent.
    if (resourceLevel(amount - delta) < level)
        playWithParameter(m_context, "global/sfx/puzzle/ResourceLevelReached", "Level", static_cast<float>(level));
}

void ResourceAbilityMenu::onMenuCommand(tamsic::gui::GUI*, const std::string& command, const std::string&)
{
    const Player* const local = m_context.getLocalPlayer();
    if (local == nullptr || local->isDead() || m_selectedSlot == -1)
        return;
    const Player* const target = m_context.getPlayerByGlobeSlot(m_selectedSlot);
    if (target == nullptr)
        return;
    // Boost and Defense apply to the local player himself, Attack and Disrupt to others. A command
    // that doesn't fit the selected target leaves kind empty and is dropped before anything is
    // sent.
    const bool onSelf = target == local;
    std::optional<ResourceKind> kind;
    if (command == "Attack" && !onSelf)
        kind = ResourceKind::Attack;
    else if (command == "Boost" && onSelf)
        kind = ResourceKind::Boost;
    else if (command == "Disrupt" && !onSelf)
        kind = ResourceKind::Disrupt;
    else if (command == "Defense" && onSelf)
        kind = ResourceKind::Defense;
    if (!kind)
        return;
    // This is a request: no resources are taken and no effect is started here.
    m_context.sendToHost(makeMessage(PlayerResourceAbilityRequestPayload{
        .target = target->getId(), .kind = static_cast<std::int8_t>(toWire(*kind))}));
    // Board input is switched off once the request is sent, with the cursor hidden if a lock axis
    // is set on the local player's board.
    if (m_controller != nullptr)
        m_controller->disableInput(local->getBoardLockAxis() != LOCK_AXIS_NONE ? PuzzleController::Cursor::Hidden
                                                                  : PuzzleController::Cursor::Shown);
    // Set after sending; activate() and stop() clear it.
    m_choicePending = true;
}

} // namespace qv
