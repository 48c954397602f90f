#include "game/creatures/Voices.h"

#include "platform/engine/Registry.h"

namespace game {

ENGINE_COMPONENT(Voices)

void Voices::awake() {
  // The cache holds the first voice player of the run; later copies in other scenes step aside.
  Voices* first = world().instance<Voices>();
  if (first && first != this) {
    world().destroy(&gameObject());
    return;
  }
  world().keepAcrossScenes(&gameObject());
}

float Voices::PlayVoice(const std::string& fileName) {
  if (fileName.empty()) return 0.0f;
  engine::ClipRef clip = world().resources().clip("Sounds/Animals/" + fileName);
  auto* source = getComponent<engine::AudioSource>();
  if (!clip || !source) return 0.0f;
  source->playOneShot(clip);
  return static_cast<float>(clip->length);
}

void Voices::StopVoice(const std::string& fileName) {
  if (fileName.empty()) return;
  auto* source = getComponent<engine::AudioSource>();
  if (!source || !world().resources().clip("Sounds/Animals/" + fileName)) return;
  source->stop();
}

}  // namespace game
