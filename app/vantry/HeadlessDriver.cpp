/*
 * Drives the game from text instead of a window: run() reads a line, handle() parses it, command()
 * looks up the handler by the "cmd" member, and the JSON that comes back is written as one line.
 * Handlers check their members first and throw CommandError for bad input, which handle() turns
 * into a reply with "ok" false, so a bad command does not end the run. Game time moves only
 * through frames(), which the stepping, loading and pressing handlers call; the others answer from
 * the world as it stands.
 */
#include "app/vantry/HeadlessDriver.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <set>
#include <unordered_map>

#include "app/vantry/GameApp.h"

namespace app {

using nlohmann::json;

namespace {
// Raised for a request that cannot be carried out as written. Its text goes to the sender
// unchanged, while other exceptions get "failed: " in front.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The test comes before the lookup because operator[] on a const json with an absent key is
// undefined. The result refers into `cmd`, so it must not outlive the request.
const json& member(const json& cmd, const char* key) {
  if (!cmd.contains(key)) throw CommandError(std::string("missing \"") + key + "\"");
  return cmd[key];
}

std::string stringMember(const json& cmd, const char* key) {
  const json& v = member(cmd, key);
  if (!v.is_string()) throw CommandError(std::string("\"") + key + "\" must be a string");
  return v.get<std::string>();
}

// Takes whole numbers as well as fractions, both turned into a double. Range checks are left to
// the caller.
double numberMember(const json& cmd, const char* key) {
  const json& v = member(cmd, key);
  if (!v.is_number()) throw CommandError(std::string("\"") + key + "\" must be a number");
  double d = v.get<double>();
  if (!std::isfinite(d)) throw CommandError(std::string("\"") + key + "\" must be finite");
  return d;
}

// Accepts only JSON integers in the int range: -5 passes, while 2147483648 and 3.0 are refused
// rather than wrapped or rounded.
int int32Member(const json& cmd, const char* key) {
  const json& v = member(cmd, key);
  // Unsigned first: 18446744073709551615 read as a signed number would be -1.
  bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
              : v.is_number_integer()
                  ? v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX
                  : false;
  if (!fits) throw CommandError(std::string("\"") + key + "\" must be a 32-bit whole number");
  return static_cast<int>(v.get<std::int64_t>());
}

// The reply to a command that changed the store: it is only done once the store has it.
json committed(engine::World& world) {
  if (!world.commitPrefs()) return {{"ok", false}, {"error", "not stored: " + world.prefs().lastError()}};
  return {{"ok", true}};
}

json vec(const engine::Vec3& v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

HeadlessDriver::HeadlessDriver(GameApp& app, double frameStep) : app_(app), step_(frameStep) {}

json HeadlessDriver::status() {
  auto& w = app_.world();
  return {{"ok", true}, {"time", w.time()}, {"scene", w.sceneName()}};
}

// Runs at most `n` frames of the fixed step and stops early once the world asks to quit, so the
// time in the reply may be less than was asked for.
json HeadlessDriver::frames(int n) {
  auto& w = app_.world();
  for (int i = 0; i < n && !w.quitRequested(); ++i) w.frame(step_);
  return status();
}

json HeadlessDriver::describeObject(engine::World& world, const engine::GameObject& o) {
  json j;
  j["ok"] = true;
  j["name"] = o.name;
  j["tag"] = o.tag;
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = vec(o.transform.position());
  j["localPosition"] = vec(o.transform.localPosition);
  j["scale"] = vec(o.transform.localScale);
  j["rotation"] = vec(o.transform.localEulerAngles);
  auto* sr = o.getComponent<engine::SpriteRenderer>();
  j["sprite"] = sr && !sr->spritePath().empty() ? json(sr->spritePath()) : json(nullptr);
  // Without a SpriteRenderer the reply still has every key, filled with a default colour, an empty
  // layer and order 0, so a reader need not test for them.
  engine::Color c = sr ? sr->color : engine::Color();
  j["color"] = json::array({c.r, c.g, c.b, c.a});
  j["layer"] = sr ? sr->sortingLayer : std::string();
  j["order"] = sr ? sr->sortingOrder : 0;
  json kids = json::array();
  for (auto* ch : o.children()) kids.push_back(ch->name);
  j["children"] = kids;
  json comps = json::object();
  for (auto& comp : o.components()) {
    json fields = json::object();
    engine::Fields f(engine::Fields::Mode::Dump, &fields, o.name);
    f.world = &world;
    // Each component writes its own fields into `fields` through the dump-mode visitor. "enabled"
    // is set afterwards, so it replaces a described field of the same name.
    comp->describe(f);
    fields["enabled"] = comp->enabled();
    std::string key = comp->typeName();
    // Components of one type would overwrite each other in the object, so later ones are numbered:
    // the second Foo becomes "Foo#2" and the third "Foo#3".
    for (int n = 2; comps.contains(key); ++n) key = comp->typeName() + "#" + std::to_string(n);
    comps[key] = fields;
  }
  j["components"] = comps;
  (void)world;
  return j;
}

json HeadlessDriver::command(const json& cmd, bool& quit) {
  static const std::unordered_map<std::string, Handler> kHandlers = {
      {"step", &HeadlessDriver::onStep},       {"advance", &HeadlessDriver::onAdvance},
      {"load", &HeadlessDriver::onLoad},       {"press", &HeadlessDriver::onPress},
      {"tap", &HeadlessDriver::onTap},         {"scene", &HeadlessDriver::onScene},
      {"object", &HeadlessDriver::onObject},   {"find", &HeadlessDriver::onFind},
      {"prefs", &HeadlessDriver::onPrefs},     {"setpref", &HeadlessDriver::onSetpref},
      {"delpref", &HeadlessDriver::onDelpref}, {"ads", &HeadlessDriver::onAds},
      {"log", &HeadlessDriver::onLog},         {"quit", &HeadlessDriver::onQuit},
  };
  auto& w = app_.world();
  // Done before any handler runs, so that each works with this driver's world as the current one.
  w.makeCurrent();
  std::string name = stringMember(cmd, "cmd");
  auto it = kHandlers.find(name);
  if (it == kHandlers.end()) throw CommandError("unknown command '" + name + "'");
  return (this->*it->second)(Request{cmd, w, quit});
}

json HeadlessDriver::onStep(const Request& r) {
  // Without "frames" a step is one frame. The number is read as a double and checked for range and
  // fraction before the cast, so 2.5 or -1 is refused and not cut to an int.
  double n = r.cmd.contains("frames") ? numberMember(r.cmd, "frames") : 1;
  if (n < 0 || n > 10'000'000 || n != std::floor(n))
    throw CommandError("\"frames\" must be a whole number from 0");
  return frames(static_cast<int>(n));
}

json HeadlessDriver::onAdvance(const Request& r) {
  double s = numberMember(r.cmd, "seconds");
  if (s < 0 || s > 1e6) throw CommandError("\"seconds\" must be from 0 to 1000000");
  // Rounds up to whole frames: at 1/60 a second, 0.51 seconds is 30.6 steps and runs 31. The small
  // subtraction keeps a quotient that lands a hair above a whole number from costing an extra
  // frame; 0 seconds gives 0 frames.
  return frames(static_cast<int>(std::ceil(s / step_ - 1e-9)));
}

json HeadlessDriver::onLoad(const Request& r) {
  std::string scene = stringMember(r.cmd, "scene");
  if (!r.world.sceneExists(scene)) throw CommandError("no scene named '" + scene + "'");
  // The name is checked before the load is asked for, and a frame is run before the reply, which
  // reports the scene as it is after that frame.
  r.world.loadScene(scene);
  return frames(1);
}

// Presses the point where the object stands, not the object itself. The "target" in the reply
// tells what took the press.
json HeadlessDriver::onPress(const Request& r) {
  std::string obj = stringMember(r.cmd, "object");
  engine::GameObject* o = r.world.find(obj);
  if (!o) throw CommandError("no active object named '" + obj + "'");
  engine::Vec3 pos = o->transform.position();
  return pressAt(r.world, {pos.x, pos.y});
}

json HeadlessDriver::onTap(const Request& r) {
  engine::Vec2 p{static_cast<float>(numberMember(r.cmd, "x")), static_cast<float>(numberMember(r.cmd, "y"))};
  return pressAt(r.world, p);
}

// Shared by "press" and "tap". The pointer goes down first, then one frame runs, and only then is
// the target read; it is null when no target is recorded.
json HeadlessDriver::pressAt(engine::World& w, engine::Vec2 p) {
  w.pointerDown(p);
  json r = frames(1);
  r["target"] = w.lastPressTarget().empty() ? json(nullptr) : json(w.lastPressTarget());
  return r;
}

json HeadlessDriver::onScene(const Request& r) {
  return {{"ok", true}, {"scene", r.world.sceneName()}, {"time", r.world.time()}};
}

json HeadlessDriver::onObject(const Request& r) {
  std::string obj = stringMember(r.cmd, "name");
  // Counts only when it is the JSON value true; a 1 or "true" is taken as false, without an error,
  // and the search stays with active objects.
  bool any = r.cmd.contains("any") && r.cmd["any"].is_boolean() && r.cmd["any"].get<bool>();
  engine::GameObject* o = any ? r.world.findAny(obj) : r.world.find(obj);
  if (!o) throw CommandError("no " + std::string(any ? "" : "active ") + "object named '" + obj + "'");
  return describeObject(r.world, *o);
}

json HeadlessDriver::onFind(const Request& r) {
  std::string tag = stringMember(r.cmd, "tag");
  json names = json::array();
  for (auto* o : r.world.findAllWithTag(tag)) names.push_back(o->name);
  return {{"ok", true}, {"names", names}};
}

json HeadlessDriver::onPrefs(const Request& r) {
  json all = json::object();
  for (auto& [k, v] : r.world.prefs().all()) {
    switch (v.kind) {
      case platform::PrefKind::Int:
        all[k] = {{"kind", "int"}, {"value", v.i}};
        break;
      case platform::PrefKind::Float:
        all[k] = {{"kind", "float"}, {"value", v.f}};
        break;
      case platform::PrefKind::String:
        all[k] = {{"kind", "string"}, {"value", v.s}};
        break;
    }
  }
  return {{"ok", true}, {"prefs", all}};
}

json HeadlessDriver::onSetpref(const Request& r) {
  std::string key = stringMember(r.cmd, "key");
  auto& prefs = r.world.prefs();
  // One value is stored per command. When several are given, "int" goes before "float" and "float"
  // before "string", and the rest are ignored.
  if (r.cmd.contains("int")) {
    prefs.setInt(key, int32Member(r.cmd, "int"));
  } else if (r.cmd.contains("float")) {
    double d = numberMember(r.cmd, "float");
    // A value past the float range would be stored as infinity and read back as null.
    if (!std::isfinite(static_cast<float>(d)))
      throw CommandError("\"float\" is outside the range of a float");
    prefs.setFloat(key, static_cast<float>(d));
  } else if (r.cmd.contains("string")) {
    prefs.setString(key, stringMember(r.cmd, "string"));
  } else {
    throw CommandError("setpref needs \"int\", \"float\" or \"string\"");
  }
  return committed(r.world);
}

json HeadlessDriver::onDelpref(const Request& r) {
  r.world.prefs().remove(stringMember(r.cmd, "key"));
  return committed(r.world);
}

json HeadlessDriver::onAds(const Request& r) {
  std::string ev = stringMember(r.cmd, "event");
  static const std::set<std::string> kEvents = {"loaded", "reward", "closed", "failload", "failshow"};
  if (!kEvents.count(ev)) throw CommandError("unknown ads event '" + ev + "'");
  auto* ads = r.world.services().ads;
  // A missing ads service and an event the service refuses give the same error. The event name has
  // been checked by then, so a misspelt one is reported as unknown instead.
  if (!ads || !ads->inject(ev)) throw CommandError("no rewarded video to send '" + ev + "' to");
  return {{"ok", true}};
}

json HeadlessDriver::onLog(const Request& r) {
  json lines = json::array();
  for (auto& l : r.world.log().takeNew()) lines.push_back(l);
  return {{"ok", true}, {"lines", lines}};
}

json HeadlessDriver::onQuit(const Request& r) {
  app_.quit();
  // Tells run() to stop after writing this reply, and that the app has already been told to quit.
  r.quit = true;
  return {{"ok", true}};
}

std::string HeadlessDriver::handle(const std::string& line, bool& quit) {
  json reply;
  // With exceptions turned off, malformed text gives a discarded value. Valid JSON that is not an
  // object, such as [1], gets the same error reply.
  json cmd = json::parse(line, nullptr, false);
  if (cmd.is_discarded() || !cmd.is_object()) {
    reply = {{"ok", false}, {"error", "not a JSON object"}};
  } else {
    try {
      reply = command(cmd, quit);
    } catch (const CommandError& e) {
      reply = {{"ok", false}, {"error", e.what()}};
    } catch (const std::exception& e) {
      reply = {{"ok", false}, {"error", std::string("failed: ") + e.what()}};
    }
  }
  // The indent of -1 keeps the reply on one line, as the protocol needs. Invalid UTF-8 is
  // replaced, since dump() would otherwise throw here, outside the try block.
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

int HeadlessDriver::run(std::istream& in, std::ostream& out) {
  std::string line;
  bool quit = false;
  while (!quit && std::getline(in, line)) {
    // Blank lines get no reply, so a client counting replies must not count them. The "\r" covers
    // lines ending in CR LF.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Flushed for each reply, because a client may wait for it before sending its next command.
    out << handle(line, quit) << '\n' << std::flush;
    if (app_.world().quitRequested()) break;
  }
  // Reached without the "quit" command when the input ended or the game itself asked to quit; the
  // app still has to be shut down then.
  if (!quit) app_.quit();
  return 0;
}

}  // namespace app
