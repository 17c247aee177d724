/*
 * Turns a material record into a usable material, copying its plain values and resolving its
 * effect and textures to weak references through the resource manager.
 */
#include "engine/scene/Material.h"

#include "engine/graphics/Shader.h"
#include "engine/graphics/Texture2D.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/ModelData.h"

namespace tamsic::scene {

void Material::load(const MaterialRecord& record, resources::ResourceManager& resources)
{
    m_name = record.name;
    m_ambient = record.ambient;
    m_diffuse = record.diffuse;
    m_specular = record.specular;
    m_shininess = record.shininess;
    m_effect = resources.getShaderFolder().get(record.effectFile);
    m_textures.clear();
    for (const std::string& file : record.textureFiles) {
        std::weak_ptr<graphics::Texture2D> texture = resources.getTexture2DFolder().get(file);
        // A skipped texture moves the later ones up: with the second of three unresolved, the
        // third lands at index 1.
        if (!texture.expired())
            m_textures.push_back(std::move(texture));
    }
}

} // namespace tamsic::scene
