#include "game/client/abilityvisuals/ResourceAbilitySystemClient.h"

#include "engine/media/InputSystem.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "engine/particles/Effect.h"
#include "engine/scene/Entity.h"
#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/shared/AbilityTypes.h"
#include "game/client/abilityvisuals/AbilityClientContext.h"
#include "game/client/abilityvisuals/AbilityMessageReader.h"
#include "game/client/abilityvisuals/AbilityVisualPools.h"
#include "game/client/abilityvisuals/BlackHoleAbilityVisualizer.h"
#include "game/client/abilityvisuals/GamepadResourceAbilityMenu.h"
#include "game/client/abilityvisuals/MissileReflectorAbilityVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizer.h"
#include "game/client/abilityvisuals/MissileVisualizerManager.h"
#include "game/client/abilityvisuals/MouseResourceAbilityMenu.h"
#include "game/client/abilityvisuals/PowerUpAbilityVisualizer.h"
#include "game/client/abilityvisuals/PuzzleLockAbilityVisualizer.h"
#include "game/client/abilityvisuals/RadarJamAbilityVisualizer.h"
#include "game/client/abilityvisuals/TargetingSystem.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace qv {
namespace {

using tamsic::network::NetworkMessage;

const std::string ABILITY_USED_SOUND = "global/sfx/strategy/ResourceAbilityUsed";

template <class Visual>
std::shared_ptr<Visual> findVisual(const std::vector<std::shared_ptr<Visual>>& visuals, std::int32_t instanceId)
{
    const auto found = std::find_if(visuals.begin(), visuals.end(),
                                    [instanceId](const auto& visual) { return visual->getInstanceId() == instanceId; });
    return found == visuals.end() ? nullptr : *found;
}

template <class Visual>
void dropDone(std::vector<std::shared_ptr<Visual>>& visuals)
{
    std::erase_if(visuals, [](const auto& visual) { return visual->isDone(); });
}

void dropped(const AbilityMessageReader& reader, const char* message, const char* reason)
{
    tamsic::util::log(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: ", message, L" of ability ",
                      reader.getInstanceId(), L" (type ", reader.getTypeNumber(), L") dropped: ", reason);
}

} // namespace

ResourceAbilitySystemClient::ResourceAbilitySystemClient(AbilityClientContext& context, AbilityVisualPools& pools,
                                                         GameClient& client, PuzzleModel& model,
                                                         PuzzleController* controller, PuzzleView* view,
                                                         GameModeType gameModeType)
    : GameSystemClient(client), m_context(context), m_pools(pools), m_gameModeType(gameModeType), m_model(model),
      m_controller(controller), m_view(view), m_self(std::make_shared<ResourceAbilitySystemClient*>(this))
{
    setPuzzleController(controller);
    m_targetingSystem = std::make_shared<TargetingSystem>(context);
    m_missiles = std::make_shared<MissileVisualizerManager>(context, pools.missiles());
    if (m_gameModeType == GameModeType::Tutorial)
        m_missiles->disableMusicCue();
    const std::weak_ptr<ResourceAbilitySystemClient*> self = m_self;
    const auto handle = [&context, self](std::uint32_t id, void (ResourceAbilitySystemClient::*handler)(const NetworkMessage&)) {
        context.addMessageHandler(id, [self, handler](const NetworkMessage& message) {
            if (const std::shared_ptr<ResourceAbilitySystemClient*> system = self.lock())
                ((*system)->*handler)(message);
        });
    };
    handle(msg::Game_PlayerResourceAbilityStarted, &ResourceAbilitySystemClient::onAbilityStarted);
    handle(msg::Game_PlayerResourceAbilityUpdate, &ResourceAbilitySystemClient::onAbilityUpdate);
    handle(msg::Game_PlayerResourceAbilityEnded, &ResourceAbilitySystemClient::onAbilityEnded);
    m_connections.push_back(m_missiles->missileSwallowed.connect(this, &ResourceAbilitySystemClient::onMissileSwallowed));
}

ResourceAbilitySystemClient::~ResourceAbilitySystemClient()
{
    m_self.reset();
    m_connections.clear();
    clear();
    m_missiles.reset();
    m_targetingSystem.reset();
    m_menu.reset();
}

void ResourceAbilitySystemClient::setPuzzleController(PuzzleController* controller)
{
    m_controller = controller;
    tamsic::media::InputSystem* const input = m_context.getInputSystem();
    if (m_context.isMouseControllerDisabled() && input != nullptr && input->isPadConnected(GamePadPuzzleController::PAD))
        m_menu = std::make_shared<GamepadResourceAbilityMenu>(m_context, controller);
    else
        m_menu = std::make_shared<MouseResourceAbilityMenu>(m_context, controller);
    if (isActive())
        m_menu->activate();
    for (const auto& lock : m_puzzleLocks)
        lock->setPuzzleController(controller);
}

void ResourceAbilitySystemClient::setMenuBlocked(bool blocked)
{
    m_menuBlocked = blocked;
    if (blocked)
        m_menu->hideAll();
}

bool ResourceAbilitySystemClient::isMenuOpen() const { return m_menu->isOpen(); }

void ResourceAbilitySystemClient::setGuiFrozen(bool frozen)
{
    if (m_targetingSystem && m_targetingSystem->hasMovie())
        m_targetingSystem->setFrozen(frozen);
}

bool ResourceAbilitySystemClient::isReadable(const AbilityMessageReader& reader, const char* message) const
{
    if (reader.getTypeNumber() < 0) {
        tamsic::util::log(tamsic::util::LogLevel::Error, L"ResourceAbilitySystemClient: ", message,
                          L" dropped: cut short");
        return false;
    }
    if (!reader.getType()) {
        dropped(reader, message, "unknown ability type");
        return false;
    }
    // The kind travels beside the type; a pair no ability has would play the wrong kind's effects.
    const std::optional<ResourceKind> kind = reader.getKind();
    if (!kind) {
        dropped(reader, message, "its resource kind is no kind's number");
        return false;
    }
    if (abilityTypeRow(*reader.getType()).kind != *kind) {
        dropped(reader, message, "its resource kind does not match its type");
        return false;
    }
    return true;
}

bool ResourceAbilitySystemClient::isLocal(std::uint8_t playerId) const
{
    const Player* const local = m_context.getLocalPlayer();
    return local != nullptr && local->getId() == playerId;
}

AbilityUser ResourceAbilitySystemClient::userOf(std::uint8_t senderId) const
{
    return isLocal(senderId) ? AbilityUser::Local : AbilityUser::Other;
}

constexpr std::array<ResourceAbilitySystemClient::VisualRow, RESOURCE_ABILITY_TYPE_COUNT>
ResourceAbilitySystemClient::visualRows()
{
    using S = ResourceAbilitySystemClient;
    using Layout = StartedLayout;
    return {{
        {ResourceAbilityType::Missile, Layout::SenderTarget, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::TripleMissile, Layout::SenderTarget, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::MonsterMissile, Layout::SenderTarget, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::StarGenerator, Layout::DurationSender, nullptr, &S::startStarGenerator,
            &S::updateStarGenerator, &S::endStarGenerator},
        {ResourceAbilityType::MissileBoost, Layout::Sender, nullptr, &S::startMissileBoost, &S::updateMissileBoost,
            &S::endMissileBoost},
        {ResourceAbilityType::PowerUp, Layout::SenderTarget, &PowerUpAbilityVisualizer::fillPool,
            &S::startTimedCityVisual<&S::m_powerUps>, &S::updatePowerUp, &S::endCityVisual<&S::m_powerUps>},
        {ResourceAbilityType::MissileDefense, Layout::SenderTarget, nullptr, nullptr, &S::updateMissile, nullptr},
        {ResourceAbilityType::MissileZapper, Layout::SenderTarget, nullptr, &S::startMissileZapper, nullptr, nullptr},
        {ResourceAbilityType::MissileReflector, Layout::Sender, &MissileReflectorAbilityVisualizer::fillPool,
            &S::startReflector, nullptr, nullptr},
        {ResourceAbilityType::RadarJam, Layout::SenderTarget, &RadarJamAbilityVisualizer::fillPool, &S::startRadarJam,
            &S::updateRadarJam, &S::endCityVisual<&S::m_radarJams>},
        {ResourceAbilityType::PuzzleLock, Layout::SenderTarget, &PuzzleLockAbilityVisualizer::fillPool,
            &S::startPuzzleLock, &S::updatePuzzleLock, &S::endPuzzleLock},
        {ResourceAbilityType::BlackHole, Layout::SenderTarget, &BlackHoleAbilityVisualizer::fillPool,
            &S::startTimedCityVisual<&S::m_blackHoles>, &S::updateBlackHole, &S::endCityVisual<&S::m_blackHoles>},
    }};
}

void ResourceAbilitySystemClient::fillVisualPools(AbilityVisualPools& pools, const AbilityClientContext& context)
{
    static_assert(isInTypeOrder(visualRows()), "one visual row per ability type, in the order of the types");
    for (const VisualRow& row : visualRows())
        if (row.fillPool != nullptr)
            row.fillPool(pools, context);
}

const ResourceAbilitySystemClient::VisualRow& ResourceAbilitySystemClient::visualRow(const AbilityMessageReader& reader)
{
    static constexpr std::array<VisualRow, RESOURCE_ABILITY_TYPE_COUNT> ROWS = visualRows();
    return ROWS[toIndex(*reader.getType())];
}

bool ResourceAbilitySystemClient::readStartedPlayers(AbilityMessageReader& reader, std::uint8_t& senderId,
                                                     std::uint8_t& targetId)
{
    const StartedLayout layout = visualRow(reader).startedLayout;
    reader.rewind();
    if (layout == StartedLayout::DurationSender) {
        float duration = 0.0f;
        reader.readFloat(duration);
    }
    reader.readUInt8(senderId);
    targetId = senderId;
    if (layout == StartedLayout::SenderTarget)
        reader.readUInt8(targetId);
    const bool valid = reader.isValid();
    reader.rewind();
    return valid;
}

void ResourceAbilitySystemClient::onAbilityStarted(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Started message"))
        return;
    std::uint8_t senderId = 0;
    std::uint8_t targetId = 0;
    if (!readStartedPlayers(reader, senderId, targetId)) {
        dropped(reader, "Started message", "cut short or not a number");
        return;
    }
    if (const StartVisual start = visualRow(reader).start) {
        reader.rewind();
        const StartedAbility started{.instance = reader.getInstanceId(),
                                     .user = userOf(senderId),
                                     .target = isLocal(targetId) ? AbilityTarget::Local : AbilityTarget::Other};
        (this->*start)(reader, started);
    }

    reader.rewind();
    m_targetingSystem->onAbilityStarted(reader);
    m_model.onAbilityStarted(*reader.getType(), reader.getInstanceId(), message);
    reader.rewind();
    m_missiles->onAbilityStarted(reader);

    if (isLocal(senderId)) {
        if (!m_abilityUsed) {
            m_abilityUsed = true;
            if (tamsic::media::MusicSystem* const music = m_context.getMusicSystem())
                music->setParameterValue(ABILITY_USED_MUSIC_PARAMETER, 1.0f);
        }
        playSound(m_context, ABILITY_USED_SOUND);
    }
    if (reader.getKind() == ResourceKind::Disrupt)
        playDisruptThunder(targetId);
}

template <auto Visuals>
void ResourceAbilitySystemClient::startTimedCityVisual(AbilityMessageReader& reader, const StartedAbility& started)
{
    using Visualizer = typename std::remove_reference_t<decltype(this->*Visuals)>::value_type::element_type;
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    float duration = 0.0f;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target) || !reader.readFloat(duration))
        return dropped(reader, "Started message", "cut short");
    const auto city = m_context.getCityNode(target);
    if (city && !findVisual(this->*Visuals, started.instance))
        (this->*Visuals)
            .push_back(std::make_shared<Visualizer>(m_context, m_pools, started.instance, city, started.target,
                                                    started.user));
}

void ResourceAbilitySystemClient::startStarGenerator(AbilityMessageReader&, const StartedAbility&)
{
    tamsic::media::SoundSystem* const sound = m_context.getSoundSystem();
    if (sound == nullptr)
        return;
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    if (sound->getEvent("/global/sfx/rsa/StarGeneratorActivated", m_starGeneratorSound)) {
        m_starGeneratorSound.setParameter("RelativeTime", 0.0f);
        m_starGeneratorSound.start();
    }
}

void ResourceAbilitySystemClient::startMissileBoost(AbilityMessageReader& reader, const StartedAbility&)
{
    std::uint8_t sender = 0;
    std::int32_t boosts = 0;
    if (!reader.readUInt8(sender) || !reader.readInt32(boosts) || boosts < 0)
        return dropped(reader, "Started message", "bad boost count");
    if (m_view != nullptr)
        m_view->setNumMissileBoostsLeft(boosts);
}

void ResourceAbilitySystemClient::startMissileZapper(AbilityMessageReader&, const StartedAbility&)
{
    playSound(m_context, "/global/sfx/rsa/MissileZapper");
}

void ResourceAbilitySystemClient::startReflector(AbilityMessageReader& reader, const StartedAbility& started)
{
    std::uint8_t sender = 0;
    bool reflected = false;
    if (!reader.readUInt8(sender) || !reader.readBool(reflected))
        return dropped(reader, "Started message", "cut short");
    const auto city = m_context.getCityNode(sender);
    if (!city || findVisual(m_reflectors, started.instance))
        return;
    try {
        m_reflectors.push_back(
            std::make_shared<MissileReflectorAbilityVisualizer>(m_context, m_pools, started.instance, city, started.user));
        if (started.user == AbilityUser::Local && reflected)
            m_missiles->onLocalKill();
    } catch (const std::runtime_error& error) {
        tamsic::util::log(tamsic::util::LogLevel::Error, error.what());
    }
}

void ResourceAbilitySystemClient::startRadarJam(AbilityMessageReader& reader, const StartedAbility& started)
{
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target))
        return dropped(reader, "Started message", "cut short");
    if (m_context.getPlayerById(target) == nullptr || m_context.getLocalPlayer() == nullptr ||
        started.target == AbilityTarget::Local)
        return;
    const auto city = m_context.getCityNode(target);
    if (city && !findVisual(m_radarJams, started.instance))
        m_radarJams.push_back(std::make_shared<RadarJamAbilityVisualizer>(m_context, m_pools, started.instance, city));
}

void ResourceAbilitySystemClient::startPuzzleLock(AbilityMessageReader& reader, const StartedAbility& started)
{
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    std::uint8_t axis = 0;
    std::int32_t required = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target) || !reader.readUInt8(axis) || !reader.readInt32(required))
        return dropped(reader, "Started message", "cut short");
    if ((axis != LOCK_AXIS_ROWS && axis != LOCK_AXIS_COLUMNS) || required < 0)
        return dropped(reader, "Started message", "bad lock axis or block count");
    const auto city = m_context.getCityNode(target);
    if (!city || m_context.getLocalPlayer() == nullptr || findVisual(m_puzzleLocks, started.instance))
        return;
    m_puzzleLocks.push_back(std::make_shared<PuzzleLockAbilityVisualizer>(m_context, m_pools, m_controller, m_view, m_model,
        started.instance, city, required, axis, started.target, started.user));
}

void ResourceAbilitySystemClient::onAbilityUpdate(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Update message"))
        return;
    if (const ChangeVisual change = visualRow(reader).update) {
        reader.rewind();
        (this->*change)(reader, reader.getInstanceId());
    }
    reader.rewind();
    m_targetingSystem->onAbilityUpdate(reader);
    m_model.onAbilityUpdated(*reader.getType(), reader.getInstanceId(), message);
}

void ResourceAbilitySystemClient::updateMissile(AbilityMessageReader& reader, std::int32_t)
{
    m_missiles->onAbilityUpdate(reader);
}

void ResourceAbilitySystemClient::updateStarGenerator(AbilityMessageReader& reader, std::int32_t)
{
    float elapsed = 0.0f;
    float duration = 0.0f;
    bool restarted = false;
    if (!reader.readFloat(elapsed) || !reader.readFloat(duration) || !reader.readBool(restarted) || duration <= 0.0f)
        return dropped(reader, "Update message", "bad star generator time");
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.setParameter("RelativeTime", elapsed / duration);
    if (restarted)
        playSound(m_context, ABILITY_USED_SOUND);
}

void ResourceAbilitySystemClient::updateMissileBoost(AbilityMessageReader& reader, std::int32_t)
{
    std::int32_t boosts = 0;
    if (!reader.readInt32(boosts) || boosts < 0)
        return dropped(reader, "Update message", "bad boost count");
    if (m_view != nullptr)
        m_view->setNumMissileBoostsLeft(boosts);
    playSound(m_context, ABILITY_USED_SOUND);
}

void ResourceAbilitySystemClient::updatePowerUp(AbilityMessageReader& reader, std::int32_t instance)
{
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target))
        return dropped(reader, "Update message", "cut short");
    const AbilityUser user = userOf(sender);
    if (user == AbilityUser::Local)
        playSound(m_context, ABILITY_USED_SOUND);
    if (const auto visual = findVisual(m_powerUps, instance))
        visual->restart(user);
}

void ResourceAbilitySystemClient::updateRadarJam(AbilityMessageReader& reader, std::int32_t)
{
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target))
        return dropped(reader, "Update message", "cut short");
    playDisruptThunder(target);
}

void ResourceAbilitySystemClient::updatePuzzleLock(AbilityMessageReader& reader, std::int32_t instance)
{
    const auto visual = findVisual(m_puzzleLocks, instance);
    if (!visual)
        return;
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    bool renewed = false;
    std::int32_t required = 0;
    std::int32_t done = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target) || !reader.readBool(renewed) ||
        !reader.readInt32(required) || !reader.readInt32(done))
        return dropped(reader, "Update message", "cut short");
    if (required < 0 || done < 0)
        return dropped(reader, "Update message", "negative block count");
    visual->onLockUpdate(required, done, userOf(sender));
    if (renewed)
        playDisruptThunder(target);
}

void ResourceAbilitySystemClient::updateBlackHole(AbilityMessageReader& reader, std::int32_t instance)
{
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    if (!reader.readUInt8(sender) || !reader.readUInt8(target))
        return dropped(reader, "Update message", "cut short");
    const auto visual = findVisual(m_blackHoles, instance);
    if (!visual)
        return;
    visual->restart(userOf(sender));
    playDisruptThunder(target);
}

void ResourceAbilitySystemClient::onAbilityEnded(const NetworkMessage& message)
{
    AbilityMessageReader reader(message);
    if (!isReadable(reader, "Ended message"))
        return;
    if (const ChangeVisual end = visualRow(reader).end) {
        reader.rewind();
        (this->*end)(reader, reader.getInstanceId());
    }
    reader.rewind();
    m_targetingSystem->onAbilityEnded(reader);
    m_model.onAbilityEnded(*reader.getType(), reader.getInstanceId(), message);
    reader.rewind();
    m_missiles->onAbilityEnded(reader);
}

void ResourceAbilitySystemClient::endStarGenerator(AbilityMessageReader& reader, std::int32_t)
{
    bool transformed = false;
    if (!reader.readBool(transformed))
        return dropped(reader, "Ended message", "cut short");
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    playSound(m_context, transformed ? "/global/sfx/rsa/StarGeneratorTransformed" : "/global/sfx/rsa/StarGeneratorOver");
}

void ResourceAbilitySystemClient::endMissileBoost(AbilityMessageReader&, std::int32_t)
{
    if (m_view != nullptr)
        m_view->setNumMissileBoostsLeft(0);
}

template <auto Visuals>
void ResourceAbilitySystemClient::endCityVisual(AbilityMessageReader&, std::int32_t instance)
{
    if (const auto visual = findVisual(this->*Visuals, instance))
        visual->end();
}

void ResourceAbilitySystemClient::endPuzzleLock(AbilityMessageReader& reader, std::int32_t instance)
{
    const auto visual = findVisual(m_puzzleLocks, instance);
    if (!visual)
        return;
    std::uint8_t target = 0;
    bool solved = false;
    if (!reader.readUInt8(target) || !reader.readBool(solved))
        return dropped(reader, "Ended message", "cut short");
    visual->end(solved ? PuzzleLockAbilityVisualizer::LockEnd::Solved : PuzzleLockAbilityVisualizer::LockEnd::TimeOver);
}

void ResourceAbilitySystemClient::playDisruptThunder(std::uint8_t targetId)
{
    const auto city = m_context.getCityNode(targetId);
    const Player* const player = m_context.getPlayerById(targetId);
    if (!city || player == nullptr)
        return;
    AbilityPool<tamsic::particles::Effect>::Lease thunder = m_pools.disruptThunders().take();
    if (!thunder)
        return;
    thunder->getRootEntity()->setParent(city);
    thunder->start();
    m_thunders.push_back(std::move(thunder));
    tamsic::media::SoundSystem* const sound = m_context.getSoundSystem();
    tamsic::media::SoundEvent event;
    if (sound != nullptr && sound->getEvent("/global/sfx/gui/DisruptThunder", event)) {
        event.setParameter("RelativeLocation", static_cast<float>(m_context.getIslandIndex(player->getGlobeSlot())));
        event.start();
    }
}

void ResourceAbilitySystemClient::onMissileSwallowed(std::int32_t globeSlot)
{
    const Player* const player = m_context.getPlayerByGlobeSlot(globeSlot);
    if (player == nullptr)
        return;
    const auto city = m_context.getCityNode(player->getId());
    if (!city)
        return;
    for (const auto& blackHole : m_blackHoles)
        if (blackHole->getCity() == city) {
            blackHole->onMissileSwallowed();
            return;
        }
}

void ResourceAbilitySystemClient::update(float dt)
{
    GameSystem::update(dt);
    if (m_context.isMouseControllerDisabled() && m_context.isGamePadRumbleEnabled())
        m_missiles->updateRumble(dt);
    if (isActive() && !m_menuBlocked) {
        m_menu->update(dt);
        m_targetingSystem->update(dt, m_menu->getSlideFactor());
    }
    if (!m_menuBlocked)
        m_missiles->update(dt);
    for (const auto& visual : m_puzzleLocks)
        visual->update(dt);
    for (const auto& visual : m_reflectors)
        visual->update(dt);
    for (const auto& visual : m_blackHoles)
        visual->update(dt);
    for (const auto& visual : m_radarJams)
        visual->update(dt);
    for (const auto& visual : m_powerUps)
        visual->update(dt);
    for (const auto& thunder : m_thunders)
        thunder->update(dt);
    dropDone(m_puzzleLocks);
    dropDone(m_blackHoles);
    dropDone(m_radarJams);
    dropDone(m_powerUps);
    dropDone(m_reflectors);
    std::erase_if(m_thunders, [](const AbilityPool<tamsic::particles::Effect>::Lease& thunder) {
        if (!thunder->isStopped())
            return false;
        thunder->getRootEntity()->setParent(nullptr);
        return true;
    });
}

void ResourceAbilitySystemClient::preTick()
{
    m_missiles->preUpdate();
    for (const auto& visual : m_puzzleLocks)
        visual->preUpdate();
    for (const auto& visual : m_reflectors)
        visual->preUpdate();
    for (const auto& visual : m_blackHoles)
        visual->preUpdate();
    for (const auto& visual : m_radarJams)
        visual->preUpdate();
    for (const auto& visual : m_powerUps)
        visual->preUpdate();
    for (const auto& thunder : m_thunders)
        thunder->preUpdate();
}

void ResourceAbilitySystemClient::render(float alpha, float elapsed)
{
    const tamsic::util::Matrix4 view = m_context.getViewMatrix();
    const tamsic::util::Matrix4 projection = m_context.getProjectionMatrix();
    for (const auto& visual : m_blackHoles)
        visual->render(elapsed, alpha, view, projection);
    m_missiles->render(elapsed, alpha);
    for (const auto& visual : m_puzzleLocks)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_reflectors)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_radarJams)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& visual : m_powerUps)
        visual->render(elapsed, alpha, view, projection);
    for (const auto& thunder : m_thunders)
        thunder->render(elapsed, alpha, view, projection);
}

void ResourceAbilitySystemClient::renderHud(float elapsed)
{
    for (const auto& visual : m_puzzleLocks)
        visual->renderHud(elapsed);
    m_targetingSystem->render(elapsed);
    m_menu->render(elapsed);
}

void ResourceAbilitySystemClient::setRunning()
{
    GameSystem::setRunning();
    m_targetingSystem->show();
    m_menu->activate();
}

void ResourceAbilitySystemClient::stop()
{
    GameSystem::stop();
    clear();
}

void ResourceAbilitySystemClient::clear()
{
    if (!m_starGeneratorSound.isEmpty())
        m_starGeneratorSound.stop();
    m_missiles->clear();
    m_puzzleLocks.clear();
    m_reflectors.clear();
    m_radarJams.clear();
    m_blackHoles.clear();
    m_powerUps.clear();
    for (const auto& thunder : m_thunders) {
        thunder->stop(tamsic::particles::EffectStop::Remove);
        thunder->getRootEntity()->setParent(nullptr);
    }
    m_thunders.clear();
    m_targetingSystem->stop();
    m_menu->stop();
    tamsic::media::InputSystem* const input = m_context.getInputSystem();
    if (input != nullptr && input->isPadConnected(GamePadPuzzleController::PAD))
        input->setPadVibration(GamePadPuzzleController::PAD, 0.0f, 0.0f);
    m_abilityUsed = false;
}

} // namespace qv
