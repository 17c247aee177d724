#pragma once

#include "engine/core/Connection.h"
#include "game/context/CursorType.h"
#include "platform/gui/MovieLayout.h"

#include <map>
#include <memory>
#include <optional>

namespace tamsic::media {
class InputSystem;
}

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::graphics {
class RenderSystem;
class Sprite;
class Texture2D;
} // namespace tamsic::graphics

namespace qv {

// The game's own mouse pointer, drawn over everything at the end of each frame. It follows the
// input system's mouse, interpolated between the last two fixed steps, and shows the image of the
// shape the current interaction asked for.
class Cursor {
public:
    // The images are authored for a screen this many pixels high and scaled to the real one.
    static constexpr float REFERENCE_HEIGHT = 1024.0f;

    struct CursorImage {
        std::weak_ptr<tamsic::graphics::Texture2D> texture;
        float hotSpotX = 0.0f;
        float hotSpotY = 0.0f;
    };

    // A texture that does not load is drawn as the texture folder's error texture.
    Cursor(tamsic::graphics::RenderSystem& renderSystem, tamsic::resources::ResourceManager& resourceManager,
           tamsic::media::InputSystem& inputSystem);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Hidden, or a shape without an image, draws nothing.
    void setType(CursorType type) { m_type = type; }
    CursorType getType() const { return m_type; }

    // Once per fixed step: takes the mouse position.
    void update();
    // Before each fixed step: keeps the position the next frame interpolates from.
    void preUpdate();
    // alpha: how far the frame lies between the last two fixed steps (0..1).
    void render(float alpha);
    // The screen pixels the image covers at the last step's position; none while it draws nothing.
    std::optional<platform::gui::PixelRect> getDrawnRect() const;

private:
    // Where the image of the current shape is drawn for a pointer at x, y (fractions of the screen).
    struct Placement {
        std::shared_ptr<tamsic::graphics::Texture2D> texture;
        float x = 0.0f;
        float y = 0.0f;
        float scale = 1.0f;
    };
    std::optional<Placement> placeAt(float x, float y) const;
    void onDeviceLost();
    void onDeviceReset();

    tamsic::graphics::RenderSystem* m_renderSystem;
    tamsic::media::InputSystem* m_inputSystem;
    tamsic::util::ConnectionList m_connections;
    std::map<CursorType, CursorImage> m_images;
    CursorType m_type = CursorType::Hidden;
    // Absent while the device is lost.
    std::unique_ptr<tamsic::graphics::Sprite> m_sprite;
    float m_positionX = 0.0f;
    float m_positionY = 0.0f;
    float m_previousPositionX = 0.0f;
    float m_previousPositionY = 0.0f;
};

} // namespace qv
