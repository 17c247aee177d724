/*
 * Cleans before cutting, so characters the cleaning drops don't use up the limit.
 */
#include "game/shared/ChatLine.h"

#include "engine/core/SafeText.h"

namespace qv {

std::wstring cleanChatLine(std::wstring_view line)
{
    return tamsic::util::cutToCharacters(tamsic::util::cleanPeerText(line), MAX_CHAT_LINE_LENGTH);
}

} // namespace qv
