#pragma once

#include <memory>

namespace platform::gl {

// Held by whoever owns the GL context; GL objects keep a weak copy and delete their names only
// while the context lives (a texture may outlive the window at the end of a run).
using GlContextLife = std::shared_ptr<const bool>;
using GlContextWatch = std::weak_ptr<const bool>;

} // namespace platform::gl
