#pragma once

#include "engine/media/SoundEvent.h"

#include <string>

namespace qv {

class GameContext;

// The board's sounds: one-shot events (with a parameter where the event takes one), the row-move loop
// of a drag and the poison highlight's loop while a poison block shows in a combo.
class BoardSounds {
public:
    // The context must outlive the sounds.
    explicit BoardSounds(GameContext& context);

    void play(const std::string& path, const char* parameter = nullptr, float value = 0.0f) const;
    void startRowMove() { m_rowMove.start(); }
    void stopRowMove() { m_rowMove.stop(); }
    // The poison highlight may sound from the round's start.
    void allowPoisonHighlight() { m_poisonHighlightAllowed = true; }
    // Both loops stop; the poison highlight waits to be allowed again.
    void silence();
    void updatePoisonHighlight(bool highlighted);

private:
    GameContext* m_context;
    tamsic::media::SoundEvent m_rowMove;
    tamsic::media::SoundEvent m_poisonHighlight;
    bool m_poisonHighlightPlaying = false;
    bool m_poisonHighlightAllowed = false;
};

} // namespace qv
