#pragma once

#include "engine/core/FileAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamsic::scene {

struct ModelData;

// Reads a whole model-lib file (little-endian records) held in memory. Returns false, with an Error
// line (or the reason in `why`) and `data` untouched, for a version other than MODEL_LIB_VERSION, a file that ends early, a
// count whose smallest records cannot fit in the bytes left, a number that is not finite, key times
// that do not rise, an animation length of 0 or less, and records that point outside their lists (a
// parent that is not an earlier bone, a bone id or an influence outside the bone list, more tracks
// than bones, an index past the vertices). Negative texture-coordinate, influence, texture, link and
// key counts read as 0. Bytes after the animations are ignored. Given `why`, the reason goes there
// instead of into the log.
bool readModelLib(const std::uint8_t* bytes, std::size_t size, ModelData& data, std::string* why = nullptr);

// Reads the open file from its current position to its end, then as above.
bool readModelLib(util::FileHandle file, ModelData& data, std::string* why = nullptr);

} // namespace tamsic::scene
