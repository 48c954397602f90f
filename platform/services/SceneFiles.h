#pragma once
// Whether a scene's files are all at hand. A program that ships them beside itself has none of
// this; a browser page downloads the later scenes' pictures and sounds while the menu plays.
#include <string>

namespace platform {

class SceneFiles {
 public:
  virtual ~SceneFiles() = default;
  // False while what the scene `name` uses is still on its way: its load waits for a later frame.
  virtual bool ready(const std::string& name) = 0;
};

}  // namespace platform
