/*
 * Holds the globe and at most one space backdrop under a common root node and passes update,
 * preTick and render calls on to them. Space definitions are read into a map keyed by file name;
 * setSpace builds a fresh Space from its entry, reading the file first when the entry is absent.
 * The globe exists from construction on, while the space may be null, so calls forwarded to it are
 * guarded. resetWorld drops the space but keeps the map.
 */
#include "game/client/world/GameView.h"

#include "engine/core/Log.h"
#include "engine/scene/Entity.h"
#include "engine/scene/ModelEntity.h"
#include "game/context/GameContext.h"
#include "game/client/world/Globe.h"
#include "game/client/world/Space.h"
#include "game/client/world/SpaceDefParser.h"
#include "game/client/world/WorldResources.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

GameView::GameView(GameContext& context)
    : m_context(&context), m_rootNode(std::make_shared<tamsic::scene::Entity>())
{
    m_rootNode->setPosition({0.0f, 0.0f, -215.0f});
    m_globe = std::make_shared<Globe>(context);
    m_globe->getRootNode()->setParent(m_rootNode);
    preTick();
}

GameView::~GameView()
{
    m_space.reset();
    m_globe.reset();
    m_spaces.clear();
    m_rootNode.reset();
}

void GameView::precacheContent()
{
    m_globe->precacheCities();
    loadEffectDefinition(*m_context, "data/effects/star_rain.pe", m_starRainEffect);
}

bool GameView::precacheSpace(const std::string& fileName)
{
    // Filled locally and stored only at the end, so a definition that fails to parse leaves
    // m_spaces as it was.
    SpacePrecache precache;
    if (!SpaceDefParser::parseSpaceDef(fileName, precache.m_spaceDef))
        return false;
    for (const auto& [name, model] : precache.m_spaceDef.m_models) {
        log(LogLevel::Trace, "GameView::precacheSpace() - model: ", model.m_modelFile);
        // The entity is dropped at once; Space later creates its own from the same file name.
        createWorldModel(*m_context, model.m_modelFile).reset();
    }
    for (const EffectAttachmentDef& attachment : precache.m_spaceDef.m_effects) {
        log(LogLevel::Trace, "GameView::precacheSpace() - model: ", attachment.m_effectFile);
        tamsic::particles::EffectDef definition;
        loadEffectDefinition(*m_context, "data/effects/" + attachment.m_effectFile, definition);
        precache.m_effects.emplace_back(attachment, definition);
    }
    m_spaces[fileName] = std::move(precache);
    return true;
}

bool GameView::setSpace(const std::string& fileName)
{
    if (m_spaces.count(fileName) == 0) {
        log(LogLevel::Warning, "GameView::setSpace()- space: \"", fileName, "\" is not precached");
        if (!precacheSpace(fileName)) {
            log(LogLevel::Warning, "GameView::setSpace() - Failed to precached space: ", fileName);
            return false;
        }
    }
    // Reached only with an entry in the map; a failed load has returned above and left the current
    // space in place.
    m_space = std::make_shared<Space>(*m_context, m_spaces.at(fileName));
    m_space->getNode()->setParent(m_rootNode);
    // The Space constructor already ran preTick, but without a parent; this second run takes the
    // root node into account.
    m_space->preTick();
    return true;
}

void GameView::update(float dt)
{
    m_globe->update(dt);
    if (m_space)
        m_space->update(dt);
}

void GameView::preTick()
{
    m_rootNode->update();
    m_globe->preTick();
    if (m_space)
        m_space->preTick();
}

void GameView::renderSpace(float elapsed, float alpha)
{
    if (m_space)
        m_space->render(elapsed, alpha);
}

void GameView::renderGlobe(float elapsed, float alpha)
{
    m_globe->render(elapsed, alpha);
}

void GameView::renderCityShields(float elapsed, float alpha)
{
    m_globe->renderCityShields(elapsed, alpha);
}

void GameView::renderCityHuds(float elapsed)
{
    m_globe->renderCityHuds(elapsed);
}

void GameView::resetWorld()
{
    m_globe->reset();
    m_space.reset();
}

} // namespace qv
