/*
 * Runs the options screen: it fills a movie with the current settings, gathers the player's
 * changes in a working copy, and puts them into effect a page at a time. Showing the screen copies
 * the live settings into the working copy and sends them to the movie. The movie's commands then
 * edit that copy, either through a table of checked arguments or through plain commands handled by
 * name. The end of a page copies the working copy over the live settings, applies them and saves
 * the file, while Cancel reloads the live ones. Changes made elsewhere while the screen is open
 * come back through signals and refresh the movie.
 */
#include "game/frontend/OptionsView.h"

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "game/context/ApplySettings.h"
#include "game/context/GameContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// These texts are shared by the command table, which refuses arguments it cannot parse, and by the
// setters, which refuse parsed values that do not fit.
const char* const ANTI_ALIAS_REFUSED = "Could not set anti-alias mode";
const char* const SENSITIVITY_REFUSED = "Could not set MouseSensitivity";
// Ends in a colon and a space because the refused argument is logged right after it.
const char* const RESOLUTION_REFUSED = "Could not get resolution from gui: ";

// The movie's methods take booleans through %d, so they go out as 1 or 0.
std::int32_t flag(bool value) { return value ? 1 : 0; }

using Resolutions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The display's resolutions with the size the game draws at among them, in their order: a window the
// player resized has a size of its own, and the list shows the mode in use rather than one near it.
Resolutions withModeInUse(Resolutions resolutions, std::int32_t width, std::int32_t height)
{
    // A zero or negative size is no mode, and a negative one would turn into a huge unsigned
    // number in the casts below.
    if (width <= 0 || height <= 0)
        return resolutions;
    const std::pair<std::uint32_t, std::uint32_t> inUse{static_cast<std::uint32_t>(width),
                                                         static_cast<std::uint32_t>(height)};
    // Pairs compare by width, then height, and the new size goes before the first larger one. With
    // 800x600 and 1280x720 listed, 1000x700 lands between them; with nothing larger it goes last.
    // A size already listed is not added twice.
    if (std::find(resolutions.begin(), resolutions.end(), inUse) == resolutions.end())
        resolutions.insert(std::find_if(resolutions.begin(), resolutions.end(),
                                        [&inUse](const auto& resolution) { return resolution > inUse; }),
                           inUse);
    return resolutions;
}

} // namespace

// Picks the listed mode that falls least short of the wanted size, adding the missing width and
// the missing height; being larger costs nothing. For 1300x700, 1280x720 scores 20 and 1920x1080
// scores 0, so the second wins. An exact match is sure to be found only in an ascending list,
// since a larger mode placed before it would score 0 as well. An empty list gives -1.
std::int32_t findDisplayResolution(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& resolutions,
                                   std::int32_t width, std::int32_t height)
{
    std::int32_t best = -1;
    std::int64_t bestScore = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < resolutions.size(); ++i) {
        // The subtraction is done in signed 64 bits, so a mode larger than the wanted size gives a
        // negative number that the max turns into 0 instead of wrapping around.
        const std::int64_t score = std::max<std::int64_t>(std::int64_t{width} - resolutions[i].first, 0) +
                                   std::max<std::int64_t>(std::int64_t{height} - resolutions[i].second, 0);
        // The strict comparison keeps the earliest of equally good modes.
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<std::int32_t>(i);
        }
    }
    return best;
}

// Leaves the movie loaded but paused and hidden until show. Without a GUI system the movie stays
// null, which ends in the same exception as a failed load.
OptionsView::OptionsView(GameContext& context, Place place) : m_context(&context), m_inGame(place == Place::InGame)
{
    if (context.m_guiSystem != nullptr)
        m_movie = context.m_guiSystem->loadGUI(MOVIE_PATH, tamsic::gui::AspectMode::Stretch);
    if (!m_movie)
        throw tamsic::util::Exception(std::string("OptionsView::OptionsView() - Unable to load gui: ") + MOVIE_PATH);
    m_movie->setSize(1.0f, 1.0f);
    m_movie->pause();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);

    m_connections.push_back(m_movie->commandSignal.connect(this, &OptionsView::onCommand));
    if (context.m_renderSystem != nullptr)
        m_connections.push_back(context.m_renderSystem->renderModeChanged.connect(this, &OptionsView::onRenderModeChanged));

    if (context.m_gameRules != nullptr) {
        // The clamped minimum serves as the lower bound for the maximum, so the range cannot be
        // inverted and later clamps get valid bounds. A minimum of 4 with a maximum of 3.5 gives 4
        // for both, a range of no width that sensitivityFraction handles separately.
        m_minSensitivity =
            std::clamp(context.m_gameRules->getValue("MouseMinSensitivity", 0.5f), 0.1f, 10.0f);
        m_maxSensitivity =
            std::clamp(context.m_gameRules->getValue("MouseMaxSensitivity", 3.5f), m_minSensitivity, 10.0f);
    }
}

OptionsView::~OptionsView() = default;

// Starts from the live settings each time, so edits left unapplied from an earlier visit are
// dropped.
void OptionsView::show()
{
    pushModes(*m_context->m_userSettings);
    m_movie->show();
    // The pause menu has switched every other movie's input off.
    if (m_inGame && !m_inputPushed) {
        m_movie->pushInputEnabled(true);
        m_inputPushed = true;
    }
    // Emptied first so that a repeated show does not pile up a second pair of connections.
    m_showConnections.clear();
    m_showConnections.push_back(m_context->m_graphicsSettingsChanged.connect(this, &OptionsView::onSettingsChanged));
    m_showConnections.push_back(m_context->m_inputSettingsChanged.connect(this, &OptionsView::onSettingsChanged));
}

// Closes the screen without emitting m_closed, unlike leave, which is the player's own way out.
void OptionsView::hide()
{
    restoreVolumes();
    popInput();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    m_showConnections.clear();
}

bool OptionsView::isVisible() const { return m_movie->isVisible(); }

void OptionsView::render(float elapsed)
{
    m_movie->render(elapsed, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void OptionsView::leave()
{
    popInput();
    // The sound page may have faded the game's sound out and left its test sounds playing.
    restoreVolumes();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    // Emitted last, so listeners find the input state popped, the volumes on their way back and
    // the movie hidden.
    m_closed.emit();
}

// m_inputPushed pairs each push with one pop: hide after leave, or a hide with no show before it,
// pops nothing.
void OptionsView::popInput()
{
    if (!m_inputPushed)
        return;
    m_movie->popInputEnabled();
    m_inputPushed = false;
}

void OptionsView::onRenderModeChanged(const tamsic::graphics::RenderMode&)
{
    // Comes first because the resolution list and the listeners of the signal below work from the
    // context's settings.
    readRenderSettings(*m_context);
    // An open screen lists and marks the mode now in use, a window resized by hand included.
    if (isVisible())
        pushResolutions(*m_context->m_userSettings);
    // While the screen is connected this also reaches onSettingsChanged, whose pushValues marks
    // the current entry in the list just rebuilt.
    m_context->m_graphicsSettingsChanged.emit();
}

void OptionsView::onSettingsChanged() { pushValues(*m_context->m_userSettings); }

void OptionsView::pushModes(const UserSettings& settings)
{
    // A snapshot, so the lists and the values below agree even if the referenced settings change
    // on the way.
    const UserSettings source = settings;
    m_movie->restart();
    // The resolutions must precede the values, since pushValues looks up the current mode in the
    // list built here.
    pushResolutions(source);
    pushValues(source);

    std::vector<std::int32_t> levels;
    if (m_context->m_renderSystem != nullptr)
        m_context->m_renderSystem->getMultisampleTypes(levels);
    // The movie is told the position in the list, not the level itself: with levels 0, 2, 4 and 8
    // and a saved level of 4 it gets 2. A saved level the device does not offer marks nothing.
    std::int32_t current = -1;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        m_movie->invokeMethod("AddValidAALevel", "%d", levels[i]);
        if (current == -1 && levels[i] == source.m_multiSampleLevel)
            current = static_cast<std::int32_t>(i);
    }
    if (current != -1)
        m_movie->invokeMethod("SetCurrentAA", "%d", current);
    m_movie->invokeMethod("ShowOptions", "%d", flag(m_inGame));
}

// The list of resolutions afresh; the next pushValues marks the one in use.
void OptionsView::pushResolutions(const UserSettings& settings)
{
    m_movie->invokeMethod("ClearResolutions", "");
    // Kept in the order the movie receives it, because SetCurrentResolution sends an index into it
    // and setResolution accepts just its entries.
    m_resolutions = withModeInUse(settings.m_displayResolutions, settings.m_screenWidth, settings.m_screenHeight);
    for (const auto& [width, height] : m_resolutions)
        m_movie->invokeMethod("AddValidResolution", "%d, %d", static_cast<std::int32_t>(width),
                              static_cast<std::int32_t>(height));
    // An index sent for the old list means nothing in the new one, so the mark has to be sent
    // again.
    m_resolutionSent = false;
}

// Turns a sensitivity into the slider's share of the range, the reverse of setMouseSensitivity. In
// a range of 0.5 to 3.5, a value of 2.0 gives 1.5 / 3.0 = 0.5.
float OptionsView::sensitivityFraction(float sensitivity) const
{
    // A range of no width has nothing to place the value in.
    if (m_maxSensitivity <= m_minSensitivity)
        return 0.0f;
    return (std::clamp(sensitivity, m_minSensitivity, m_maxSensitivity) - m_minSensitivity) /
           (m_maxSensitivity - m_minSensitivity);
}

// Replaces the whole working copy as well as updating the movie, so a settings signal that arrives
// while the screen is open discards edits not yet applied.
void OptionsView::pushValues(const UserSettings& settings)
{
    m_settings = settings;
    const float fraction = sensitivityFraction(m_settings.m_mouseSensitivity);
    log(LogLevel::Trace, "giving sensitivity to gui ", fraction);
    const bool padConnected = m_context->m_inputSystem != nullptr && m_context->m_inputSystem->isPadConnected(0);
    // The arguments must stay in step with the format string: the fifth, sixth, ninth and tenth
    // are floats, the others integers.
    m_movie->invokeMethod("SetValues", "%d, %d, %d, %d, %f, %f, %d, %d, %f, %f, %d, %d", m_settings.m_graphicsQuality,
                          flag(m_settings.m_fullscreen), std::int32_t{-1}, flag(m_settings.m_vsyncEnabled),
                          m_settings.m_soundVolume, m_settings.m_musicVolume,
                          flag(m_settings.m_mouseControllerDisabled), flag(m_settings.m_gamePadRumbleEnabled),
                          fraction, m_settings.m_displayValue1, flag(m_settings.m_flippedMouseButtons),
                          flag(padConnected));

    log(LogLevel::Trace, "Current resolution: ", m_settings.m_screenWidth, "x", m_settings.m_screenHeight);
    const std::int32_t index = findDisplayResolution(m_resolutions, m_settings.m_screenWidth, m_settings.m_screenHeight);
    // The mark is sent once for each list, so later value updates leave the movie's selection
    // alone. An empty list has nothing to mark.
    if (index == -1 || m_resolutionSent)
        return;
    const auto& [width, height] = m_resolutions[static_cast<std::size_t>(index)];
    log(LogLevel::Trace, "Current resolution ", index, " ", width, " ", height);
    m_movie->invokeMethod("SetCurrentResolution", "%d", index);
    m_resolutionSent = true;
}

// The member pointer is a template argument, so one body serves each on/off setting in the table.
// It changes the working copy alone.
template <bool UserSettings::*Flag>
void OptionsView::setFlag(OptionsView& view, const Call& call)
{
    view.m_settings.*Flag = call.values.flag(0);
}

// Stores the volume in the working copy, held between 0 and 1 (1.3 becomes 1.0), then lets the
// player hear it.
template <OptionsView::TestSound Sound>
void OptionsView::setVolume(OptionsView& view, const Call& call)
{
    view.volumeOf(Sound) = std::clamp(call.values.number(0), 0.0f, 1.0f);
    view.playTestSound(Sound, call.argument);
}

template <OptionsView::TestSound Sound>
void OptionsView::keepVolume(OptionsView& view, const Call& call)
{
    view.playTestSound(Sound, call.argument);
}

// The table is built on the first call and shared, which is why handlers receive the view as a
// parameter. It checks the form of the arguments; the anti-alias level, sensitivity and resolution
// are checked again in their setters, against limits known only at run time.
const ScreenCommands<OptionsView>& OptionsView::commands()
{
    using Field = CommandArguments::Field;
    using Refusal = CommandArguments::Refusal;
    // A text the working copy cannot take leaves it as it was, with the setting's own Warning.
    static const ScreenCommands<OptionsView> commands("OptionsView", {
        {.name = "EnableRumble",
         .fields = {Field::flag()},
         .handler = setFlag<&UserSettings::m_gamePadRumbleEnabled>,
         .trace = "VibrationEnabled: ",
         .refusal = Refusal::warning("Could not set rumble enabled")},
        {.name = "FlipMouse",
         .fields = {Field::flag()},
         .handler = setFlag<&UserSettings::m_flippedMouseButtons>,
         .trace = "Flip mouse: ",
         .refusal = Refusal::warning("Could not set flip mouse")},
        {.name = "WindowMode",
         .fields = {Field::flag()},
         .handler = setFlag<&UserSettings::m_fullscreen>,
         .trace = "WindowMode: ",
         .refusal = Refusal::warning("Could not set fullscreen mode")},
        {.name = "Vsync",
         .fields = {Field::flag()},
         .handler = setFlag<&UserSettings::m_vsyncEnabled>,
         .trace = "Vsync: ",
         .refusal = Refusal::warning("Could not set vsync mode")},
        {.name = "InputType",
         .fields = {Field::flag()},
         .handler = setFlag<&UserSettings::m_mouseControllerDisabled>,
         .trace = "InputType: ",
         .refusal = Refusal::warning("Could not change input between mouse and gamepad")},
        // The test sound plays at the volume held, whether or not the text moved it.
        {.name = "SfxVolume",
         .fields = {Field::number()},
         .handler = setVolume<TestSound::Sfx>,
         .refusal = Refusal::warning("Could not set sfx volume"),
         .refused = keepVolume<TestSound::Sfx>},
        {.name = "MusicVolume",
         .fields = {Field::number()},
         .handler = setVolume<TestSound::Music>,
         .refusal = Refusal::warning("Could not set music volume"),
         .refused = keepVolume<TestSound::Music>},
        {.name = "GraphicsQuality",
         .fields = {Field::whole(0, MAX_GRAPHICS_QUALITY)},
         .handler = [](OptionsView& view, const Call& call) { view.m_settings.m_graphicsQuality = call.values.whole(0); },
         .trace = "GraphicsQuality: ",
         .refusal = Refusal::warning("Could not set graphics quality")},
        {.name = "AA",
         .fields = {Field::whole()},
         .handler = [](OptionsView& view, const Call& call) { view.setMultiSampleLevel(call.values.whole(0)); },
         .trace = "AA: ",
         .refusal = Refusal::warning(ANTI_ALIAS_REFUSED)},
        {.name = "MouseSensitivity",
         .fields = {Field::number()},
         .handler = [](OptionsView& view, const Call& call) { view.setMouseSensitivity(call.values.number(0)); },
         .trace = "MouseSensitivity: ",
         .refusal = Refusal::warning(SENSITIVITY_REFUSED)},
        {.name = "Resolution",
         .fields = {Field::whole(), Field::whole()},
         .handler = [](OptionsView& view, const Call& call) {
             // The raw argument goes along so that a refusal can log the text as the movie sent
             // it.
             view.setResolution(call.values.whole(0), call.values.whole(1), call.argument);
         },
         .refusal = Refusal::warning(RESOLUTION_REFUSED, Refusal::Then::Argument)},
    });
    return commands;
}

// The table gets the first try; commands it does not take are matched by name here, and unknown
// ones are just logged.
void OptionsView::onCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument)
{
    if (commands().run(*this, gui, command, argument))
        return;
    if (command == "Back") {
        leave();
    } else if (command == "Escape") {
        // Over a match Escape is the game's: its release takes the player back one screen, and a
        // press taken here as well would take him back two.
        if (!m_inGame)
            leave();
    } else if (command == "Filtering") {
        log(LogLevel::Trace, "Filtering: ", argument);
    } else if (command == "EndGraphics") {
        applyGraphics();
    } else if (command == "EndAudio") {
        applyAudio();
    } else if (command == "EndInput") {
        applyInput();
    } else if (command == "Cancel") {
        // The sound page may have faded the game out, so cancelling brings the volumes back before
        // the live settings replace the edits.
        restoreVolumes();
        log(LogLevel::Trace, "Canceling changes...");
        pushModes(*m_context->m_userSettings);
    } else if (command == "SoundOptionsActive") {
        fadeOutSound();
    } else {
        log(LogLevel::Trace, command, ": ", argument);
    }
}

// Only a level the device offers, which the movie was given, can make a device.
void OptionsView::setMultiSampleLevel(std::int32_t level)
{
    // Without a render system this stays empty, and any level is refused.
    std::vector<std::int32_t> levels;
    if (m_context->m_renderSystem != nullptr)
        m_context->m_renderSystem->getMultisampleTypes(levels);
    if (std::find(levels.begin(), levels.end(), level) == levels.end()) {
        log(LogLevel::Warning, ANTI_ALIAS_REFUSED);
        return;
    }
    m_settings.m_multiSampleLevel = level;
}

void OptionsView::setMouseSensitivity(float fraction)
{
    // Interpolates between the ends of the range: a share of 0.25 between 0.5 and 3.5 gives 0.375
    // + 0.875 = 1.25.
    const float value = (1.0f - fraction) * m_minSensitivity + fraction * m_maxSensitivity;
    // Checked before the clamp, which would let a NaN through because its comparisons with the
    // bounds are false.
    if (!std::isfinite(value)) {
        log(LogLevel::Warning, SENSITIVITY_REFUSED);
        return;
    }
    // The slider's share may come beyond its ends: what is kept, and saved, is within the rules' range.
    m_settings.m_mouseSensitivity = std::clamp(value, m_minSensitivity, m_maxSensitivity);
}

// Width and height are taken together, and only as one of the listed resolutions.
void OptionsView::setResolution(std::int32_t width, std::int32_t height, const std::string& argument)
{
    const auto& listed = m_resolutions;
    const bool offered = std::any_of(listed.begin(), listed.end(), [&](const auto& resolution) {
        // Widened to 64 bits so that a negative number from the movie cannot equal a large
        // unsigned size, as -1 would equal 4294967295.
        return std::int64_t{resolution.first} == width && std::int64_t{resolution.second} == height;
    });
    if (!offered) {
        log(LogLevel::Warning, RESOLUTION_REFUSED, argument);
        return;
    }
    m_settings.m_screenWidth = width;
    m_settings.m_screenHeight = height;
}

// A mode the device refuses must not stay in the live settings: the exit would write it to the
// file, and every later start would ask for it again.
void OptionsView::applyGraphics()
{
    log(LogLevel::Trace, "Applying graphics options...");
    UserSettings& live = *m_context->m_userSettings;
    const UserSettings previous = live;
    // applyRenderSettings is handed just the context, so the new values must be live before it
    // runs; the copy taken above is the way back.
    live = m_settings;
    try {
        // The listeners run inside the try as well, so an engine exception from one of them also
        // rolls the settings back.
        if (applyRenderSettings(*m_context))
            m_context->m_graphicsSettingsChanged.emit();
    } catch (const tamsic::util::Exception& error) {
        // The old settings return first, then the render settings are read back, and the movie is
        // refilled from the result. Returning here skips the save, so the refused mode does not
        // reach the file.
        live = previous;
        readRenderSettings(*m_context);
        log(LogLevel::Error, "OptionsView::onCommand() - graphics options not applied: ", error.what());
        pushModes(live);
        return;
    }
    save();
}

void OptionsView::applyAudio()
{
    log(LogLevel::Trace, "Applying sound options...");
    *m_context->m_userSettings = m_settings;
    // Must follow the copy into the live settings, because it fades to the live volumes.
    restoreVolumes();
    m_context->m_soundSettingsChanged.emit();
    save();
}

void OptionsView::applyInput()
{
    log(LogLevel::Trace, "Applying input options...");
    *m_context->m_userSettings = m_settings;
    applyInputSettings(*m_context);
    save();
}

// Without a settings file the changes last only in memory. A failed write is logged and the
// settings stay in effect.
void OptionsView::save()
{
    tamsic::util::ConfigFile* const file = m_context->m_userSettingsFile;
    if (file == nullptr)
        return;
    saveUserSettings(*file, *m_context->m_userSettings);
    if (!file->save())
        log(LogLevel::Error, "Could not save user settings to: ", file->getName());
}

// Silences the game's own categories while the test sounds play in categories of their own;
// restoreVolumes undoes it.
void OptionsView::fadeOutSound()
{
    if (tamsic::media::SoundSystem* sound = m_context->m_soundSystem) {
        sound->fadeCategoryVolume("sfx", 0.0f, FADE_SECONDS);
        sound->fadeCategoryVolume("music", 0.0f, FADE_SECONDS);
    }
}

// Returns a reference into the working copy: setVolume writes through it and playTestSound reads
// the same value back.
float& OptionsView::volumeOf(TestSound sound)
{
    return sound == TestSound::Sfx ? m_settings.m_soundVolume : m_settings.m_musicVolume;
}

void OptionsView::playTestSound(TestSound sound, const std::string& argument)
{
    const bool sfx = sound == TestSound::Sfx;
    const float volume = volumeOf(sound);
    log(LogLevel::Trace, sfx ? "got sfx vol " : "got music vol ", argument, " ", volume);
    tamsic::media::SoundSystem* const system = m_context->m_soundSystem;
    if (system == nullptr)
        return;
    // Set before the event starts, so the test sound begins at the chosen volume.
    system->setCategoryVolume(sfx ? "testSfx" : "testMusic", volume);
    tamsic::media::SoundEvent event;
    if (system->getEvent(sfx ? TEST_SFX_EVENT : TEST_MUSIC_EVENT, event)) {
        // The handle is kept in a member so that restoreVolumes can stop the sound later.
        tamsic::media::SoundEvent& handle = sfx ? m_testSfx : m_testMusic;
        handle = event;
        handle.start();
    }
}

// Reads the live settings rather than the working copy, so volumes tried out but not applied leave
// no trace. It runs on hide, leave, Cancel and applying audio, whether or not a fade took place.
void OptionsView::restoreVolumes()
{
    const UserSettings& live = *m_context->m_userSettings;
    if (tamsic::media::SoundSystem* sound = m_context->m_soundSystem) {
        // Music plays at a scaled level during a match, so the same factor is applied when it
        // fades back in.
        sound->fadeCategoryVolume("music", live.m_musicVolume * (m_inGame ? IN_GAME_MUSIC_FACTOR : 1.0f),
                                  FADE_SECONDS);
        sound->fadeCategoryVolume("sfx", live.m_soundVolume, FADE_SECONDS);
    }
    m_testMusic.stop();
    m_testSfx.stop();
}

} // namespace qv
