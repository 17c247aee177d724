/*
 * Builds and draws the globe scene and keeps its cities in a fixed array indexed by globe slot,
 * where a null pointer is a free slot. City data is precached by city id first, since addCity
 * builds only from that map. Each city node is placed on a ring under m_cityNode, and placing the
 * local player turns that whole node instead of moving cities. The local slot stored then drives
 * the conversion between globe slots and island indices, which in turn places the HUDs. preTick
 * refreshes the nodes and models that render draws, and reset undoes the turn so that another game
 * can place its player.
 */
#include "game/client/world/Globe.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/graphics/Shader.h"
#include "engine/particles/Effect.h"
#include "engine/particles/EffectDefParser.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/AnimationState.h"
#include "engine/scene/ModelEntity.h"
#include "game/cities/CityDefParser.h"
#include "game/context/GameContext.h"
#include "game/shared/CityId.h"
#include "game/shared/Player.h"
#include "game/client/world/City.h"
#include "game/client/world/CityShield.h"
#include "game/client/world/WorldResources.h"

#include <numbers>
#include <stdexcept>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

constexpr float CITY_TILT = std::numbers::pi_v<float> / 6.0f;
// 60 degrees, one sixth of a full turn. It is written out rather than derived from SLOT_COUNT, so
// the two must change together.
constexpr float SLOT_TURN = std::numbers::pi_v<float> / 3.0f;
constexpr float CITY_HEIGHT = 50.0f;
// Scales dt for the moving clouds' clip: one second of game time advances it by 0.005 seconds, so
// ten clip seconds take 2000.
constexpr float MOVING_CLOUDS_SPEED = 0.005f;
const tamsic::util::Vector3 AXIS_X{1.0f, 0.0f, 0.0f};
const tamsic::util::Vector3 AXIS_Z{0.0f, 0.0f, 1.0f};

void startFirstClip(const std::shared_ptr<tamsic::scene::ModelEntity>& model)
{
    if (!model)
        return;
    if (const auto clip = model->getAnimationStateAt(0)) {
        clip->setTime(0.0f);
        clip->setLoop(true);
        clip->setEnabled(true);
    }
}

void advanceFirstClip(const std::shared_ptr<tamsic::scene::ModelEntity>& model, float dt)
{
    if (!model)
        return;
    if (const auto clip = model->getAnimationStateAt(0))
        clip->addTime(dt);
}

// Maps any slot sum or difference into 0 to 5. The remainder of a negative number is negative in
// C++, hence the added SLOT_COUNT: -2 % 6 is -2, plus 6 is 4, and 4 % 6 stays 4.
int wrapSlot(int value)
{
    return ((value % Globe::SLOT_COUNT) + Globe::SLOT_COUNT) % Globe::SLOT_COUNT;
}

} // namespace

Globe::Globe(GameContext& context)
    : m_context(&context),
      m_rootNode(std::make_shared<tamsic::scene::Entity>()),
      m_cityNode(std::make_shared<tamsic::scene::Entity>())
{
    // The one model the globe cannot do without; render uses it unchecked. The other models may be
    // null and are tested wherever they are used.
    m_globeModel = createWorldModel(context, "globe.bpm");
    if (!m_globeModel)
        throw std::runtime_error("Could not load globe model!");
    m_globeModel->setParent(m_rootNode);
    // The callback captures this, so the model must not be rendered once this globe is gone.
    m_globeModel->setMeshCallback([this](const auto&, const auto& mesh) { onRenderMesh(mesh); });
    m_haloModel = createWorldModel(context, "halo.bpm");
    m_haloCloudsModel = createWorldModel(context, "halo_clouds.bpm");
    m_movingCloudsModel = createWorldModel(context, "moving_clouds.bpm");
    m_fogModel = createWorldModel(context, "fog.bpm");
    for (const auto& model : {m_haloModel, m_haloCloudsModel, m_movingCloudsModel, m_fogModel})
        if (model)
            model->setParent(m_rootNode);
    startFirstClip(m_movingCloudsModel);
    startFirstClip(m_fogModel);
    // setIslandsModel looks only among the precached models, so the precaching has to come first.
    precacheModel("globe_islands.bpm");
    setIslandsModel("globe_islands.bpm");
    m_cityNode->setParent(m_rootNode);
    CityShield::loadResources(context);
    // Gives every slot an empty entry up front, so a valid slot number can index the vector
    // directly.
    m_cities.resize(SLOT_COUNT);
    preTick();
}

Globe::~Globe()
{
    m_cityPrecache.clear();
    m_models.clear();
    m_cities.clear();
}

void Globe::update(float dt)
{
    m_time += dt;
    for (const auto& city : m_cities)
        if (city)
            city->update(dt);
    advanceFirstClip(m_movingCloudsModel, dt * MOVING_CLOUDS_SPEED);
    advanceFirstClip(m_islandsModel, dt);
    // While the fog is off its clip stands still, and it goes on from the same point when the fog
    // returns.
    if (m_fogEnabled)
        advanceFirstClip(m_fogModel, dt);
}

void Globe::preTick()
{
    // Parents come before children: the root, then the city node and the models under it, then the
    // cities under the city node.
    m_rootNode->update();
    m_cityNode->update();
    for (const auto& model : {m_globeModel, m_haloModel, m_haloCloudsModel, m_movingCloudsModel, m_islandsModel})
        if (model)
            model->update();
    if (m_fogEnabled && m_fogModel)
        m_fogModel->update();
    for (const auto& city : m_cities)
        if (city)
            city->preTick();
}

void Globe::render(float elapsed, float alpha)
{
    const tamsic::util::Matrix4& view = m_context->m_viewMatrix;
    const tamsic::util::Matrix4& projection = m_context->m_projectionMatrix;
    tamsic::util::Matrix4 cameraSpace;
    // Looking from the origin along -z with y up amounts to an identity view. The fog is drawn
    // with it instead of the world's view matrix, so it does not shift when the camera moves.
    tamsic::util::makeLookAtMatrix(cameraSpace, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f},
                                   tamsic::util::Handedness::Right);
    // The inverse of the view matrix is the camera's own transform. Giving a model that rotation
    // turns it to face the camera, however the view has moved since the last frame.
    const tamsic::util::Quaternion cameraOrientation =
        tamsic::util::quaternionFromMatrix(tamsic::util::invertMatrix(view));
    const auto drawFacingCamera = [&](const std::shared_ptr<tamsic::scene::ModelEntity>& model) {
        if (!model)
            return;
        model->setOrientation(cameraOrientation);
        model->render(elapsed, alpha, view, projection);
    };
    m_globeModel->render(elapsed, alpha, view, projection);
    if (m_fogEnabled && m_fogModel)
        m_fogModel->render(elapsed, alpha, cameraSpace, projection);
    drawFacingCamera(m_haloModel);
    for (const auto& city : m_cities)
        if (city)
            city->render(elapsed, alpha);
    if (m_islandsModel)
        m_islandsModel->render(elapsed, alpha, view, projection);
    drawFacingCamera(m_haloCloudsModel);
    drawFacingCamera(m_movingCloudsModel);
}

void Globe::renderCityShields(float elapsed, float alpha)
{
    for (const auto& city : m_cities)
        if (city)
            city->renderShield(elapsed, alpha);
}

void Globe::renderCityHuds(float elapsed)
{
    for (const auto& city : m_cities)
        if (city)
            city->renderHud(elapsed);
}

// Callers index m_cities with the slot straight after this test, without a further bounds check;
// caller is only the method name for the log line.
bool Globe::isValidSlot(int globeSlot, const char* caller)
{
    if (globeSlot >= 0 && globeSlot < SLOT_COUNT)
        return true;
    log(LogLevel::Error, "Globe::", caller, "() - Invalid globe slot: ", globeSlot);
    return false;
}

// Fills, replaces or frees the player's slot. A city id of -1 frees it, while missing precache
// data or a failing City constructor is only logged and leaves the slot's previous occupant
// standing.
void Globe::addCity(Player& player)
{
    const int slot = player.getGlobeSlot();
    if (!isValidSlot(slot, "addCity"))
        return;
    const int cityId = player.getCity();
    const std::size_t index = static_cast<std::size_t>(slot);
    if (cityId == -1) {
        m_cities[index].reset();
        return;
    }
    // Slots run round the ring in negative steps of 60 degrees: slot 2 gives -(2 / 6) * 360 = -120
    // degrees. placeLocalPlayer relies on this sign to cancel the angle.
    const float angle = -(static_cast<float>(slot) / static_cast<float>(SLOT_COUNT)) * 2.0f * std::numbers::pi_v<float>;
    const auto precache = m_cityPrecache.find(cityId);
    if (precache == m_cityPrecache.end()) {
        log(LogLevel::Error, "Could not find prechached data for city: ", cityId);
    } else {
        std::shared_ptr<City> city;
        try {
            city = std::make_shared<City>(*m_context, player, slot, getIslandIndex(slot), precache->second);
        } catch (const std::exception& exception) {
            log(LogLevel::Error, "Could not initialize city: ", exception.what());
        }
        if (city) {
            const std::shared_ptr<tamsic::scene::Entity>& node = city->getNode();
            node->setParent(m_cityNode);
            // The order matters, as each step works in the axes left by the one before. The
            // translation follows the turned and tilted y axis, so a city ends up 50 * cos 30 =
            // 43.3 units from the city node's z axis and 25 along it.
            node->rotate(AXIS_Z, angle, tamsic::scene::TransformSpace::Local);
            node->rotate(AXIS_X, CITY_TILT, tamsic::scene::TransformSpace::Local);
            node->translate({0.0f, CITY_HEIGHT, 0.0f}, tamsic::scene::TransformSpace::Local);
            city->preTick();
            // Compares addresses, so m_localPlayer must be set before the local player's city is
            // added.
            city->setSide(&player == m_localPlayer ? PlayerSide::Local : PlayerSide::Other);
            if (m_cityHudsVisible)
                city->showHud();
            else
                city->hideHud();
            m_cities[index] = city;
            // Cities added before the local player is placed appear without this effect, and so
            // does his own when it comes through onPlayerJoined.
            if (m_localPlayerPlaced)
                city->playSpawnEffect(City::SpawnKind::Spawn);
        }
    }
    // The new city's panel needs its position, which is known only once the local slot is.
    if (m_localPlayerPlaced)
        placeCityHuds();
}

void Globe::onPlayerJoined(Player& player, PlayerSide side)
{
    // Set ahead of addCity, which reads it to decide the city's side.
    if (side == PlayerSide::Local)
        m_localPlayer = &player;
    addCity(player);
    if (side == PlayerSide::Local)
        placeLocalPlayer(player);
    else if (m_localPlayerPlaced)
        placeCityHuds();
}

void Globe::placeLocalPlayer(const Player& player)
{
    if (!isValidSlot(player.getGlobeSlot(), "placeLocalPlayer"))
        return;
    m_localPlayerPlaced = true;
    // Cancels the angle addCity gave this slot: a city in slot 2 stands at -120 degrees, and 2 *
    // 60 = 120 brings it to 0. The other cities keep their distances on the ring.
    m_cityNode->rotate(AXIS_Z, static_cast<float>(player.getGlobeSlot()) * SLOT_TURN,
                       tamsic::scene::TransformSpace::Parent);
    // Must be stored before placeCityHuds, which works out island indices from it.
    m_localGlobeSlot = player.getGlobeSlot();
    placeCityHuds();
}

void Globe::placeCityHuds()
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (const auto& city = m_cities[static_cast<std::size_t>(slot)])
            city->setHudPosition(getIslandIndex(slot));
}

// Frees the slot the player reports now, so his slot must still be the one his city was added
// under. The ring keeps its turn even when the local player leaves.
void Globe::removeCity(Player& player)
{
    if (&player == m_localPlayer)
        m_localPlayer = nullptr;
    if (isValidSlot(player.getGlobeSlot(), "removeCity"))
        m_cities[static_cast<std::size_t>(player.getGlobeSlot())].reset();
}

void Globe::clearCities()
{
    for (auto& city : m_cities)
        city.reset();
}

// The pointer stays owned by the globe and is good only while the city keeps its slot. A negative
// index turns into a huge unsigned value and yields null like any other index out of range.
City* Globe::getCity(unsigned index) const
{
    return index < m_cities.size() ? m_cities[index].get() : nullptr;
}

City* Globe::getCityOfPlayer(std::uint8_t playerId) const
{
    for (const auto& city : m_cities)
        if (city && city->getPlayer() != nullptr && city->getPlayer()->getId() == playerId)
            return city.get();
    return nullptr;
}

// Counts slots from the local player's, whose island index is 0. With local slot 2, slot 4 gives 2
// and slot 1 gives wrapSlot(-1) = 5.
int Globe::getIslandIndex(int globeSlot) const
{
    return wrapSlot(globeSlot - m_localGlobeSlot);
}

// Inverse of getIslandIndex: with local slot 2, island 5 gives wrapSlot(7) = 1.
int Globe::getGlobeSlot(int islandIndex) const
{
    return wrapSlot(islandIndex + m_localGlobeSlot);
}

void Globe::showCityHuds()
{
    // Kept besides the calls below because addCity applies it to cities that arrive later.
    m_cityHudsVisible = true;
    for (const auto& city : m_cities)
        if (city)
            city->showHud();
}

void Globe::hideCityHuds()
{
    m_cityHudsVisible = false;
    for (const auto& city : m_cities)
        if (city)
            city->hideHud();
}

void Globe::reset()
{
    clearCities();
    // Without this the next placeLocalPlayer would add its turn to the old one and bring the wrong
    // city to the front.
    m_cityNode->setOrientation({});
    m_time = 0.0f;
    m_localGlobeSlot = 0;
    m_localPlayerPlaced = false;
    m_cityHudsVisible = true;
    m_fogEnabled = false;
}

tamsic::util::Vector3 Globe::getPosition() const
{
    return m_rootNode->getWorldPosition();
}

void Globe::precacheModel(const std::string& name)
{
    std::shared_ptr<tamsic::scene::ModelEntity> model = createWorldModel(*m_context, name);
    if (!model) {
        log(LogLevel::Error, "Globe::precacheModel() - Could not load model ", name);
        return;
    }
    m_models[name] = std::move(model);
}

// Only looks the model up and returns it, or null when it was not precached; the islands on
// display change in setIslandsModel.
std::shared_ptr<tamsic::scene::ModelEntity> Globe::setIslands(const std::string& name)
{
    const auto found = m_models.find(name);
    if (found != m_models.end())
        return found->second;
    log(LogLevel::Error, "Globe::setIslands() - Missing precached model ", name);
    return nullptr;
}

void Globe::setIslandsModel(const std::string& name)
{
    // An unknown name leaves no islands on display, rather than the previous ones.
    m_islandsModel = setIslands(name);
    if (!m_islandsModel)
        return;
    m_islandsModel->setParent(m_rootNode);
    startFirstClip(m_islandsModel);
    // Updated here as well, so that it can be rendered before the next preTick.
    m_islandsModel->update();
}

void Globe::precacheCity(int cityId)
{
    const std::string fileName = cityDefFileName(cityId);
    // Collected locally and moved into the map last, so a throw on the definition file leaves no
    // partial entry and keeps an earlier one.
    CityPrecache entry;
    if (!CityDefParser::parseCityDef(fileName, entry.m_cityDef))
        throw std::runtime_error("Could not parse city definition file: " + fileName);
    for (const auto& [key, model] : entry.m_cityDef.m_models)
        if (!fetchModel(*m_context, model.m_modelFile))
            log(LogLevel::Error, "Could not create model from model file: ", model.m_modelFile);
    for (const EffectAttachmentDef& attachment : entry.m_cityDef.m_effects) {
        tamsic::particles::EffectDef definition;
        if (!tamsic::particles::EffectDefParser::parseEffectDef("data/effects/" + attachment.m_effectFile, definition)) {
            log(LogLevel::Error, "Could not parse effect definition file: ", attachment.m_effectFile);
            continue;
        }
        // Stored before the trial below, so a definition that parses is kept even if creating the
        // effect throws.
        entry.m_effects.emplace_back(attachment, definition);
        try {
            // A trial run: the effect is discarded, and only a failure to create it is of
            // interest.
            createWorldEffect(*m_context, definition).reset();
        } catch (const std::exception&) {
            log(LogLevel::Error, "Could not create city effect from effect definition: ", attachment.m_effectFile);
        }
    }
    const std::string& emblem = entry.m_cityDef.m_tombstoneEmblemModel;
    if (!emblem.empty() && !fetchModel(*m_context, emblem))
        log(LogLevel::Error, "Could not create tombstone emblem  model from model file: ", emblem);
    loadEffectDefinition(*m_context, "data/effects/tombstone_transition.pe", entry.m_tombstoneTransitionEffect);
    loadEffectDefinition(*m_context, "data/effects/death_explosion.pe", entry.m_deathExplosionEffect);
    loadEffectDefinition(*m_context, "data/effects/kill_effect.pe", entry.m_killEffect);
    loadEffectDefinition(*m_context, "data/effects/contender_effect.pe", entry.m_contenderEffect);
    loadEffectDefinition(*m_context, "data/effects/foe_effect.pe", entry.m_foeEffect);
    loadEffectDefinition(*m_context, "data/effects/spawn_effect.pe", entry.m_spawnEffect);
    loadEffectDefinition(*m_context, "data/effects/res_effect.pe", entry.m_resEffect);
    m_cityPrecache[cityId] = std::move(entry);
}

void Globe::precacheCities()
{
    // One try covers the whole list, so the first city whose definition does not parse ends the
    // precaching; cities after it get no entry, and addCity logs an error for them.
    try {
        precacheCity(0);
        precacheCity(1);
        if (!fetchModel(*m_context, "tombstone.bpm"))
            log(LogLevel::Error, "Could not create model model file: ", "tombstone.bpm");
        if (!fetchModel(*m_context, "dpc_dead_city_halo.bpm"))
            log(LogLevel::Error, "Could not create model from file: ", "dpc_dead_city_halo.bpm");
        tamsic::resources::ResourceFolder<tamsic::particles::ParticleSystem>* const particles =
            m_context->m_resourceManager->getParticleSystemFolder();
        // The folder hands out a weak reference; an expired one means there is no particle system
        // behind the name.
        if (particles == nullptr || particles->get("dpc_dead_city_halo.ps").expired())
            log(LogLevel::Error, "Could not create partciel system from file: ", "dpc_dead_city_halo.ps");
        for (const CityId city : {CityId::TutorialBot, CityId::EasyBot, CityId::MediumBot, CityId::HardBot})
            precacheCity(toWire(city));
    } catch (const std::exception& exception) {
        log(LogLevel::Error, "Could not precache city: ", exception.what());
    }
}

void Globe::onRenderMesh(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const
{
    const std::shared_ptr<tamsic::graphics::Shader> shader = meshShader(mesh);
    if (!shader)
        return;
    // m_time grows in update and returns to zero in reset, so the shader's clock restarts with
    // each new game.
    shader->setFloat("time", m_time);
    shader->setFloat("speedX", 0.02f);
    shader->setFloat("speedY", -0.01f);
}

} // namespace qv
