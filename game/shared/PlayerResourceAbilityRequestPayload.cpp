/*
 * Streams the target and the kind number, then requires that the number maps to a resource kind.
 */
#include "game/shared/PlayerResourceAbilityRequestPayload.h"

#include "game/shared/RecordStream.h"
#include "game/shared/ResourceKind.h"


namespace qv {

bool PlayerResourceAbilityRequestPayload::serialize(RecordStream& stream)
{
    stream.field("target", target);
    stream.field("kind", kind);
    return stream.require(toResourceKind(kind).has_value(), "no resource kind has number ", kind);
}

} // namespace qv
