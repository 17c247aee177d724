/*
 * Takes the root of the squared length; a zero vector gives 0.
 */
#include "engine/core/Vector3.h"

#include <cmath>

namespace tamsic::util {

float Vector3::length() const { return std::sqrt(lengthSquared()); }

} // namespace tamsic::util
