#pragma once
// What a browser page may ask of the running game, for its own checks and for browser tests:
// the scene, the game clock, the stage, where on the canvas a named object stands, and what a
// patient player would tap now (the autoplayer's choice, which the test then taps for real).
namespace app {

class GameApp;

// The game the page's questions are about; null once it has gone.
void setProbedGame(GameApp* game);

}  // namespace app
