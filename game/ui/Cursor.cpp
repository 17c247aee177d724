/*
 * Draws the mouse pointer as a sprite placed on whole screen pixels. The constructor ties shapes
 * to textures and hot spots. Each fixed step calls preUpdate and then update, which leaves two
 * successive positions for render to blend. render and getDrawnRect both go through placeAt, which
 * turns a position into a texture, a pixel corner and a scale. The device signals drop the sprite
 * and make it anew.
 */
#include "game/ui/Cursor.h"

#include "engine/media/InputSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"

#include <cmath>

namespace qv {

namespace {

// The hot spot is the pixel of the unscaled image that lies on the mouse position; placeAt scales
// it along with the image.
struct ImageFile {
    CursorType type;
    const char* fileName;
    float hotSpotX;
    float hotSpotY;
};

constexpr ImageFile IMAGE_FILES[] = {
    {CursorType::Normal, "cursor_normal.dds", 4.0f, 4.0f},
    {CursorType::RowGrab, "cursor_row_grab.dds", 32.0f, 32.0f},
    {CursorType::RowRelease, "cursor_row_release.dds", 32.0f, 32.0f},
    {CursorType::Aim, "cursor_aim.dds", 32.0f, 32.0f},
};

constexpr std::uint32_t WHITE = 0xFFFFFFFF;

} // namespace

Cursor::Cursor(tamsic::graphics::RenderSystem& renderSystem, tamsic::resources::ResourceManager& resourceManager,
               tamsic::media::InputSystem& inputSystem)
    : m_renderSystem(&renderSystem), m_inputSystem(&inputSystem)
{
    m_connections.push_back(renderSystem.deviceLost.connect(this, &Cursor::onDeviceLost));
    m_connections.push_back(renderSystem.deviceReset.connect(this, &Cursor::onDeviceReset));
    for (const ImageFile& file : IMAGE_FILES)
        m_images[file.type] =
            CursorImage{resourceManager.getTexture2DFolder().get(file.fileName), file.hotSpotX, file.hotSpotY};
    m_sprite = renderSystem.createSprite();
}

Cursor::~Cursor() = default;

void Cursor::update()
{
    const tamsic::media::MouseState& mouse = m_inputSystem->getMouseState();
    m_positionX = mouse.x;
    m_positionY = mouse.y;
}

void Cursor::preUpdate()
{
    // Must run before update overwrites the position; run after it, both positions would be equal
    // and render would have nothing to blend.
    m_previousPositionX = m_positionX;
    m_previousPositionY = m_positionY;
}

void Cursor::render(float alpha)
{
    if (!m_sprite)
        return;
    // Alpha 0 gives the older position and 1 the newer: between 0.50 and 0.54, alpha 0.25 gives
    // 0.51.
    const float x = m_previousPositionX + alpha * (m_positionX - m_previousPositionX);
    const float y = m_previousPositionY + alpha * (m_positionY - m_previousPositionY);
    if (const std::optional<Placement> placed = placeAt(x, y))
        m_sprite->draw(*placed->texture, tamsic::graphics::SpritePlacement{placed->x, placed->y, placed->scale, WHITE});
}

std::optional<platform::gui::PixelRect> Cursor::getDrawnRect() const
{
    // Takes the newest position, not the blended one, so while the mouse moves the result can
    // differ from what render drew.
    const std::optional<Placement> placed = placeAt(m_positionX, m_positionY);
    if (!placed)
        return std::nullopt;
    return platform::gui::PixelRect{placed->x, placed->y, static_cast<float>(placed->texture->getWidth()) * placed->scale,
                                    static_cast<float>(placed->texture->getHeight()) * placed->scale};
}

std::optional<Cursor::Placement> Cursor::placeAt(float x, float y) const
{
    const auto image = m_images.find(m_type);
    if (image == m_images.end())
        return std::nullopt;
    // The map holds only weak references. The locked pointer travels in the Placement, so the
    // texture stays alive while the caller uses it.
    std::shared_ptr<tamsic::graphics::Texture2D> texture = image->second.texture.lock();
    if (!texture)
        return std::nullopt;
    const tamsic::graphics::RenderMode& mode = m_renderSystem->getRenderMode();
    const float width = static_cast<float>(mode.width);
    const float height = static_cast<float>(mode.height);
    // Height alone sets the scale, so the image keeps its proportions on a wide screen: 768 pixels
    // high gives 0.75.
    const float scale = height / REFERENCE_HEIGHT;
    // Whole pixels before and after the hot spot, so the image never lands between pixels.
    const float pixelX = std::trunc(std::trunc(width * x) - image->second.hotSpotX * scale);
    // With height 768, y = 0.5 and a hot spot of 32: 384 - 32 * 0.75 = 360.
    const float pixelY = std::trunc(std::trunc(height * y) - image->second.hotSpotY * scale);
    return Placement{std::move(texture), pixelX, pixelY, scale};
}

void Cursor::onDeviceLost() { m_sprite.reset(); }

// Also runs after the device was made anew, so the sprite always belongs to the current device.
void Cursor::onDeviceReset() { m_sprite = m_renderSystem->createSprite(); }

} // namespace qv
