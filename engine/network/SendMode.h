#pragma once

#include "platform/net/Reliability.h"

namespace tamsic::network {

// How a message travels: the transport's reliability kinds under the engine's name. The unreliable
// modes share one ordering channel, the reliable ones another.
using SendMode = platform::net::Reliability;

} // namespace tamsic::network
