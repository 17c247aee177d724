#pragma once

#include "engine/core/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace tamsic::graphics {
class Shader;
class Texture2D;
} // namespace tamsic::graphics

namespace tamsic::resources {
class ResourceManager;
}

namespace tamsic::scene {

struct MaterialRecord;

// How a mesh is drawn: the effect, the textures it samples and the classic colour terms. A plain
// value: copies share the effect and textures, which the resource folders own.
class Material {
public:
    // Copies the record's name, colours and shininess and looks up its effect and textures in the
    // manager's folders (which give their error effect and texture for files that fail). Texture
    // names the folder cannot resolve at all are left out.
    void load(const MaterialRecord& record, resources::ResourceManager& resources);

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    const util::Color& getAmbient() const { return m_ambient; }
    void setAmbient(const util::Color& color) { m_ambient = color; }
    const util::Color& getDiffuse() const { return m_diffuse; }
    void setDiffuse(const util::Color& color) { m_diffuse = color; }
    const util::Color& getSpecular() const { return m_specular; }
    void setSpecular(const util::Color& color) { m_specular = color; }
    float getShininess() const { return m_shininess; }
    void setShininess(float shininess) { m_shininess = shininess; }
    const std::weak_ptr<graphics::Shader>& getEffect() const { return m_effect; }
    void setEffect(const std::weak_ptr<graphics::Shader>& effect) { m_effect = effect; }
    const std::vector<std::weak_ptr<graphics::Texture2D>>& getTextures() const { return m_textures; }
    void setTextures(const std::vector<std::weak_ptr<graphics::Texture2D>>& textures) { m_textures = textures; }

private:
    std::string m_name;
    util::Color m_ambient;
    util::Color m_diffuse;
    util::Color m_specular;
    float m_shininess = 0.0f;
    std::weak_ptr<graphics::Shader> m_effect;
    std::vector<std::weak_ptr<graphics::Texture2D>> m_textures;
};

} // namespace tamsic::scene
