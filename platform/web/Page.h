#pragma once
// What the game tells the page it runs in (web/game.js): a frame has been shown, so the page
// can drop its loading bar and keep the data folder on IndexedDB; the run is over.
namespace web {

void frameShown(int shown);
void runEnded(int exitCode);

}  // namespace web
