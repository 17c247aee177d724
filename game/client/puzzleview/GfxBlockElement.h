#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Vector3.h"
#include "game/board/BlockElement.h"
#include "game/client/puzzleview/BlockTextures.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::particles {
class Effect;
}

namespace tamsic::scene {
class AnimationState;
class Entity;
class ModelEntity;
class ModelMesh;
} // namespace tamsic::scene

namespace qv {

class BlockElement;
class GameContext;

// The 3-D visual of one block of the local board: a node carrying the block model, for the four
// resource kinds a star model shown while the block is a star, and the star-combo effect. The view
// keeps pools of them and hands one to every block the board adds, so a visual serves many blocks
// over a game and spawn forgets everything of the last one.
class GfxBlockElement {
public:
    // Star states.
    static constexpr std::int32_t STAR_NONE = 0;
    static constexpr std::int32_t STAR_APPEARING = 1;
    static constexpr std::int32_t STAR_IDLE = 2;
    static constexpr std::int32_t STAR_DISAPPEARING = 3;

    // A model or the effect that cannot be loaded leaves that piece out; the loaders log it.
    GfxBlockElement(GameContext& context, BlockKind kind);
    ~GfxBlockElement();

    GfxBlockElement(const GfxBlockElement&) = delete;
    GfxBlockElement& operator=(const GfxBlockElement&) = delete;

    void spawn(const std::shared_ptr<BlockElement>& element);
    // The block left the board: the removal sound, the effect winds down, and the visual forgets it.
    void onRemoved();
    void setTextures(const BlockTextures& textures);
    void setFresh(bool fresh);
    void setInCombo(bool inCombo) { m_inCombo = inCombo; }
    bool isInCombo() const { return m_inCombo; }
    void setStarComboEnabled(bool enabled) { m_starComboAllowed = enabled; }
    bool isSpawnDone() const;
    void setPosition(const tamsic::util::Vector3& position);
    void setScale(const tamsic::util::Vector3& scale);

    // What the view knows around the block at one update.
    struct Surroundings {
        bool boardActive = false;  // the board fills, slides, falls or waits for its refill
        bool groupSpawned = false; // every block of its group has played its spawn
        bool inDPC = false;        // the local player is in the dead-puzzler round
    };
    void update(float dt, const Surroundings& surroundings);
    void render(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection);
    void preUpdate();
    void stopStarEffect();

    BlockKind getKind() const { return m_kind; }
    std::shared_ptr<BlockElement> getElement() const { return m_element.lock(); }
    const std::shared_ptr<tamsic::scene::Entity>& getNode() const { return m_node; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getBlockModel() const { return m_blockModel; }
    const std::shared_ptr<tamsic::scene::ModelEntity>& getStarModel() const { return m_starModel; }
    tamsic::particles::Effect* getStarEffect() const { return m_starEffect.get(); }
    std::int32_t getStarState() const { return m_starState; }
    bool isStarShown() const { return m_starShown; }
    bool isHighlightApplied() const { return m_highlightApplied; }
    bool isFresh() const { return m_fresh; }
    bool isInDPC() const { return m_inDPC; }
    // The block model's animation being played, or null.
    const std::shared_ptr<tamsic::scene::AnimationState>& getBlockAnimation() const { return m_blockAnimation; }
    const std::shared_ptr<tamsic::scene::AnimationState>& getStarAnimation() const { return m_starAnimation; }

private:
    bool isPoison() const;
    void updateTexture();
    void applyTexture(const std::shared_ptr<tamsic::graphics::Texture2D>& texture);
    void updateStar(const BlockElement& element);
    void setMeshParameters(const std::shared_ptr<tamsic::scene::ModelMesh>& mesh) const;
    void playSound(const std::string& path) const;
    void createStarEffect();

    GameContext* m_context;
    std::shared_ptr<tamsic::scene::Entity> m_node;
    std::weak_ptr<BlockElement> m_element;
    BlockKind m_kind;
    std::shared_ptr<tamsic::scene::ModelEntity> m_blockModel;
    std::shared_ptr<tamsic::scene::ModelEntity> m_starModel;
    BlockTextures m_textures;
    std::unique_ptr<tamsic::particles::Effect> m_starEffect;
    bool m_starShown = false;
    std::shared_ptr<tamsic::scene::AnimationState> m_starAnimation;
    std::shared_ptr<tamsic::scene::AnimationState> m_blockAnimation;
    std::int32_t m_starState = STAR_NONE;
    bool m_highlightApplied = false;
    bool m_inDPC = false;
    bool m_inCombo = false;
    bool m_starComboAllowed = false;
    bool m_fresh = false;
};

} // namespace qv
