#pragma once

#include "engine/gui/GUI.h"

#include <memory>

namespace qv {

// A mode's movies are optional: one that failed to load leaves its pointer empty and counts as hidden.
inline bool isVisible(const std::shared_ptr<tamsic::gui::GUI>& movie) { return movie && movie->isVisible(); }

inline void hide(const std::shared_ptr<tamsic::gui::GUI>& movie)
{
    if (movie)
        movie->hide(tamsic::gui::HiddenMovie::Stops);
}

} // namespace qv
