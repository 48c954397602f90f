#pragma once
// What the game tells the page it runs in (web/game.js): a frame has been shown, so the page
// can drop its loading bar and keep the data folder on IndexedDB; the run is over. And what the
// page tells the game: whether the files a scene uses have come down yet.
#include <string>

#include "platform/services/SceneFiles.h"

namespace web {

// `seconds`: what the frame took, from its events to its present.
void frameShown(int shown, double seconds);
void runEnded(int exitCode);

// The page downloads the menu's files first and the rest behind them; asked for a scene whose
// files are not all in, it shows its loading bar over the black fade until they are.
class PageSceneFiles : public platform::SceneFiles {
 public:
  bool ready(const std::string& name) override;
};

}  // namespace web
