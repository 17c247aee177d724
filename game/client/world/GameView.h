#pragma once

#include "engine/particles/EffectDef.h"
#include "game/client/world/SpaceDef.h"

#include <map>
#include <memory>
#include <string>

namespace tamsic::scene {
class Entity;
}

namespace qv {

class GameContext;
class Globe;
class Space;

// The 3-D world of the whole run: the globe with its cities and the current space backdrop, chosen
// among precached space definitions by file name, drawn in passes at their places in the frame.
class GameView {
public:
    // Throws std::runtime_error when the globe cannot be built.
    explicit GameView(GameContext& context);
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    const std::shared_ptr<Globe>& getGlobe() const { return m_globe; }
    const std::shared_ptr<Space>& getSpace() const { return m_space; }
    const tamsic::particles::EffectDef& getStarRainEffect() const { return m_starRainEffect; }
    const std::shared_ptr<tamsic::scene::Entity>& getRootNode() const { return m_rootNode; }

    void precacheContent();
    bool precacheSpace(const std::string& fileName);
    bool setSpace(const std::string& fileName);
    bool isSpacePrecached(const std::string& fileName) const { return m_spaces.count(fileName) != 0; }

    void update(float dt);
    void preTick();
    void renderSpace(float elapsed, float alpha);
    void renderGlobe(float elapsed, float alpha);
    void renderCityShields(float elapsed, float alpha);
    void renderCityHuds(float elapsed);
    void resetWorld();

private:
    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_rootNode;
    std::shared_ptr<Globe> m_globe;
    std::shared_ptr<Space> m_space;
    std::map<std::string, SpacePrecache> m_spaces;
    tamsic::particles::EffectDef m_starRainEffect;
};

} // namespace qv
