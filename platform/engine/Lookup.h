#pragma once
// A component looked up on an object that may not be there.
#include "platform/engine/GameObject.h"

namespace engine {

// The first component of type T on `object`; null when there is no object or no such component.
template <class T>
T* componentOf(const GameObject* object) {
  return object ? object->getComponent<T>() : nullptr;
}

}  // namespace engine
