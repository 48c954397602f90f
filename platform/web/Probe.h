#pragma once
// What the page may ask of the running game, for its own checks and for browser tests: the
// scene, the game clock, the stage, and where on the canvas a named object stands.
namespace engine {
class World;
}

namespace web {

// The world the page's questions are about; null once it has gone.
void setProbedWorld(engine::World* world);

}  // namespace web
