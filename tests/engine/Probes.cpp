/*
 * Registers the three test components for creation by type name.
 */
#include "Probes.h"

#include "platform/engine/Registry.h"

namespace enginetest {
ENGINE_COMPONENT(Probe)
ENGINE_COMPONENT(Pressable)
ENGINE_COMPONENT(Thrower)
}  // namespace enginetest
