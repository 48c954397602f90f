#pragma once
// Scene and template files share one format: a tree of objects, each with name, tag,
// active, transform, and its components with their settings:
//   {"objects": [{"name": "BigEgg", "tag": "BigEgg", "position": [0, 0.34, 0],
//                 "components": [{"type": "SpriteRenderer", "settings": {"sprite": "Sprites/Eggs/Air"}},
//                                {"type": "BigEgg", "settings": {...}}],
//                 "children": [...]}]}
// An object may also be {"template": "Prefabs/Coin", ...overrides of name, tag, active, transform}.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

class World;
class GameObject;

class SceneLoader {
 public:
  // Builds every object of the document under `parent` (nullptr: scene roots), resolves
  // references, and returns the roots in file order. Nothing is woken. Throws LoadError
  // naming the file, the object and the field.
  static std::vector<GameObject*> build(World& world, const nlohmann::json& doc, const std::string& file,
                                        GameObject* parent);
  // A copy of a live tree; references into the tree point at the copies.
  static GameObject* copy(World& world, const GameObject& source, GameObject* parent);
  // Checks the shape of a document without building it.
  static void validate(const nlohmann::json& doc, const std::string& file);
};

}  // namespace engine
