/*
 * Builds the setting in which ability visuals and missiles can run without a real device or host.
 * The fixture is both the test fixture and the AbilityClientContext the visuals are given, so what
 * they ask for comes from members a test can set, and what they send or report lands in lists and
 * counters a test can read. SetUp describes a sound project, installs it on the scripted audio
 * machine and then builds the engine systems on one another; TearDown takes them apart explicitly.
 * The free functions supply the sound paths and data files this needs, and build the messages a
 * host would send.
 */
#pragma once

#include "support/ScopedPadMachine.h"
#include "support/ScopedHeadlessMachine.h"
#include "support/ScopedGuiMachine.h"
#include "support/ScopedAudioMachine.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ModelLoader.h"
#include "game/shared/AbilityTypes.h"
#include "game/shared/MissileState.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/shared/GameMessages.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/Player.h"
#include "platform/audio/AudioMachine.h"
#include "platform/audio/Event.h"
#include "platform/audio/EventSystem.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gui/GuiMachine.h"
#include "platform/gui/MovieView.h"
#include "platform/input/PadMachine.h"
#include "platform/os/FileSystem.h"
#include "support/GameDataFiles.h"
#include "support/OwnTestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace abilitytest {

// Every sound the ability presentation plays, as the sound project names them.
inline const std::vector<std::string>& abilitySounds()
{
    // Some paths start with a slash and some do not. SetUp declares the events under exactly these
    // spellings, and tests that count sounds ask for them in the same spelling.
    static const std::vector<std::string> sounds = {
        "global/sfx/strategy/ResourceAbilityUsed", "global/sfx/strategy/IncomingWarning",
        "/global/sfx/rsa/RadarJamActive", "/global/sfx/rsa/RadarJamUsed",
        "global/sfx/strategy/ResourceAbilityMenuOpen", "global/sfx/strategy/ResourceAbilityMenuOver",
        "global/sfx/puzzle/ResourceLevelReached", "/global/sfx/rsa/StarGeneratorActivated",
        "/global/sfx/rsa/StarGeneratorTransformed", "/global/sfx/rsa/StarGeneratorOver",
        "/global/sfx/rsa/MissileZapper", "/global/sfx/gui/DisruptThunder",
        "global/sfx/rsa/BlackHoleUsed", "/global/sfx/rsa/BlackHoleActive", "/global/sfx/rsa/BlackHoleOver",
        "global/sfx/rsa/ReflectorUsed", "global/sfx/rsa/PowerUpUsed", "global/sfx/rsa/PowerUpOver",
        "global/sfx/rsa/PuzzleLockUsed", "/global/sfx/rsa/PuzzleLockActivated", "/global/sfx/rsa/PuzzleLockSolved",
        "/global/sfx/rsa/PuzzleLockTimeOver"};
    return sounds;
}

// The sounds of missiles, with the parameters they are played with.
inline const std::vector<std::string>& missileSounds()
{
    // Kept apart from the ability sounds because SetUp declares these with another set of
    // parameters. A sound added to the wrong list would be declared without the parameters it is
    // played with.
    static const std::vector<std::string> sounds = {
        "global/sfx/rsa/Missile", "global/sfx/rsa/MissileDefense", "global/sfx/rsa/BlackHoleSucksMissile",
        "global/sfx/rsa/MissileShieldSpawn", "global/sfx/rsa/MissileShieldDestroyed", "global/sfx/rsa/MissileImpact",
        "global/sfx/rsa/MissileDefenseImpact", "global/sfx/strategy/PerfectHit"};
    return sounds;
}

// The shipped files the ability visuals load: their models, shaders, effects, particle systems and the
// puzzle-lock icon.
inline void copyAbilityVisualData()
{
    // The paths are relative and stay the same on both sides of the copy. The copy has to run
    // before AbilityVisualPools is built, since the pools fill from these files.
    for (const char* file :
         {"data/models/black_hole_spiral.bpm", "data/models/black_hole_stars.bpm", "data/models/power_up.bpm",
          "data/models/puzzle_lock.bpm", "data/models/radar_jam.bpm", "data/models/missile_reflector.bpm",
          "data/shaders/model.fx", "data/shaders/reflector.fx", "data/shaders/black_hole.fx",
          "data/textures/black_hole_spiral.dds", "data/textures/black_hole_stars.dds", "data/effects/reflector.pe",
          "data/effects/disrupt_effect.pe", "data/particles/reflector_sparks.ps", "data/particles/disrupt_thunder.ps",
          "data/gui/PuzzleLock.gfx"})
        testsupport::copyGameDataFile(file);
}

// The engine systems a client's ability presentation runs on, headless, with a scripted match: its
// players, the local player, the globe's islands and the messages sent to the host.
class AbilityFixture : public ::testing::Test, public qv::AbilityClientContext {
protected:
    // The order matters: the audio machine must know the project before the sound system loads it,
    // and the render system must exist before the systems that take a reference to it. A derived
    // fixture calls this first and builds its own objects afterwards.
    void SetUp() override
    {
        ASSERT_TRUE(platform::os::createFolder("data/gui"));
        platform::audio::ProjectDefinition project;
        project.groups = {"global"};
        for (const std::string& path : abilitySounds())
            project.events.push_back(platform::audio::EventDefinition{
                path, "master", 16, 1.0f, {"RelativeTime", "RelativeLocation", "Location", "Level"}});
        for (const std::string& path : missileSounds())
            project.events.push_back(platform::audio::EventDefinition{
                path, "master", 64, 1.0f, {"TripleMissile", "Countered", "Panning", "Distance"}});
        // The cue is declared through the manager's own constant, so the project and the code that
        // plays the cue cannot drift apart in its name.
        project.musicCues = {qv::MissileVisualizerManager::KILL_CUE};
        project.musicParameters = {2};
        platform::audio::AudioMachine machine;
        // This key is the sound system's root folder, "data/sounds/", joined with the
        // "master/Abilities.fev" passed to loadProject below. If one of the three strings changes,
        // the others must follow or the load no longer finds the project.
        machine.projectFiles["data/sounds/master/Abilities.fev"] = project;
        m_audioMachine.use(machine);
        tamsic::graphics::RenderMode mode;
        mode.width = 1280;
        mode.height = 1024;
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(mode);
        m_input = std::make_unique<tamsic::media::InputSystem>(*m_render);
        m_sound = std::make_unique<tamsic::media::SoundSystem>("data/sounds/", tamsic::media::SoundMode::Enabled);
        ASSERT_TRUE(m_sound->loadProject("master/Abilities.fev"));
        m_music = std::make_unique<tamsic::media::MusicSystem>(*m_sound);
        m_guiSystem = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
        testsupport::copyErrorResources();
        m_resources = std::make_unique<tamsic::resources::ResourceManager>(*m_render);
        tamsic::scene::ModelLoader::installFolder(*m_render, *m_resources);
        // The registries are filled before the loader gets their addresses. They are members
        // rather than locals because the loader is handed pointers to them and belongs to the
        // resource manager's setup, which lasts for the whole test.
        tamsic::particles::registerParticleCreators(m_emitterCreators, m_affectorCreators);
        auto loader = tamsic::particles::ParticleSystemLoader::installFolder(*m_resources);
        loader->setEmitterCreators(&m_emitterCreators);
        loader->setAffectorCreators(&m_affectorCreators);
        m_particles = std::make_unique<tamsic::particles::ParticleSystemEngine>(*m_render);
    }

    // The systems are released by hand because plain member destruction would run in reverse order
    // of declaration, and the creator registries, declared after m_resources, would then go before
    // the resource manager whose loader points at them. The music system goes before the sound
    // system it was built on, and the render system goes last. A derived fixture must drop
    // whatever it built on these systems before calling this.
    void TearDown() override
    {
        m_particles.reset();
        m_resources.reset();
        m_input.reset();
        m_guiSystem.reset();
        m_music.reset();
        m_sound.reset();
        m_render.reset();
    }

    // Adds a guest with full default state, named after its id: id 2 becomes "P2". The returned
    // reference stays valid when more players are added, because the vector holds pointers and
    // only those move when it grows. Ids and slots are not checked for duplicates; the lookups
    // below return the player added first.
    qv::Player& addPlayer(std::uint8_t id, std::int32_t slot, std::int32_t city = 0)
    {
        m_players.push_back(std::make_unique<qv::Player>(
            L"P" + std::to_wstring(id), id, slot, qv::Player::Seat::Guest, qv::Player::Kind::Human));
        qv::Player& player = *m_players.back();
        player.setCity(city);
        player.setHealth(100);
        player.setStateFlags(1 | 2);
        return player;
    }

    // Sums the starts over the path's instances, whether or not they still play. Two instances
    // started once each give 2 even after both have stopped, and a path without instances gives 0.
    std::int32_t starts(const std::string& path) const
    {
        std::int32_t count = 0;
        for (const auto& instance : m_sound->getEventSystem()->getInstances(path))
            count += instance->getStartCount();
        return count;
    }

    // Keeps the names in the order of the recorded calls and drops the arguments. A test that
    // needs the arguments reads methodCalls() itself.
    static std::vector<std::string> calls(const tamsic::gui::GUI& movie)
    {
        std::vector<std::string> names;
        for (const auto& call : movie.getMovieView().methodCalls())
            names.push_back(call.method);
        return names;
    }

    // AbilityClientContext
    const tamsic::util::ConfigFile& getRules() const override { return m_rules; }
    tamsic::media::InputSystem* getInputSystem() const override { return m_input.get(); }
    tamsic::media::SoundSystem* getSoundSystem() const override { return m_sound.get(); }
    tamsic::media::MusicSystem* getMusicSystem() const override { return m_music.get(); }
    tamsic::gui::GUISystem* getGuiSystem() const override { return m_guiSystem.get(); }
    tamsic::graphics::RenderSystem* getRenderSystem() const override { return m_render.get(); }
    tamsic::particles::ParticleSystemEngine* getParticleEngine() const override { return m_particles.get(); }
    tamsic::resources::ResourceManager* getResourceManager() const override { return m_resources.get(); }
    bool isMouseControllerDisabled() const override { return m_mouseControllerDisabled; }
    bool isGamePadRumbleEnabled() const override { return m_rumbleEnabled; }
    std::int32_t getFlippedMouseButtons() const override { return m_flippedMouseButtons; }
    // Handed out by reference, so a test can emit the same signal the visuals have connected to.
    tamsic::util::Signal<>& inputSettingsChanged() override { return m_inputSettingsChanged; }
    bool isGameInputEnabled() const override { return m_gameInputEnabled; }
    tamsic::util::Matrix4 getViewMatrix() const override { return m_view; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return m_projection; }
    void setViewMatrix(const tamsic::util::Matrix4& view) override { m_view = view; }
    void showAimCursor() override { ++m_aimCursors; }
    // Looked up by id on each call instead of being stored, so a test may change m_localId at any
    // time. The result is null until a player with that id has been added.
    qv::Player* getLocalPlayer() const override { return getPlayerById(m_localId); }
    qv::Player* getPlayerById(std::uint8_t id) const override
    {
        for (const auto& player : m_players)
            if (player->getId() == id)
                return player.get();
        return nullptr;
    }
    qv::Player* getPlayerByGlobeSlot(std::int32_t slot) const override
    {
        for (const auto& player : m_players)
            if (player->getGlobeSlot() == slot)
                return player.get();
        return nullptr;
    }
    // Nothing leaves the process: the message is copied to the end of m_sent, so a test can check
    // both content and order.
    void sendToHost(const tamsic::network::NetworkMessage& message) override { m_sent.push_back(message); }
    // A second handler for the same id replaces the first. The fixture only stores handlers; a
    // test plays the host by calling the stored one with a message.
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override { m_handlers[id] = std::move(handler); }
    // Islands are numbered around a ring of six, starting from the local player's slot. The extra
    // + 6 and second % 6 are needed because % keeps the sign in C++: with the local player in slot
    // 4, slot 1 gives -3, then 3, and slot 4 itself gives 0.
    std::int32_t getIslandIndex(std::int32_t slot) const override { return ((slot - localSlot()) % 6 + 6) % 6; }
    // The inverse of getIslandIndex for islands 0 to 5: with the local player in slot 4, island 3
    // gives 7 % 6 = 1, the slot that maps to island 3 above.
    std::int32_t getGlobeSlot(std::int32_t island) const override { return (island + localSlot()) % 6; }
    tamsic::util::Vector3 getGlobePosition() const override { return {0.0f, 0.0f, -400.0f}; }
    // Uses find so that asking for an unknown city neither fails nor inserts an entry; such a city
    // has a null node.
    std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t id) const override
    {
        const auto found = m_cityNodes.find(id);
        return found == m_cityNodes.end() ? nullptr : found->second;
    }
    void onCityMissileHit(std::uint8_t id, std::int32_t damage) override { m_cityHits.emplace_back(id, damage); }
    void playCityKillEffect(std::uint8_t id) override { m_killEffects.push_back(id); }

    // Falls back to 0 without a local player, which makes island numbers equal to slot numbers.
    std::int32_t localSlot() const
    {
        const qv::Player* const local = getLocalPlayer();
        return local != nullptr ? local->getGlobeSlot() : 0;
    }

    // Each test reads and writes its movies in a folder of its own.
    testsupport::OwnTestFolder m_folder;
    // The scripted machines are declared before the systems, so they are constructed first and
    // destroyed last, and no system outlives the machine beneath it.
    testsupport::ScopedHeadlessMachine m_headless;
    testsupport::ScopedGuiMachine m_guiMachine;
    testsupport::ScopedAudioMachine m_audioMachine;
    testsupport::ScopedPadMachine m_pads;
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    std::unique_ptr<tamsic::media::SoundSystem> m_sound;
    std::unique_ptr<tamsic::media::MusicSystem> m_music;
    std::unique_ptr<tamsic::gui::GUISystem> m_guiSystem;
    std::unique_ptr<tamsic::resources::ResourceManager> m_resources;
    tamsic::particles::EmitterCreatorRegistry m_emitterCreators;
    tamsic::particles::AffectorCreatorRegistry m_affectorCreators;
    std::unique_ptr<tamsic::particles::ParticleSystemEngine> m_particles;
    tamsic::util::ConfigFile m_rules;
    bool m_mouseControllerDisabled = false;
    bool m_rumbleEnabled = true;
    std::int32_t m_flippedMouseButtons = 0;
    tamsic::util::Signal<> m_inputSettingsChanged;
    bool m_gameInputEnabled = true;
    tamsic::util::Matrix4 m_view{};
    tamsic::util::Matrix4 m_projection{};
    std::int32_t m_aimCursors = 0;
    std::vector<std::unique_ptr<qv::Player>> m_players;
    // No player has this id unless a test adds one, so a test that needs a local player sets it to
    // the id it passed to addPlayer.
    std::uint8_t m_localId = 0;
    std::vector<tamsic::network::NetworkMessage> m_sent;
    std::map<std::uint32_t, MessageHandler> m_handlers;
    std::map<std::uint8_t, std::shared_ptr<tamsic::scene::Entity>> m_cityNodes;
    // Each entry is the player's id followed by the damage, in the order the hits were reported.
    std::vector<std::pair<std::uint8_t, std::int32_t>> m_cityHits;
    std::vector<std::uint8_t> m_killEffects;
};

// An ability type as a test writes it into a message: a type, or a number that names none.
struct TypeNumber {
    // Both constructors are implicit on purpose, so abilityMessage can be called with either an
    // enum value or a bare number. The enum is converted by toWire, while a number is kept as it
    // is and can therefore name no type at all.
    TypeNumber(qv::ResourceAbilityType type) : value(qv::toWire(type)) {}
    TypeNumber(std::int32_t number) : value(number) {}
    std::int32_t value;
};

// An ability message from the host with its common head, ready for the fields of its type.
inline tamsic::network::NetworkMessage abilityMessage(std::uint32_t id, TypeNumber type, std::int32_t instance,
                                                     std::int32_t kind = 0)
{
    // Fields are written one after another, so the order here is the wire layout of the head: type
    // and kind as one byte each, then the instance as four. Fields a test writes to the returned
    // message follow directly after them.
    tamsic::network::NetworkMessage message(id);
    message.writeInt8(type.value);
    message.writeInt8(kind);
    message.writeInt32(instance);
    return message;
}

// A missile's flight state with both curve values at 1, so a test has to choose only the whole
// travel time and the part already flown. The remaining fields keep their defaults.
inline qv::MissileStateBlock flight(float travelTime, float elapsed)
{
    qv::MissileStateBlock state;
    state.travelTime = travelTime;
    state.elapsed = elapsed;
    state.curveScale = 1.0f;
    state.curveExponent = 1.0f;
    return state;
}

// A missile update; extra is a triple's breakup on a change.
inline tamsic::network::NetworkMessage missileUpdate(qv::ResourceAbilityType type, std::int32_t instance, qv::MissileUpdateKind kind,
                                                    std::uint8_t sender, std::uint8_t target, std::uint16_t id,
                                                    const qv::MissileStateBlock& state, bool extra = false,
                                                    const qv::MissileImpactRecord& impact = {}, bool swallowed = false)
{
    qv::MissileUpdate update;
    update.type = type;
    update.kind = kind;
    update.senderId = sender;
    update.targetId = target;
    update.missileId = id;
    update.state = state;
    update.impact = impact;
    update.swallowed = swallowed;
    // Copied whatever the kind is; the caller decides whether the flag means something for the
    // update it builds.
    update.breakup = extra;
    // The head's kind is fixed at 0 and is separate from the update's own kind, which travels in
    // the body.
    const qv::ResourceAbilityHead head{.type = static_cast<std::uint8_t>(qv::toWire(type)), .kind = 0, .instance = instance};
    return qv::makeAbilityMessage(qv::msg::Game_PlayerResourceAbilityUpdate, head, update);
}

} // namespace abilitytest
