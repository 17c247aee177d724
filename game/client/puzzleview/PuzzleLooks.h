#pragma once

#include "engine/scene/Playback.h"
#include "game/board/BlockElement.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::scene {
class AnimationState;
class ModelEntity;
} // namespace tamsic::scene

namespace qv {

class BoardLayout;
class GameContext;
class ResourceBursts;
struct PuzzleContentSet;

// The puzzle view's two looks, loaded once: the normal look (a frame for each city) and the
// dead-puzzler look, each with its selection models, resource particle pools and block textures; and
// a look placed on the board.
class PuzzleLooks {
public:
    // Both must outlive the looks.
    PuzzleLooks(GameContext& context, ResourceBursts& bursts);

    // A copy of the model sharing its data, or null.
    std::shared_ptr<tamsic::scene::ModelEntity> loadModel(const std::string& file) const;
    const std::shared_ptr<PuzzleContentSet>& getNormal() const { return m_normal; }
    const std::shared_ptr<PuzzleContentSet>& getDPC() const { return m_dpc; }

    // Places the city's frame with its idle clip, the highlights and the marker on the board. A city
    // without a frame keeps the frame shown, or takes the look's first when none was; false when the
    // look has no frame to show.
    bool place(PuzzleContentSet& set, std::int32_t city, const BoardLayout& layout) const;

    // Plays one clip of the model from its start, every other clip off; null when it has none of the name.
    static std::shared_ptr<tamsic::scene::AnimationState> playClip(
        const std::shared_ptr<tamsic::scene::ModelEntity>& model, const std::string& name,
        tamsic::scene::Playback playback);

private:
    std::shared_ptr<PuzzleContentSet> createNormalSet();
    std::shared_ptr<PuzzleContentSet> createDPCSet();
    void loadPuzzleFrame(PuzzleContentSet& set, std::int32_t city, const std::string& file) const;
    void loadSelection(PuzzleContentSet& set, const std::string& marker, const std::string& highlight) const;
    void loadBlockTextures(PuzzleContentSet& set, BlockKind kind, const std::string& texture,
                           const std::string& alternate) const;

    GameContext* m_context;
    ResourceBursts* m_bursts;
    std::shared_ptr<PuzzleContentSet> m_normal;
    std::shared_ptr<PuzzleContentSet> m_dpc;
};

} // namespace qv
