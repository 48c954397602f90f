#pragma once
// What the game tells the page it runs in (web/game.js): a frame has been shown, so the page
// can drop its loading bar and keep the data folder on IndexedDB; the run is over.
namespace web {

// `seconds`: what the frame took, from its events to its present.
void frameShown(int shown, double seconds);
void runEnded(int exitCode);

}  // namespace web
