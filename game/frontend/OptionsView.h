#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/context/UserSettings.h"
#include "game/ui/ScreenCommands.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::graphics {
struct RenderMode;
}

namespace qv {

class GameContext;

// The index of the entry that needs the least shrinking of width and height (the first of equal
// ones), -1 for an empty list.
std::int32_t findDisplayResolution(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& resolutions,
                                   std::int32_t width, std::int32_t height);

// The options screen over its movie: graphics, sound and input pages. It edits a working copy of the
// user settings; each page's End command makes the copy live, applies that page's group and writes
// the settings file at once. While the sound page is open the game's own sound is faded out and two
// test sounds play at the volumes the player drags. A text from the movie that a setting cannot take
// leaves the working copy as it was, with that setting's own Warning.
class OptionsView {
public:
    static constexpr const char* MOVIE_PATH = "data/gui/Options.gfx";
    static constexpr const char* TEST_SFX_EVENT = "/global/test/testSfx";
    static constexpr const char* TEST_MUSIC_EVENT = "/global/test/testMusic";
    static constexpr float FADE_SECONDS = 1.0f;
    // The pause menu keeps the music at this part of its volume.
    static constexpr float IN_GAME_MUSIC_FACTOR = 0.25f;

    // Raised when the player leaves the screen: the movie's "Back", its Escape from the main menu, or
    // leave.
    tamsic::util::Signal<> m_closed;

    // Where the screen opens: from the main menu, or over a running game (which it then takes the
    // input from and plays the music quieter for).
    enum class Place : std::uint8_t { MainMenu, InGame };

    // Throws tamsic::util::Exception when the movie does not load.
    OptionsView(GameContext& context, Place place);
    ~OptionsView();
    OptionsView(const OptionsView&) = delete;
    OptionsView& operator=(const OptionsView&) = delete;

    void show();
    void hide();
    // What "Back" does: the screen closes without applying anything and raises m_closed.
    void leave();
    bool isVisible() const;
    void render(float elapsed);

    // The commands that read an argument: the flags, numbers and levels of the settings.
    static const ScreenCommands<OptionsView>& commands();

private:
    using Call = ScreenCommands<OptionsView>::Call;
    enum class TestSound : std::uint8_t { Sfx, Music };

    void onCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    // The handlers of the commands that set a flag or a volume of the working copy; a volume the
    // movie's text cannot set is kept, and its test sound plays all the same.
    template <bool UserSettings::*Flag>
    static void setFlag(OptionsView& view, const Call& call);
    template <TestSound Sound>
    static void setVolume(OptionsView& view, const Call& call);
    template <TestSound Sound>
    static void keepVolume(OptionsView& view, const Call& call);
    float& volumeOf(TestSound sound);
    void onRenderModeChanged(const tamsic::graphics::RenderMode& mode);
    void onSettingsChanged();
    // Gives back the input flag show pushed in game, once.
    void popInput();

    void pushModes(const UserSettings& settings);
    void pushResolutions(const UserSettings& settings);
    void pushValues(const UserSettings& settings);
    float sensitivityFraction(float sensitivity) const;

    void setMultiSampleLevel(std::int32_t level);
    // The fraction of the way from the rules' least sensitivity to their most.
    void setMouseSensitivity(float fraction);
    // The argument the movie sent names the resolution in the Warning of one it does not list.
    void setResolution(std::int32_t width, std::int32_t height, const std::string& argument);

    void applyGraphics();
    void applyAudio();
    void applyInput();
    void save();

    void fadeOutSound();
    // The volume the working copy holds, after the movie's text moved it or not: its trace line
    // (with that text) and its test sound played at it.
    void playTestSound(TestSound sound, const std::string& argument);
    void restoreVolumes();

    GameContext* m_context;
    tamsic::util::ConnectionList m_connections;
    tamsic::util::ConnectionList m_showConnections;
    bool m_inGame;
    UserSettings m_settings;
    std::shared_ptr<tamsic::gui::GUI> m_movie;
    float m_minSensitivity = 0.5f;
    float m_maxSensitivity = 3.5f;
    // The resolutions the list shows: the display's, and the mode in use when it is none of them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_resolutions;
    bool m_resolutionSent = false;
    bool m_inputPushed = false;
    tamsic::media::SoundEvent m_testSfx;
    tamsic::media::SoundEvent m_testMusic;
};

} // namespace qv
