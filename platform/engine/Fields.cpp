/*
 * Moves fields between C++ members and one JSON object, in the direction the mode sets. In Dump
 * mode values are written through out(); otherwise in() looks the key up, the JSON type is
 * checked, and an absent key leaves the member as it was. References take two steps: loading a
 * name only queues a closure in `pending`, and these must be run with a RefResolver once the tree
 * exists. Component references are built on object references. A value of the wrong type throws
 * LoadError.
 */
#include "platform/engine/Fields.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/World.h"

namespace engine {

using nlohmann::json;

Fields::Fields(Mode mode, json* data, std::string context)
    : mode_(mode), data_(data), context_(std::move(context)) {
  // out() indexes by key, which JSON arrays and plain values do not allow. An object passed in is
  // kept, so its existing keys survive unless a field overwrites them.
  if (mode_ == Mode::Dump && data_ && !data_->is_object()) *data_ = json::object();
}

void Fields::fail(const char* field, const std::string& what) const {
  throw LoadError(context_ + ": field '" + field + "': " + what);
}

// Null or non-object data counts as having no keys. A key is marked used as soon as it is found,
// even if its value is then refused.
const json* Fields::in(const char* name) {
  if (!data_ || !data_->is_object()) return nullptr;
  auto it = data_->find(name);
  if (it == data_->end()) return nullptr;
  used_.insert(name);
  return &*it;
}

json& Fields::out(const char* name) { return (*data_)[name]; }

// Only meaningful after all the describe calls on this object have run, since a key counts as
// unused until a field asks for it.
std::vector<std::string> Fields::unusedKeys() const {
  std::vector<std::string> out;
  if (!data_ || !data_->is_object()) return out;
  for (auto it = data_->begin(); it != data_->end(); ++it)
    if (!used_.count(it.key())) out.push_back(it.key());
  return out;
}

template <class T>
void Fields::scalar(const char* name, T& v, bool (nlohmann::json::*accepts)() const noexcept,
                    const char* expected) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  if (auto* j = in(name)) {
    if (!((*j).*accepts)()) fail(name, expected);
    v = j->get<T>();
  }
}

void Fields::field(const char* name, bool& v) {
  scalar(name, v, &json::is_boolean, "expected true or false");
}

void Fields::field(const char* name, int& v) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  // Read in a wider type so the range can be tested before narrowing: 3000000000 passes the
  // whole-number check and is then refused below. With no key, x is still v and passes.
  long long x = v;
  scalar(name, x, &json::is_number_integer, "expected a whole number");
  if (x < INT32_MIN || x > INT32_MAX) fail(name, "number out of the 32-bit range");
  v = static_cast<int>(x);
}

void Fields::field(const char* name, long long& v) {
  scalar(name, v, &json::is_number_integer, "expected a whole number");
}
void Fields::field(const char* name, float& v) { scalar(name, v, &json::is_number, "expected a number"); }
void Fields::field(const char* name, double& v) { scalar(name, v, &json::is_number, "expected a number"); }
void Fields::field(const char* name, std::string& v) {
  scalar(name, v, &json::is_string, "expected a string");
}

namespace {
// Both bounds are inclusive.
bool numbers(const json& j, size_t lo, size_t hi) {
  if (!j.is_array() || j.size() < lo || j.size() > hi) return false;
  for (auto& e : j)
    if (!e.is_number()) return false;
  return true;
}
}  // namespace

void Fields::field(const char* name, Vec2& v) {
  if (mode_ == Mode::Dump) {
    out(name) = {v.x, v.y};
    return;
  }
  if (auto* j = in(name)) {
    if (!numbers(*j, 2, 2)) fail(name, "expected [x, y]");
    v = {(*j)[0].get<float>(), (*j)[1].get<float>()};
  }
}

void Fields::field(const char* name, Vec3& v) {
  if (mode_ == Mode::Dump) {
    out(name) = {v.x, v.y, v.z};
    return;
  }
  if (auto* j = in(name)) {
    if (!numbers(*j, 2, 3)) fail(name, "expected [x, y, z]");
    // Two numbers set z to 0; the old z is not kept.
    v = {(*j)[0].get<float>(), (*j)[1].get<float>(), j->size() > 2 ? (*j)[2].get<float>() : 0.0f};
  }
}

void Fields::field(const char* name, Color& v) {
  if (mode_ == Mode::Dump) {
    out(name) = {v.r, v.g, v.b, v.a};
    return;
  }
  if (auto* j = in(name)) {
    if (!numbers(*j, 3, 4)) fail(name, "expected [r, g, b, a] with channels 0 to 1");
    // Whole numbers above 1 are read as 8-bit channels, so 255 stays exactly 1.
    bool bytes = false;
    // One channel above 1 switches the whole colour to bytes: [255, 128, 0] gives 1, about 0.502
    // and 0, while in [255, 0, 0, 1] the alpha becomes 1/255.
    for (auto& e : *j)
      if (e.get<double>() > 1.0) bytes = true;
    auto ch = [&](size_t i, float def) -> float {
      if (i >= j->size()) return def;
      double x = (*j)[i].get<double>();
      return bytes ? static_cast<float>(x / 255.0) : static_cast<float>(x);
    };
    // At least three channels are assured by now, so the default only serves a left-out alpha,
    // which becomes 1 undivided in either scale.
    v = {ch(0, 1), ch(1, 1), ch(2, 1), ch(3, 1)};
  }
}

void Fields::field(const char* name, std::vector<std::string>& v) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  if (auto* j = in(name)) {
    if (!j->is_array()) fail(name, "expected a list of strings");
    // Collected aside, so a bad element throws before v is touched.
    std::vector<std::string> r;
    for (auto& e : *j) {
      if (!e.is_string()) fail(name, "expected a list of strings");
      r.push_back(e.get<std::string>());
    }
    v = std::move(r);
  }
}

void Fields::field(const char* name, std::vector<float>& v) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  if (auto* j = in(name)) {
    if (!numbers(*j, 0, SIZE_MAX)) fail(name, "expected a list of numbers");
    v = j->get<std::vector<float>>();
  }
}

void Fields::field(const char* name, std::vector<int>& v) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  if (auto* j = in(name)) {
    if (!j->is_array()) fail(name, "expected a list of whole numbers");
    // Checked one by one because the conversion below would cut 2.5 down to 2.
    for (auto& e : *j)
      if (!e.is_number_integer()) fail(name, "expected a list of whole numbers");
    v = j->get<std::vector<int>>();
  }
}

// Takes whatever JSON is there, null included, with no type check.
void Fields::field(const char* name, json& v) {
  if (mode_ == Mode::Dump) {
    out(name) = v;
    return;
  }
  if (auto* j = in(name)) v = *j;
}

// With a world set, the pointer is looked up there and not followed, as the object may already be
// freed. Without one, o->destroyed() reads the object, so it must still exist.
std::string Fields::refName(GameObject* o) const {
  if (!o || (world ? !world->alive(o) : o->destroyed())) return {};
  if (dumpIdsForRefs) return "#" + std::to_string(o->id());
  return o->name;
}

// A JSON null clears the reference at once, but a name has to wait, because its object may not
// have been built yet. The closure owns copies of the context and field name for its error
// message. What `set` refers to must still be there when the closure runs.
void Fields::objectRef(const char* name, GameObject* current, std::function<void(GameObject*)> set) {
  if (mode_ == Mode::Dump) {
    auto n = refName(current);
    out(name) = n.empty() ? json(nullptr) : json(n);
    return;
  }
  if (auto* j = in(name)) {
    if (j->is_null()) {
      set(nullptr);
      return;
    }
    if (!j->is_string()) fail(name, "expected the name of an object");
    std::string ref = j->get<std::string>(), ctx = context_, field = name;
    pending.push_back([set = std::move(set), ref, ctx, field](const RefResolver& r) {
      GameObject* o = r.lookup(ref);
      if (!o) throw LoadError(ctx + ": field '" + field + "': no object named '" + ref + "'");
      set(o);
    });
  }
}

// The list gets its final size now and its entries later, by index. Unlike a single reference, an
// entry may not be null here.
void Fields::objectListRef(const char* name, const std::vector<GameObject*>& current,
                           const std::function<void(size_t)>& resize,
                           std::function<void(size_t, GameObject*)> set) {
  if (mode_ == Mode::Dump) {
    json a = json::array();
    for (auto* o : current) a.push_back(refName(o));
    out(name) = a;
    return;
  }
  if (auto* j = in(name)) {
    if (!j->is_array()) fail(name, "expected a list of object names");
    std::vector<std::string> refs;
    for (auto& e : *j) {
      if (!e.is_string()) fail(name, "expected a list of object names");
      refs.push_back(e.get<std::string>());
    }
    resize(refs.size());
    std::string ctx = context_, field = name;
    pending.push_back([set = std::move(set), refs = std::move(refs), ctx, field](const RefResolver& r) {
      for (size_t i = 0; i < refs.size(); ++i) {
        GameObject* o = r.lookup(refs[i]);
        if (!o) throw LoadError(ctx + ": field '" + field + "': no object named '" + refs[i] + "'");
        set(i, o);
      }
    });
  }
}

void Fields::field(const char* name, GameObject*& v) {
  objectRef(name, v, [&v](GameObject* o) { v = o; });
}

void Fields::field(const char* name, std::vector<GameObject*>& v) {
  // Both setters hold a reference to v, and the second indexes into it when the names are
  // resolved, so until then the vector must neither move nor shrink.
  objectListRef(
      name, v, [&v](size_t n) { v.assign(n, nullptr); }, [&v](size_t i, GameObject* o) { v[i] = o; });
}

namespace {
// The component a reference names: the first of its type on the named object.
Component* pickOrFail(const std::string& ctx, const char* field, GameObject& o,
                      const std::function<Component*(GameObject&)>& pick) {
  Component* c = pick(o);
  if (!c) throw LoadError(ctx + ": field '" + field + "': object '" + o.name + "' lacks the component");
  return c;
}
}  // namespace

// The alive check has to come before gameObject(), which reads the component. With no world set,
// only null is caught.
GameObject* Fields::objectOf(Component* c) const {
  if (!c || (world && !world->alive(c))) return nullptr;
  return &c->gameObject();
}

// Saves a component as its object's name and finds it again with `pick` on the resolved object.
// `get` is called in every mode, though its result matters only when dumping.
void Fields::componentRef(const char* name, std::function<void(Component*)> set,
                          const std::function<Component*()>& get,
                          std::function<Component*(GameObject&)> pick) {
  std::string ctx = context_, field = name;
  objectRef(name, objectOf(get()), [set = std::move(set), pick = std::move(pick), ctx, field](GameObject* o) {
    set(o ? pickOrFail(ctx, field.c_str(), *o, pick) : nullptr);
  });
}

// The owners are gathered in every mode, but only a dump uses them.
void Fields::componentListRef(const char* name, size_t size, const std::function<void(size_t)>& resize,
                              std::function<void(size_t, Component*)> set,
                              const std::function<Component*(size_t)>& get,
                              std::function<Component*(GameObject&)> pick) {
  std::vector<GameObject*> current;
  for (size_t i = 0; i < size; ++i) {
    current.push_back(objectOf(get(i)));
  }
  std::string ctx = context_, field = name;
  objectListRef(name, current, resize,
                [set = std::move(set), pick = std::move(pick), ctx, field](size_t i, GameObject* o) {
                  set(i, pickOrFail(ctx, field.c_str(), *o, pick));
                });
}

}  // namespace engine
