/*
 * Logs and counts what the engine calls on a component, so tests can check which hooks ran and in
 * what order. Probe writes the object's name, a colon and the hook; Pressable counts presses;
 * Thrower raises an error from the hook named in throwIn.
 */
#pragma once
// Components that write every hook they receive to the log, for frame-order tests.
#include "platform/engine/World.h"

namespace enginetest {

class Probe : public engine::Component {
 public:
  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable"); }
  void start() override { note("start"); }
  void fixedUpdate() override {
    // Off unless a scene asks, so ticks do not crowd the lines that other tests count.
    if (logTicks) note("fixed");
  }
  void update() override {
    if (logTicks) note("update");
  }
  void onDisable() override { note("onDisable"); }
  void onDestroy() override { note("onDestroy"); }
  void onTriggerEnter(engine::Collider2D& other) override { note("enter " + other.gameObject().name); }
  void onTriggerExit(engine::Collider2D& other) override { note("exit " + other.gameObject().name); }
  void describe(engine::Fields& f) override {
    ENGINE_FIELD(f, logTicks);
    ENGINE_FIELD(f, value);
    ENGINE_FIELD(f, other);
  }
  // Tests match this exact form, such as Ball:enter Box, so a change here breaks their counts.
  void note(const std::string& what) { log(gameObject().name + ":" + what); }
  bool logTicks = false;
  int value = 0;
  engine::GameObject* other = nullptr;
};

// Takes presses.
class Pressable : public engine::Component {
 public:
  void onPress() override {
    ++presses;
    log(gameObject().name + ":press down=" + (world().primaryPointerDown() ? "1" : "0"));
  }
  int presses = 0;
};

// Throws from the hook it is told to, once it is there.
class Thrower : public engine::Component {
 public:
  void start() override { hit("start"); }
  void fixedUpdate() override { hit("fixedUpdate"); }
  void update() override { hit("update"); }
  void onDisable() override { log(gameObject().name + ":onDisable"); }
  void describe(engine::Fields& f) override { ENGINE_FIELD(f, throwIn); }
  void hit(const std::string& hook) {
    // Counted before the throw, so a call that fails is included.
    ++calls;
    if (hook == throwIn) throw std::runtime_error("broken " + hook);
  }
  std::string throwIn;
  int calls = 0;
};

}  // namespace enginetest
