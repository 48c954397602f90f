/*
 * Builds object trees from JSON documents and copies live trees. Both work in two passes: objects
 * and components are created first, while references between them are queued as functions, and
 * these run once the whole tree exists, so a reference may name an object that appears later.
 * Building is strict, and an unknown key, wrong type or unknown component throws a LoadError
 * naming the file and object. Templates are built recursively in a context of their own, then
 * changed by the node that places them. Copying passes each component's fields through JSON and
 * maps references by object id.
 */
#include "platform/engine/SceneLoader.h"

#include <functional>
#include <map>
#include <set>

#include "platform/engine/Registry.h"
#include "platform/engine/World.h"

namespace engine {

using nlohmann::json;

namespace {

// State of one file being built; each template gets its own, so errors name the template's file
// and its references can be told from the placing file's. Objects are listed in creation order,
// parents before their children, which decides who wins when names repeat.
struct BuildContext {
  World& world;
  std::string file;
  std::vector<GameObject*> created;
  std::vector<std::function<void(const RefResolver&)>> pending;
  int depth = 0;
};

// Any other key is an error, so a misspelt one is reported instead of being ignored.
const std::set<std::string> kObjectKeys = {"name",  "tag",        "active",   "position", "rotation",
                                           "scale", "components", "children", "template"};

[[noreturn]] void fail(const BuildContext& ctx, const std::string& object, const std::string& what) {
  throw LoadError(ctx.file + ": object '" + object + "': " + what);
}

// A missing key gives def, and a pair keeps def's z: [3, 4] with a default of (0, 0, 5) reads as
// (3, 4, 5).
Vec3 readVec(const BuildContext& ctx, const std::string& obj, const json& node, const char* key, Vec3 def) {
  if (!node.contains(key)) return def;
  const json& a = node[key];
  if (!a.is_array() || a.size() < 2 || a.size() > 3)
    fail(ctx, obj, std::string("field '") + key + "': expected [x, y, z]");
  for (auto& e : a)
    if (!e.is_number()) fail(ctx, obj, std::string("field '") + key + "': expected numbers");
  return Vec3(a[0].get<float>(), a[1].get<float>(), a.size() > 2 ? a[2].get<float>() : def.z);
}

// Keys that are absent leave the object as it is. This lets a node placing a template override
// only what it mentions, since the template's values are then the defaults.
void applyHeader(BuildContext& ctx, GameObject& o, const json& node, const std::string& objName) {
  if (node.contains("tag")) {
    if (!node["tag"].is_string()) fail(ctx, objName, "field 'tag': expected a string");
    o.tag = node["tag"].get<std::string>();
  }
  if (node.contains("active")) {
    if (!node["active"].is_boolean()) fail(ctx, objName, "field 'active': expected true or false");
    o.initActive(node["active"].get<bool>());
  }
  o.transform.localPosition = readVec(ctx, objName, node, "position", o.transform.localPosition);
  o.transform.localEulerAngles = readVec(ctx, objName, node, "rotation", o.transform.localEulerAngles);
  o.transform.localScale = readVec(ctx, objName, node, "scale", o.transform.localScale);
}

GameObject* buildNode(BuildContext& ctx, const json& node, GameObject* parent);

// Adds to whatever components the object already has, so a list beside a template extends the
// template's own list and does not replace it.
void buildComponents(BuildContext& ctx, GameObject& o, const json& list) {
  if (!list.is_array()) fail(ctx, o.name, "field 'components': expected a list");
  for (auto& c : list) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      fail(ctx, o.name, "each component needs a \"type\"");
    std::string type = c["type"].get<std::string>();
    for (auto it = c.begin(); it != c.end(); ++it)
      if (it.key() != "type" && it.key() != "settings" && it.key() != "enabled")
        fail(ctx, o.name, "component " + type + ": unknown key '" + it.key() + "'");
    auto comp = Registry::get().create(type);
    if (!comp) fail(ctx, o.name, "unknown component type '" + type + "'");
    Component& ref = o.attach(std::move(comp), type);
    // A local copy that outlives the Fields reading from it; absent settings become an empty
    // object, so describe runs either way.
    json settings = c.contains("settings") ? c["settings"] : json::object();
    if (!settings.is_object()) fail(ctx, o.name, "component " + type + ": \"settings\" must be an object");
    Fields f(Fields::Mode::Load, &settings, ctx.file + ": object '" + o.name + "': component " + type);
    ref.describe(f);
    // describe asks for each field it knows, so a key left over here is one the component does not
    // have.
    auto unused = f.unusedKeys();
    if (!unused.empty()) f.fail(unused.front().c_str(), "no such field");
    // References cannot be resolved yet, as their targets may not be built; they wait in the
    // context.
    for (auto& p : f.pending) ctx.pending.push_back(std::move(p));
    if (c.contains("enabled")) {
      if (!c["enabled"].is_boolean())
        fail(ctx, o.name, "component " + type + ": \"enabled\" must be true or false");
      ref.initEnabled(c["enabled"].get<bool>());
    }
  }
}

// Returns the object built from the node, with its children below it. A node with a template
// builds the template first and then applies its own keys on top; a plain node creates the object
// directly.
GameObject* buildNode(BuildContext& ctx, const json& node, GameObject* parent) {
  if (!node.is_object()) throw LoadError(ctx.file + ": every object must be a JSON object");
  std::string objName =
      node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>() : "";
  for (auto it = node.begin(); it != node.end(); ++it)
    if (!kObjectKeys.count(it.key()))
      fail(ctx, objName.empty() ? "?" : objName, "unknown key '" + it.key() + "'");

  if (node.contains("template")) {
    if (!node["template"].is_string()) fail(ctx, objName, "field 'template': expected a path");
    // Counts nesting, not the number of templates used, as it is lowered again after each one. A
    // template that includes itself would otherwise recurse without end; the 17th level throws.
    if (++ctx.depth > 16) fail(ctx, objName, "templates nest too deep");
    std::string path = node["template"].get<std::string>();
    const json& doc = ctx.world.resources().json(path);
    SceneLoader::validate(doc, path);
    BuildContext inner{ctx.world, path, {}, {}, ctx.depth};
    // Only the first object of a template document is built. It goes straight under the final
    // parent.
    GameObject* root = buildNode(inner, doc["objects"][0], parent);
    // Hands the objects to the placing context, so references in the placing file can find them by
    // name too.
    for (auto* o : inner.created) ctx.created.push_back(o);
    // A template's own references mean its own objects, by the names they had in the template,
    // even when the placing file renames the root.
    auto own = std::make_shared<std::vector<std::pair<std::string, GameObject*>>>();
    for (auto* o : inner.created) own->push_back({o->name, o});
    for (auto& p : inner.pending) {
      // Wraps each reference so that it tries the template's objects before the resolver of the
      // placing file. With nested templates the wrappers stack, and a name is sought from the
      // innermost template outwards.
      ctx.pending.push_back([own, p = std::move(p)](const RefResolver& outer) {
        RefResolver r{[&](const std::string& ref) -> GameObject* {
          auto slash = ref.find('/');
          std::string head = ref.substr(0, slash);
          for (auto& [n, o] : *own)
            if (n == head) {
              GameObject* found = o;
              // Follows the rest of a path one child at a time: for "Body/Arm/Hand" the head is
              // "Body", then come "Arm" and "Hand". Once the head matches, a missing child gives
              // null and the outer resolver is not asked.
              while (found && slash != std::string::npos) {
                auto next = ref.find('/', slash + 1);
                found = found->findChild(
                    ref.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
                slash = next;
              }
              return found;
            }
          return outer.lookup(ref);
        }};
        p(r);
      });
    }
    --ctx.depth;
    // The rename must follow the recording of names above, or the template's references to its own
    // root would miss.
    if (!objName.empty()) root->name = objName;
    applyHeader(ctx, *root, node, root->name);
    if (node.contains("components")) buildComponents(ctx, *root, node["components"]);
    if (node.contains("children")) {
      if (!node["children"].is_array()) fail(ctx, root->name, "field 'children': expected a list");
      // These children come from the placing file, so they are built in its context and their
      // references are resolved there.
      for (auto& ch : node["children"]) buildNode(ctx, ch, root);
    }
    return root;
  }

  // Only plain objects need a name; one placing a template may leave it out and keep the template
  // root's name.
  if (objName.empty()) throw LoadError(ctx.file + ": an object has no \"name\"");
  GameObject& o = ctx.world.createObject(objName, parent);
  ctx.created.push_back(&o);
  applyHeader(ctx, o, node, objName);
  if (node.contains("components")) buildComponents(ctx, o, node["components"]);
  if (node.contains("children")) {
    if (!node["children"].is_array()) fail(ctx, objName, "field 'children': expected a list");
    for (auto& ch : node["children"]) buildNode(ctx, ch, &o);
  }
  return &o;
}

// Objects of this build come before the rest of the world, so a second instance of a scene or
// template refers to its own parts. Among equal names the earliest created wins.
GameObject* lookupIn(const std::vector<GameObject*>& created, World& world, const std::string& ref) {
  auto slash = ref.find('/');
  std::string head = ref.substr(0, slash);
  GameObject* found = nullptr;
  for (auto* o : created)
    if (o->name == head && !o->destroyed()) {
      found = o;
      break;
    }
  if (!found) found = world.findAny(head);
  // Each step takes the text between two slashes; the walk ends after the last part or at the
  // first missing child.
  while (found && slash != std::string::npos) {
    auto next = ref.find('/', slash + 1);
    found = found->findChild(
        ref.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
    slash = next;
  }
  return found;
}

}  // namespace

void SceneLoader::validate(const json& doc, const std::string& file) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    throw LoadError(file + ": expected {\"objects\": [...]}");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects" && it.key() != "comment")
      throw LoadError(file + ": unknown key '" + it.key() + "'");
  if (doc["objects"].empty()) throw LoadError(file + ": no objects");
}

// Creates every object of the document under parent, resolves the queued references and returns
// the top-level objects in document order. Errors are passed on to the caller.
std::vector<GameObject*> SceneLoader::build(World& world, const json& doc, const std::string& file,
                                            GameObject* parent) {
  validate(doc, file);
  BuildContext ctx{world, file, {}, {}, 0};
  std::vector<GameObject*> roots;
  try {
    for (auto& node : doc["objects"]) roots.push_back(buildNode(ctx, node, parent));
    RefResolver r{[&](const std::string& ref) { return lookupIn(ctx.created, world, ref); }};
    for (auto& p : ctx.pending) p(r);
  } catch (...) {
    // A half-built tree must not linger in the scene.
    for (auto* o : roots) world.destroyNow(o);
    throw;
  }
  return roots;
}

// Copies a live object with its descendants. Components are recreated by type name and filled from
// a dump of the source's fields; the references in it are resolved last, so those within the tree
// point at the copies.
GameObject* SceneLoader::copy(World& world, const GameObject& source, GameObject* parent) {
  std::map<uint64_t, GameObject*> byId;
  std::vector<std::function<void(const RefResolver&)>> pending;
  std::function<GameObject*(const GameObject&, GameObject*)> rec = [&](const GameObject& src,
                                                                       GameObject* par) {
    GameObject& o = world.createObject(src.name, par);
    o.tag = src.tag;
    o.initActive(src.activeSelf());
    o.transform.localPosition = src.transform.localPosition;
    o.transform.localEulerAngles = src.transform.localEulerAngles;
    o.transform.localScale = src.transform.localScale;
    // Keyed by the source's id, not its name, so siblings sharing a name stay distinct.
    byId[src.id()] = &o;
    for (auto& c : src.components()) {
      auto comp = Registry::get().create(c->typeName());
      if (!comp) continue;  // unregistered helper components are not copied
      Component& ref = o.attach(std::move(comp), c->typeName());
      json data;
      Fields dump(Fields::Mode::Dump, &data, "copy of " + src.name);
      // References are dumped as ids, which the resolver below reads in the form "#12".
      dump.dumpIdsForRefs = true;
      dump.world = &world;
      c->describe(dump);
      Fields load(Fields::Mode::Copy, &data, "copy of " + src.name + ": component " + c->typeName());
      ref.describe(load);
      ref.initEnabled(c->enabled());
      for (auto& p : load.pending) pending.push_back(std::move(p));
    }
    for (auto* ch : src.children()) rec(*ch, &o);
    return &o;
  };
  GameObject* root = rec(source, parent);
  // Only local values were copied, so a source below a parent would shift when copied to the top
  // level: local x 1 under a parent at x 10 must become 11.
  if (!parent) root->transform.setPosition(source.transform.position());
  RefResolver r{[&](const std::string& ref) -> GameObject* {
    if (ref.empty()) return nullptr;
    if (ref[0] == '#') {
      uint64_t id = std::stoull(ref.substr(1));
      // A reference inside the copied tree moves to the matching copy; one pointing outside keeps
      // its original target.
      auto it = byId.find(id);
      if (it != byId.end()) return it->second;
      return world.findById(id);
    }
    return world.findAny(ref);
  }};
  for (auto& p : pending) {
    try {
      p(r);
    } catch (const LoadError&) {
      // A reference to an object that is gone stays empty in the copy.
    }
  }
  return root;
}

}  // namespace engine
