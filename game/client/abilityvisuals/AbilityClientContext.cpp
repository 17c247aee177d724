/*
 * Starts a sound event by its path, doing nothing when there is no sound system or the event
 * cannot be fetched.
 */
#include "game/client/abilityvisuals/AbilityClientContext.h"

#include "engine/media/SoundEvent.h"
#include "engine/media/SoundSystem.h"

namespace qv {

void playSound(const AbilityClientContext& context, const std::string& path)
{
    tamsic::media::SoundSystem* const sound = context.getSoundSystem();
    if (sound == nullptr)
        return;
    tamsic::media::SoundEvent event;
    if (sound->getEvent(path, event))
        event.start();
}

} // namespace qv
