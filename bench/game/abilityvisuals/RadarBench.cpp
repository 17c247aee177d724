/*
 * Times the radar's per-frame update against a stand-alone match context that owns just the engine
 * systems the GUI needs. The context answers the queries of the ability client interface with
 * fixed values, two real players or null, and ignores what is sent through it. The benchmark shows
 * the radar, feeds it one hand-written launch message per missile, and then times only the
 * updates. Context and radar live for the whole run, so the missiles launched during setup serve
 * all measured frames.
 */
#include "engine/InputSystem.h"
#include "engine/SoundSystem.h"
#include "engine/core/ConfigFile.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "game/abilityvisuals/AbilityClientContext.h"
#include "game/abilityvisuals/TargetingSystem.h"
#include "game/match/common/GameMessages.h"
#include "game/match/common/Player.h"
#include "game/match/common/ResourceAbilityType.h"
#include "tests/support/GameDataFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The divisor for the reported share. The update call passes its own 0.016f, so both have to be
// changed together.
constexpr double STEP_SECONDS = 0.016;
constexpr std::int32_t MISSILES = 60;

// A match of two players, the local one under fire, with the shipped radar movie.
class RadarMatch : public qv::AbilityClientContext {
public:
    // The movie file is copied before any system is created. The render system comes next because
    // input and GUI are built from a reference to it, and the GUI also takes pointers to input and
    // sound, so it is made last.
    RadarMatch()
    {
        testsupport::copyGameDataFile("data/gui/TargetingSystem.gfx");
        m_render = std::make_unique<tamsic::graphics::RenderSystem>(tamsic::graphics::RenderMode{});
        m_input = std::make_unique<tamsic::InputSystem>(*m_render);
        m_sound = std::make_unique<tamsic::SoundSystem>("data/sounds/", false);
        m_gui = std::make_unique<tamsic::gui::GUISystem>(*m_render, m_input.get(), m_sound.get());
        m_players.push_back(std::make_unique<qv::Player>(L"Local", 1, 0, false, false));
        m_players.push_back(std::make_unique<qv::Player>(L"Foe", 2, 3, false, true));
        for (const auto& player : m_players) {
            player->setHealth(100);
            player->setStateFlags(3);
        }
    }
    ~RadarMatch() override
    {
        m_input.reset();
        m_gui.reset();
        m_sound.reset();
        // Released after the input and GUI systems, which were built from a reference to it.
        m_render.reset();
    }

    const tamsic::ConfigFile& getRules() const override { return m_rules; }
    tamsic::InputSystem* getInputSystem() const override { return m_input.get(); }
    tamsic::SoundSystem* getSoundSystem() const override { return m_sound.get(); }
    tamsic::MusicSystem* getMusicSystem() const override { return nullptr; }
    tamsic::gui::GUISystem* getGuiSystem() const override { return m_gui.get(); }
    // Answers null although a render system exists for the GUI. Together with the null particle
    // engine and resource manager, this means that code run on this context has to manage without
    // all three.
    tamsic::graphics::RenderSystem* getRenderSystem() const override { return nullptr; }
    tamsic::graphics::ParticleSystemEngine* getParticleEngine() const override { return nullptr; }
    tamsic::ResourceManager* getResourceManager() const override { return nullptr; }
    bool isMouseControllerDisabled() const override { return false; }
    bool isGamePadRumbleEnabled() const override { return false; }
    std::int32_t getFlippedMouseButtons() const override { return 0; }
    tamsic::Signal<>& inputSettingsChanged() override { return m_settingsChanged; }
    bool isGameInputEnabled() const override { return true; }
    tamsic::Matrix4 getViewMatrix() const override { return {}; }
    tamsic::Matrix4 getProjectionMatrix() const override { return {}; }
    void setViewMatrix(const tamsic::Matrix4&) override {}
    void showAimCursor() override {}
    // Relies on the constructor adding the local player first.
    qv::Player* getLocalPlayer() const override { return m_players[0].get(); }
    // Returns null for an id that neither player has. Ids 1 and 2 are the local player and the
    // foe.
    qv::Player* getPlayerById(std::uint8_t id) const override
    {
        for (const auto& player : m_players)
            if (player->getId() == id)
                return player.get();
        return nullptr;
    }
    // Slot 0 finds the local player and slot 3 the foe; other slots give null.
    qv::Player* getPlayerByGlobeSlot(std::int32_t slot) const override
    {
        for (const auto& player : m_players)
            if (player->getGlobeSlot() == slot)
                return player.get();
        return nullptr;
    }
    void sendToHost(const tamsic::network::NetworkMessage&) override {}
    // Handlers are dropped, so no message reaches the radar by this way. The benchmark has to hand
    // its updates over directly.
    void addMessageHandler(std::uint32_t, MessageHandler) override {}
    // Slots and islands share one numbering here, so this and the next conversion undo each other.
    std::int32_t getIslandIndex(std::int32_t slot) const override { return slot; }
    std::int32_t getGlobeSlot(std::int32_t island) const override { return island; }
    tamsic::Vector3 getGlobePosition() const override { return {}; }
    std::shared_ptr<tamsic::scene::Entity> getCityNode(std::uint8_t) const override { return nullptr; }
    void onCityMissileHit(std::uint8_t, std::int32_t) override {}
    void playCityKillEffect(std::uint8_t) override {}

private:
    std::unique_ptr<tamsic::graphics::RenderSystem> m_render;
    std::unique_ptr<tamsic::InputSystem> m_input;
    std::unique_ptr<tamsic::SoundSystem> m_sound;
    std::unique_ptr<tamsic::gui::GUISystem> m_gui;
    tamsic::ConfigFile m_rules;
    tamsic::Signal<> m_settingsChanged;
    // Players are held by pointer, so the raw pointers given out stay valid even if the vector
    // grows.
    std::vector<std::unique_ptr<qv::Player>> m_players;
};

// The radar's share of one client frame with 60 missiles flying at the local player, against the
// 16 ms step.
void BM_RadarFrameWithSixtyMissiles(benchmark::State& state)
{
    RadarMatch match;
    // Declared after the match, so it is destroyed first and its context outlives it.
    qv::TargetingSystem radar(match);
    radar.show();
    for (std::int32_t i = 0; i < MISSILES; ++i) {
        // Fields are written one after another without names, so their order and widths must match
        // what the reader expects. The 2 and 1 below are the ids of the foe and the local player.
        tamsic::network::NetworkMessage message(qv::msg::Game_PlayerResourceAbilityUpdate);
        message.writeInt8(qv::ABILITY_MISSILE);
        message.writeInt8(0);
        message.writeInt32(i);
        message.writeInt8(0);
        message.writeInt8(2);
        message.writeInt8(1);
        message.writeInt16(i);
        qv::MissileStateBlock flight;
        // Far longer than a run covers: a thousand updates of 0.016 add up to just 16, so the
        // missiles stay in flight and each frame has the same load.
        flight.travelTime = 1e6f;
        flight.curveScale = 1.0f;
        flight.curveExponent = 1.0f;
        qv::writeMissileBlock(message, flight);
        message.writeBool(false);
        qv::AbilityMessageReader reader(message);
        radar.onAbilityUpdate(reader);
    }
    double seconds = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        radar.update(0.016f, 0.0f);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        ++frames;
    }
    // A fraction, not a percentage: a mean update of 80 microseconds gives 0.00008 / 0.016 =
    // 0.005.
    state.counters["share_of_16ms_step"] = seconds / static_cast<double>(frames) / STEP_SECONDS;
}
// Manual time makes the reported figure come from the times set inside the loop, leaving out the
// clock reads and bookkeeping around the update.
BENCHMARK(BM_RadarFrameWithSixtyMissiles)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
