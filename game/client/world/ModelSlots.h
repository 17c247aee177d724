#pragma once

#include "engine/particles/Effect.h"
#include "engine/scene/ModelEntity.h"
#include "game/cities/CityDef.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The slots of a city's and of the backdrop's animated models are built the same way; the two
// controllers differ only in the clips a slot keeps, which each reads itself.

constexpr std::size_t NO_MODEL_SLOT = static_cast<std::size_t>(-1);

// The index of the slot named so; NO_MODEL_SLOT when there is none.
template <typename Slot>
std::size_t modelSlotIndex(const std::vector<Slot>& slots, const std::string& name)
{
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i].m_name == name)
            return i;
    return NO_MODEL_SLOT;
}

// One slot per model the definition names and the owner holds, its animations stopped and its clips
// read by readClips(slot, modelDefinition); then each effect attachment bound to the states it names
// on its model's slot, and each parent given its children, by index, so a state passes down. A model,
// effect or child the owner lacks is left out, and a model named as its own child is not its child.
template <typename Slot, typename Owner, typename Definition, typename ReadClips>
std::vector<Slot> buildModelSlots(
    Owner& owner, const Definition& definition, int (*stateOfName)(const std::string&), ReadClips readClips)
{
    std::vector<Slot> slots;
    for (const auto& [key, modelDef] : definition.m_models) {
        std::shared_ptr<tamsic::scene::ModelEntity> model = owner.findModel(key);
        if (!model)
            continue;
        model->disableAllAnimations();
        Slot slot;
        slot.m_name = key;
        slot.m_model = std::move(model);
        readClips(slot, modelDef);
        slots.push_back(std::move(slot));
    }
    for (const EffectAttachmentDef& attachment : definition.m_effects) {
        const std::size_t index = modelSlotIndex(slots, attachment.m_skeleton);
        tamsic::particles::Effect* const effect = owner.findEffect(attachment.m_name).get();
        if (index == NO_MODEL_SLOT || effect == nullptr)
            continue;
        for (const std::string& stateName : attachment.m_animationClips)
            slots[index].m_stateEffects.emplace(stateOfName(stateName), effect);
    }
    for (const auto& [key, modelDef] : definition.m_models) {
        const std::size_t parent = modelSlotIndex(slots, key);
        for (const std::string& childName : modelDef.m_childModels) {
            const std::size_t child = modelSlotIndex(slots, childName);
            if (parent != NO_MODEL_SLOT && child != NO_MODEL_SLOT && child != parent)
                slots[parent].m_children.push_back(child);
        }
    }
    return slots;
}

} // namespace qv
