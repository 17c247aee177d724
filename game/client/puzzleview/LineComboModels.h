#pragma once

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::scene {
class ModelEntity;
}

namespace qv {

// The models a line combo shows over its row or column: a fixed pool of "linecombo.bpm" copies,
// each playing its first clip once and going back to the pool when the clip ends. A combo with no
// spare model left shows none.
class LineComboModels {
public:
    static constexpr std::int32_t POOL_SIZE = 6;

    // Loads one model by file name, or null.
    using ModelLoader = std::function<std::shared_ptr<tamsic::scene::ModelEntity>(const std::string&)>;

    explicit LineComboModels(const ModelLoader& load);

    // Plays a spare model's clip on the frame at the place, scale and orientation (frame-local).
    void show(const std::shared_ptr<tamsic::scene::ModelEntity>& frame, const tamsic::util::Vector3& place,
              const tamsic::util::Vector3& scale, const tamsic::util::Quaternion& orientation);
    // Gives every playing model back.
    void clear();

    void preUpdate() const;
    // Moves the clips on by dt and gives back the models whose clip ended.
    void advance(float dt);
    void render(float dt, float alpha, const tamsic::util::Matrix4& view, const tamsic::util::Matrix4& projection) const;

    const std::vector<std::shared_ptr<tamsic::scene::ModelEntity>>& getActive() const { return m_active; }

private:
    std::deque<std::shared_ptr<tamsic::scene::ModelEntity>> m_spares;
    std::vector<std::shared_ptr<tamsic::scene::ModelEntity>> m_active;
};

} // namespace qv
