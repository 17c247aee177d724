/*
 * Provides a self-contained match for benchmarks of ability visuals, with real rendering, GUI,
 * model and particle systems working on copies of the shipped data. Construction copies the files,
 * builds the systems in order of dependency, connects the particle loader to its creators and adds
 * two players. Visuals then reach all of this through the context interface, while calls that
 * would affect a host or the wider game do nothing. Launch messages come from a static helper, so
 * a benchmark can feed missiles to the visuals itself.
 */
#pragma once

#include "engine/media/InputSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "engine/particles/LoadParticleMaterials.h"
#include "engine/particles/ParticleCreator.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/particles/ParticleSystemLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelLoader.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityMessageReader.h"
#include "game/shared/GameMessages.h"
#include "game/shared/MissileUpdate.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/ResourceAbilityType.h"
#include "support/GameDataFiles.h"

#include "support/TestPaths.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace abilitybench {

// The step length in seconds that measured times are divided by to give a share of the step.
constexpr double STEP_SECONDS = 0.016;
constexpr std::int32_t MISSILES = 60;

// A match of two players, the local one under fire, with the shipped radar movie and the shipped
// missile data.
class BenchMatch : public qv::AbilityClientContext {
public:
    // The order matters: files are in place before a system could look for them, the render system
    // exists before the systems that take a reference to it, and the particle materials come last
    // because they need both the resource manager and the particle engine.
    BenchMatch()
    {
        testsupport::copyGameDataFile("data/gui/TargetingSystem.gfx");
        testsupport::copyErrorResources();
        for (const char* folder : {"models", "shaders", "textures", "particles", "effects", "curves", "locations"})
            copyShippedFolder(folder);
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(tamsic::graphics::RenderMode{});
        m_input = std::make_unique<tamsic::media::InputSystem>(*m_render);
        // Sound is created disabled, and the sounds folder is not among those copied above. The
        // object still exists because the GUI takes a pointer to it.
        m_sound = std::make_unique<tamsic::media::SoundSystem>("data/sounds/", tamsic::media::SoundMode::Disabled);
        m_gui = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
        m_resources = std::make_unique<tamsic::resources::ResourceManager>(*m_render);
        tamsic::scene::ModelLoader::installFolder(*m_render, *m_resources);
        // Fills both registries before the loader is given pointers to them.
        tamsic::particles::registerParticleCreators(m_emitterCreators, m_affectorCreators);
        auto loader = tamsic::particles::ParticleSystemLoader::installFolder(*m_resources);
        // The loader gets pointers to members of this object, not copies, so the registries must
        // stay in place for as long as the loader may use them.
        loader->setEmitterCreators(&m_emitterCreators);
        loader->setAffectorCreators(&m_affectorCreators);
        m_particles = std::make_unique<tamsic::particles::ParticleSystemEngine>(*m_render);
        tamsic::particles::loadParticleMaterials("data/particles/particle_materials.psm", *m_resources, *m_particles);
        m_players.push_back(std::make_unique<qv::Player>(
            L"Local", 1, 0, qv::Player::Seat::Guest, qv::Player::Kind::Human));
        m_players.push_back(std::make_unique<qv::Player>(L"Foe", 2, 3, qv::Player::Seat::Guest, qv::Player::Kind::Bot));
        for (const auto& player : m_players) {
            player->setHealth(100);
            player->setStateFlags(3);
        }
    }
    ~BenchMatch() override
    {
        // Particles go before the resource manager their materials were loaded through, and the
        // render system goes last because the particle, resource, input and GUI systems were all
        // built from a reference to it.
        m_particles.reset();
        m_resources.reset();
        m_input.reset();
        m_gui.reset();
        m_sound.reset();
        m_render.reset();
    }

    const tamsic::util::ConfigFile& getRules() const override { return m_rules; }
    tamsic::media::InputSystem* getInputSystem() const override { return m_input.get(); }
    tamsic::media::SoundSystem* getSoundSystem() const override { return m_sound.get(); }
    // Music is the one engine system this context does not supply, so callers must cope with null
    // here.
    tamsic::media::MusicSystem* getMusicSystem() const override { return nullptr; }
    tamsic::gui::GUISystem* getGuiSystem() const override { return m_gui.get(); }
    tamsic::graphics::RenderSystem* getRenderSystem() const override { return m_render.get(); }
    tamsic::particles::ParticleSystemEngine* getParticleEngine() const override { return m_particles.get(); }
    tamsic::resources::ResourceManager* getResourceManager() const override { return m_resources.get(); }
    bool isMouseControllerDisabled() const override { return false; }
    bool isGamePadRumbleEnabled() const override { return false; }
    std::int32_t getFlippedMouseButtons() const override { return 0; }
    tamsic::util::Signal<>& inputSettingsChanged() override { return m_settingsChanged; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::util::Matrix4 getViewMatrix() const override { return {}; }
    tamsic::util::Matrix4 getProjectionMatrix() const override { return {}; }
    void setViewMatrix(const tamsic::util::Matrix4&) override {}
    void showAimCursor() override {}
    // The constructor adds the local player first, so index 0 must stay his.
    qv::Player* getLocalPlayer() const override { return m_players[0].get(); }
    // Searches the two players and returns null for an id other than 1 or 2.
    qv::Player* getPlayerById(std::uint8_t id) const override
    {
        for (const auto& player : m_players)
            if (player->getId() == id)
                return player.get();
        return nullptr;
    }
    // Slot 0 is the local player's and slot 3 the foe's; other slots give null.
    qv::Player* getPlayerByGlobeSlot(std::int32_t slot) const override
    {
        for (const auto& player : m_players)
            if (player->getGlobeSlot() == slot)
                return player.get();
        return nullptr;
    }
    void sendToHost(const tamsic::network::NetworkMessage&) override {}
    // Registered handlers are discarded, so a benchmark must pass its messages to the visuals
    // directly.
    void addMessageHandler(std::uint32_t, MessageHandler) override {}
    // Slot and island numbers are the same here, which keeps this and the reverse lookup below
    // consistent.
    std::int32_t getIslandIndex(std::int32_t slot) const override { return slot; }
    std::int32_t getGlobeSlot(std::int32_t island) const override { return island; }
    tamsic::util::Vector3 getGlobePosition() const override { return {}; }
    // There is no city entity for either player, so visuals that ask for one get null.
    std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t) const override { return nullptr; }
    void onCityMissileHit(std::uint8_t, std::int32_t) override {}
    void playCityKillEffect(std::uint8_t) override {}

    // A missile of the foe's at the local player, as the host announces its launch.
    static tamsic::network::NetworkMessage launchMessage(std::int32_t id)
    {
        qv::MissileUpdate launch;
        launch.kind = qv::MissileUpdateKind::Launched;
        launch.senderId = 2;
        launch.targetId = 1;
        // The update carries the id in 16 bits while the head below keeps all 32. They agree for
        // ids from 0 to 65535; 65536 would become 0 here.
        launch.missileId = static_cast<std::uint16_t>(id);
        // Long enough to keep the missile in flight during a benchmark: a thousand steps of 0.016
        // add up to 16 out of a million.
        launch.state.travelTime = 1e6f;
        launch.state.curveScale = 1.0f;
        launch.state.curveExponent = 1.0f;
        // The head goes into the message with the update and identifies the ability: its type in
        // wire form and the instance, which is the missile's id.
        const qv::ResourceAbilityHead head{
            .type = static_cast<std::uint8_t>(qv::toWire(qv::ResourceAbilityType::Missile)), .kind = 0, .instance = id};
        return qv::makeAbilityMessage(qv::msg::Game_PlayerResourceAbilityUpdate, head, launch);
    }

private:
    // Copies the files directly inside one data folder under the same relative path. Subfolders
    // are skipped, and a missing source folder throws from the directory iterator, which stops the
    // construction of the match.
    static void copyShippedFolder(const std::string& folder)
    {
        const std::filesystem::path source = std::filesystem::path(QV_SOURCE_DIR) / "data" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(source))
            if (entry.is_regular_file())
                testsupport::copyGameDataFile("data/" + folder + "/" + entry.path().filename().string());
    }

    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::media::InputSystem> m_input;
    std::unique_ptr<tamsic::media::SoundSystem> m_sound;
    std::unique_ptr<tamsic::gui::GUISystem> m_gui;
    std::unique_ptr<tamsic::resources::ResourceManager> m_resources;
    // Declared after the resource manager, so by default the registries would be destroyed before
    // it. The destructor resets the manager explicitly, while both registries are still alive.
    tamsic::particles::EmitterCreatorRegistry m_emitterCreators;
    tamsic::particles::AffectorCreatorRegistry m_affectorCreators;
    std::unique_ptr<tamsic::particles::ParticleSystemEngine> m_particles;
    tamsic::util::ConfigFile m_rules;
    tamsic::util::Signal<> m_settingsChanged;
    // Holding the players by pointer keeps the raw pointers handed out by the lookups valid when
    // the vector grows.
    std::vector<std::unique_ptr<qv::Player>> m_players;
};

} // namespace abilitybench
