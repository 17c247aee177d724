#pragma once

#include "engine/scene/ModelLibWriter.h"

namespace testsupport {

using tamsic::scene::ModelLibWriter;
using tamsic::scene::writeModelLib;

} // namespace testsupport
