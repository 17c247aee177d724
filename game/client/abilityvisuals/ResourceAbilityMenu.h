#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Timer.h"
#include "engine/core/Vector3.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/ResourceKind.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::gui {
class GUI;
}

namespace qv {

class AbilityClientContext;
class Player;
class PuzzleController;

// How a menu variant moves the camera and lays out its movies; read from the game rules.
struct AbilityMenuSettings {
    float cameraZoomAmount = 0.0f;
    float cameraRotateAmount = 0.0f;
    float cameraRotateTime = 0.0f;
    float cameraMoveDelay = 0.0f;
    float radarSlideTime = 0.1f;
    float guiScale = 1.0f;
    float guiOffset = 0.3f;
};

// A time from the rules that must be above 0 (it divides): otherwise the default, with the rules file's
// out-of-range Warning.
float readRulesTime(const tamsic::util::ConfigFile& rules, const std::string& key, float defaultValue);

// A menu scale from the rules, held between 1 (below it the menu's smallest text is too small to
// read at 640 x 480) and 2 (above it the menus of neighbouring islands cover the board); a value
// outside is held to the nearer bound, with a Warning, and one that is not finite gives 1.
float readRulesGuiScale(const tamsic::util::ConfigFile& rules, const std::string& key);

// How the local player spends his resources: six small copies of one movie in a ring round the
// screen's centre, one per island. Pointing at one selects the player on that island, opens his
// menu and swings the camera towards him; the movie's command ("Attack", "Boost", "Disrupt",
// "Defense") becomes a request to the host. The variants point with the left stick or the mouse.
class ResourceAbilityMenu {
public:
    static constexpr const char* MOVIE = "data/gui/ResourceAbilityMenuPC.gfx";
    static constexpr std::int32_t ISLANDS = 6;

    // Whether pointing at an island swings the camera towards it (and back when nothing is pointed at).
    enum class CameraMove : std::uint8_t { Stay, Follow };

    virtual ~ResourceAbilityMenu();

    ResourceAbilityMenu(const ResourceAbilityMenu&) = delete;
    ResourceAbilityMenu& operator=(const ResourceAbilityMenu&) = delete;

    virtual void update(float dt);
    virtual void activate();
    void stop();

    // A player is selected or a request waits for its button's release.
    bool isOpen() const { return m_selectedSlot != -1 || m_choicePending; }
    void hideAll();
    // 0 with the radar in, 1 with it fully out of the way.
    float getSlideFactor() const;

    // Index -1 points at nothing.
    void select(std::int32_t index, CameraMove cameraMove);
    // Moves an island's menu by so many screen pixels from its place round the globe, to make way for
    // the pointer. A menu that closes or is hidden, and every menu when the screen's size changes,
    // goes back to its place.
    void setMenuOffset(std::int32_t island, float x, float y);
    std::pair<float, float> getMenuOffset(std::int32_t island) const;
    void onMenuCommand(tamsic::gui::GUI* movie, const std::string& command, const std::string& argument);
    void onResourcesChanged(Player& player, ResourceKind kind, std::int32_t delta);

    std::int32_t getSelectedSlot() const { return m_selectedSlot; }
    std::int32_t getSelectedIsland() const { return m_selectedIsland; }
    bool isChoicePending() const { return m_choicePending; }
    bool isCameraMoving() const { return m_cameraMoving; }
    const tamsic::util::Vector3& getCameraPosition() const { return m_cameraCurrent; }
    const tamsic::util::Vector3& getCameraTarget() const { return m_cameraTarget; }
    tamsic::gui::GUI* getMovie(std::int32_t island) const { return m_movies[static_cast<std::size_t>(island)].get(); }
    const std::array<std::int32_t, 4>& getStarLevels() const { return m_starLevels; }
    // What the local player must hold of each resource, in the star levels' order, before the
    // ability his amount buys starts; 0 where he holds enough.
    const std::array<std::int32_t, 4>& getAmountsNeeded() const { return m_amountsNeeded; }

protected:
    ResourceAbilityMenu(AbilityClientContext& context, PuzzleController* controller, const AbilityMenuSettings& settings,
                        std::uint8_t flippedButtons, std::uint8_t padFlag);

    AbilityClientContext& getContext() const { return m_context; }
    PuzzleController* getController() const { return m_controller; }
    void releasePendingChoice() { m_choicePending = false; }
    void setFlippedButtons(std::uint8_t flipped) { m_flippedButtons = flipped; }
    // The screen-fraction angle of island i: the first at the top, then clockwise on the screen, the way
    // the globe places its slots clockwise about its Z axis and the camera shows them.
    static float islandAngle(std::int32_t island);
    // How much narrower than its screen fractions say the ring is drawn: the ring's fractions are laid
    // out for a 4:3 screen, and on a wider one the globe (whose height fills the same share of the
    // screen) covers a smaller share of the width, so the ring narrows with it to stay on the cities.
    float ringWidthFactor() const;
    tamsic::util::ConnectionList m_connections;

private:
    // Whose menu a movie shows: the local player's own offers other commands than another player's.
    enum class MenuOwner : std::uint8_t { Other, Self };

    void loadMovies();
    // The ring of movies round the screen's centre, for the screen's size: at the start and whenever it changes.
    void layoutMovies();
    // The island's movie at its place in the ring, moved by its offset.
    void placeMovie(std::int32_t island);
    void sendHome(std::int32_t island);
    void showMenu(std::int32_t index, MenuOwner owner);
    void closeMenu(std::int32_t island, MenuOwner owner);
    void moveCamera(std::int32_t index);
    void resetCamera();
    void updateCamera(float dt);
    std::int32_t localIsland() const;
    bool isReachable(const Player& player) const;
    bool mayAct(const Player* local) const;

    AbilityClientContext& m_context;
    PuzzleController* m_controller;
    AbilityMenuSettings m_settings;
    std::array<std::shared_ptr<tamsic::gui::GUI>, ISLANDS> m_movies;
    std::array<std::pair<float, float>, ISLANDS> m_menuOffsets{};
    tamsic::util::Connection m_screenConnection;
    std::int32_t m_selectedSlot = -1;
    std::int32_t m_selectedIsland = -1;
    bool m_choicePending = false;
    std::uint8_t m_flippedButtons = 0;
    std::uint8_t m_padFlag = 0;
    std::array<std::int32_t, 4> m_starLevels{};
    AbilityCosts m_costs{};
    std::array<std::int32_t, 4> m_amountsNeeded{};
    bool m_cameraMoving = false;
    float m_cameraElapsed = 0.0f;
    tamsic::util::Vector3 m_cameraStart;
    tamsic::util::Vector3 m_cameraCurrent;
    tamsic::util::Vector3 m_cameraTarget;
    tamsic::util::Timer m_moveDelay;
    tamsic::util::Timer m_slideTimer;
    bool m_slideClosing = false;
};

} // namespace qv
