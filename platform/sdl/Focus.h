#pragma once
// Whether the window is in front: the game stops while it is in the background or minimised.
// No SDL types, so the rules are testable without a display.

namespace platform {

class Focus {
 public:
  void lost() { lost_ = true; }
  void gained() { lost_ = false; }
  void minimised() { minimised_ = true; }
  void restored() { minimised_ = false; }
  // A click on the window is proof that it is in front again: a window manager that focuses on
  // click delivers the click before the focus, and that first click must not be swallowed.
  void clicked() {
    lost_ = false;
    minimised_ = false;
  }
  bool inBackground() const { return lost_ || minimised_; }
  bool focusLost() const { return lost_; }
  bool isMinimised() const { return minimised_; }

 private:
  bool lost_ = false;
  bool minimised_ = false;
};

}  // namespace platform
