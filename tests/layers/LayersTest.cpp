// Each library may include only the layers it stands on, and a slip stops the build. Every case
// compiles a one-line file with the very command the build uses for a source of that library
// (from compile_commands.json), so it checks the include path the build really gives it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Result of one compile. ok stays false when the shell cannot be started, and output then stays
// empty, so allowed and forbidden cases both report a failure.
struct Compiled {
  bool ok = false;
  std::string output;
};

// The compile commands of the build, by target (from the object's "CMakeFiles/<target>.dir/").
std::map<std::string, std::string> commandsByTarget() {
  std::ifstream in(std::string(VANTRY_BINARY_DIR) + "/compile_commands.json");
  std::map<std::string, std::string> byTarget;
  // A missing file gives an empty map, which the tests turn into a failure.
  if (!in) return byTarget;
  for (const auto& e : nlohmann::json::parse(in)) {
    std::string cmd = e.value("command", "");
    // For an object at CMakeFiles/vantry_game.dir/x.cpp.o, end stops at .dir/ and begin looks back
    // from there for the nearest CMakeFiles/, which leaves vantry_game. Entries without both parts
    // are skipped.
    size_t end = cmd.find(".dir/");
    size_t begin = cmd.rfind("CMakeFiles/", end);
    if (end == std::string::npos || begin == std::string::npos) continue;
    begin += std::string("CMakeFiles/").size();
    // emplace keeps the first source seen for a target, so one source's flags stand for the whole
    // library. Directory and command are joined by a newline for compileWith to split.
    byTarget.emplace(cmd.substr(begin, end - begin), e.value("directory", "") + "\n" + cmd);
  }
  return byTarget;
}

// Compiles `source` with `entry`'s flags, the source read from stdin.
Compiled compileWith(const std::string& entry, const std::string& source) {
  std::string dir = entry.substr(0, entry.find('\n'));
  // Words are split at blanks and put back with single ones, so quotes and escapes in the command
  // still reach the shell.
  std::istringstream words(entry.substr(entry.find('\n') + 1));
  std::string cmd, w;
  while (words >> w) {
    // These options take the next word as their argument, so both go. Left in, they would bring
    // back the build's own source and could overwrite its dependency file.
    if (w == "-o" || w == "-c" || w == "-MF" || w == "-MT") {
      words >> w;  // the object and the source are this file's own
      continue;
    }
    if (w == "-MD") continue;
    cmd += w + " ";
  }
  // The command runs in the build's directory because relative include paths start there. The
  // source sits between single quotes, so it must not contain one. -x c++ is needed as stdin has
  // no file suffix, -fsyntax-only leaves no object behind, and 2>&1 brings the errors into the
  // pipe.
  std::string shell =
      "cd '" + dir + "' && printf '%s\\n' '" + source + "' | " + cmd + "-fsyntax-only -x c++ -c - 2>&1";
  Compiled r;
  FILE* p = popen(shell.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // The output is read to its end first; closing earlier could kill the compiler while it still
  // writes and spoil its status. The status is that of the pipeline's last command, the compiler.
  int status = pclose(p);
  // An end by signal is no normal exit and counts as not built.
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

struct Case {
  const char* target;
  // Keeps its quotes or angle brackets, since it is pasted straight after #include.
  const char* include;
  bool allowed;
};

// What each library may include, and the slips that must not build.
const Case kCases[] = {
    {"vantry_game", "\"platform/engine/World.h\"", true},
    {"vantry_game", "\"platform/services/Preferences.h\"", true},
    {"vantry_game", "\"game/core/GameManager.h\"", true},
    {"vantry_game", "<nlohmann/json.hpp>", true},
    {"vantry_game", "\"platform/backends/SqlitePreferencesBackend.h\"", false},
    {"vantry_game", "\"platform/backends/CurlHttpClient.h\"", false},
    {"vantry_game", "\"platform/sdl/Window.h\"", false},
    {"vantry_game", "\"app/vantry/GameApp.h\"", false},
    {"vantry_game", "<SDL.h>", false},
    {"vantry_game", "<SDL2/SDL.h>", false},
    {"vantry_game", "<sqlite3.h>", false},
    {"vantry_game", "<curl/curl.h>", false},
    {"vantry_game", "<box2d/box2d.h>", false},
    {"vantry_game", "<box2d/b2_collision.h>", false},
    {"vantry_game", "<httplib.h>", false},

    {"vantry_engine", "\"platform/services/Services.h\"", true},
    {"vantry_engine", "<box2d/box2d.h>", true},
    {"vantry_engine", "\"game/core/GameManager.h\"", false},
    {"vantry_engine", "\"platform/backends/DataDir.h\"", false},
    {"vantry_engine", "\"platform/sdl/Window.h\"", false},
    {"vantry_engine", "<SDL2/SDL.h>", false},
    {"vantry_engine", "<sqlite3.h>", false},
    {"vantry_engine", "<curl/curl.h>", false},
    {"vantry_engine", "<httplib.h>", false},

    {"vantry_services", "\"platform/services/Http.h\"", true},
    {"vantry_services", "\"platform/engine/World.h\"", false},
    {"vantry_services", "\"platform/backends/DataDir.h\"", false},
    {"vantry_services", "<sqlite3.h>", false},
    {"vantry_services", "<curl/curl.h>", false},
    {"vantry_services", "<box2d/box2d.h>", false},
    {"vantry_services", "<SDL2/SDL.h>", false},
    {"vantry_services", "<httplib.h>", false},

    {"vantry_backends", "\"platform/backends/DataDir.h\"", true},
    {"vantry_backends", "<sqlite3.h>", true},
    {"vantry_backends", "<curl/curl.h>", true},
    {"vantry_backends", "\"platform/engine/World.h\"", false},
    {"vantry_backends", "\"game/core/GameManager.h\"", false},
    {"vantry_backends", "\"platform/sdl/Window.h\"", false},
    {"vantry_backends", "<SDL2/SDL.h>", false},
    {"vantry_backends", "<box2d/box2d.h>", false},
    {"vantry_backends", "<httplib.h>", false},

    {"vantry_sdl", "\"platform/engine/World.h\"", true},
    {"vantry_sdl", "<SDL.h>", true},
    {"vantry_sdl", "\"game/core/GameManager.h\"", false},
    {"vantry_sdl", "\"platform/backends/DataDir.h\"", false},
    {"vantry_sdl", "\"app/vantry/GameApp.h\"", false},
    {"vantry_sdl", "<sqlite3.h>", false},
    {"vantry_sdl", "<curl/curl.h>", false},
    {"vantry_sdl", "<box2d/box2d.h>", false},
    {"vantry_sdl", "<httplib.h>", false},

    {"vantry_app", "\"platform/backends/DataDir.h\"", true},
    {"vantry_app", "\"game/core/GameManager.h\"", true},
    {"vantry_app", "\"platform/sdl/Window.h\"", false},
    {"vantry_app", "\"app/service/Router.h\"", false},
    {"vantry_app", "<SDL.h>", false},
    {"vantry_app", "<SDL2/SDL.h>", false},
    {"vantry_app", "<sqlite3.h>", false},
    {"vantry_app", "<curl/curl.h>", false},
    {"vantry_app", "<box2d/box2d.h>", false},
    {"vantry_app", "<httplib.h>", false},

    {"vantry_service_core", "\"app/service/Router.h\"", true},
    {"vantry_service_core", "\"platform/engine/World.h\"", false},
    {"vantry_service_core", "\"game/core/GameManager.h\"", false},
    {"vantry_service_core", "\"platform/backends/DataDir.h\"", false},
    {"vantry_service_core", "<sqlite3.h>", true},
    {"vantry_service_core", "<SDL2/SDL.h>", false},
    {"vantry_service_core", "<curl/curl.h>", false},
    {"vantry_service_core", "<box2d/box2d.h>", false},
    {"vantry_service_core", "<httplib.h>", false},
};

TEST(Layers, EachLibraryIncludesOnlyWhatItStandsOn) {
  const auto commands = commandsByTarget();
  ASSERT_FALSE(commands.empty()) << "no compile_commands.json in " << VANTRY_BINARY_DIR;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.target) + " including " + c.include);
    auto it = commands.find(c.target);
    // A target that has gone or been renamed fails its cases instead of passing unnoticed.
    if (it == commands.end()) {
      ADD_FAILURE() << "no compile command for target " << c.target;
      continue;
    }
    Compiled r = compileWith(it->second, std::string("#include ") + c.include);
    if (c.allowed) {
      EXPECT_TRUE(r.ok) << r.output;
    } else {
      EXPECT_FALSE(r.ok) << "built although it must not";
      // It fails on that include, not on something else.
      std::string name(c.include + 1, std::string(c.include).size() - 2);
      // name is the include without its delimiters: SDL.h in angle brackets has 7 characters, so 5
      // from index 1 give SDL.h. The compiler's message must mention it.
      EXPECT_NE(r.output.find(name), std::string::npos) << r.output;
    }
  }
}

// The world's own bookkeeping is the engine's: a game source that reaches it does not build.
TEST(Layers, TheWorldsBookkeepingIsTheEnginesOnly) {
  const auto commands = commandsByTarget();
  auto game = commands.find("vantry_game");
  ASSERT_NE(game, commands.end());
  // The function body is left open, and each use below adds its statements and the closing brace.
  const std::string head =
      "#include \"platform/engine/World.h\"\nvoid f(engine::World& w, engine::GameObject& o) { ";
  // Proves that the shared text builds with the game's flags, so a failure below comes from the
  // added call alone.
  Compiled allowed = compileWith(game->second, head + "w.findById(o.id()); w.commitPrefs(); }");
  EXPECT_TRUE(allowed.ok) << allowed.output;
  // Each call is compiled on its own; together, one error would hide another call that builds.
  for (const char* call : {"w.structureChanged();", "w.destroyNow(&o);", "w.objectActivated(o);",
                           "w.queueStart(*o.components()[0]);"}) {
    SCOPED_TRACE(call);
    Compiled r = compileWith(game->second, head + call + " }");
    EXPECT_FALSE(r.ok);
    // Looks for the compiler's access error, so a method that was renamed or misspelt fails the
    // test instead of counting as out of reach.
    EXPECT_NE(r.output.find("private"), std::string::npos) << r.output;
  }
}

}  // namespace
