// The built-in components register by name here, in one file the world links in.
#include "platform/engine/Builtins.h"

#include "platform/engine/Registry.h"

namespace engine {

ENGINE_COMPONENT(SpriteRenderer)
ENGINE_COMPONENT(TextLabel)
ENGINE_COMPONENT(AudioSource)
ENGINE_COMPONENT(ParticleSystem)
ENGINE_COMPONENT(Animator)
ENGINE_COMPONENT(Rigidbody2D)
ENGINE_COMPONENT(CircleCollider2D)
ENGINE_COMPONENT(BoxCollider2D)
ENGINE_COMPONENT(Camera)

// Called by the world's constructor, so that a static link keeps this file and its registrations.
void linkBuiltins() {}

}  // namespace engine
