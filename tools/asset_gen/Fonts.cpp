/*
 * Finds font files, opens them through SDL_ttf and renders text or emoji into Canvas pictures. A
 * render call takes the lock, gets its font from a cache keyed by role and size, and converts the
 * resulting surface. A cache miss resolves the role to a file, first from a fixed path and then by
 * running fc-match. initFonts has to come before rendering, and shutdownFonts after the last
 * render.
 */
#include "tools/asset_gen/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "tools/asset_gen/Raster.h"

extern char** environ;

namespace assetgen {

namespace {
// SDL_ttf shares one FreeType library: every call into it goes through this lock.
std::mutex& ttfLock() {
  static std::mutex m;
  return m;
}
// Owns the open fonts until shutdownFonts closes them. It does no locking of its own, so callers
// must hold ttfLock.
std::map<std::pair<std::string, int>, TTF_Font*>& fontCache() {
  static std::map<std::pair<std::string, int>, TTF_Font*> cache;
  return cache;
}

// Runs fc-match without a shell and returns the file it names, or "" when it cannot.
std::string fcMatch(const std::string& pattern) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child, standard output becomes the pipe's write end; the two original descriptors are
  // then no longer needed there.
  posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addclose(&fa, fds[1]);
  std::string fmt = "%{file}";
  std::vector<char*> argv = {const_cast<char*>("fc-match"), const_cast<char*>("-f"), fmt.data(),
                             const_cast<char*>(pattern.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, "fc-match", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent must drop its own write end before reading, or read would never see end of file and
  // would block forever.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    int status = 0;
    // Reaps the child only after its output is drained, since waiting first could hang on a full
    // pipe.
    waitpid(pid, &status, 0);
    // Output from a failed run is discarded, so the caller sees the same "" as when the spawn
    // fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
  }
  close(fds[0]);
  return out;
}

// Call with ttfLock held. A failure throws before anything is cached, so a later call tries again.
TTF_Font* openFont(const std::string& role, int size) {
  auto key = std::make_pair(role, size);
  auto& cache = fontCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::string path = findFont(role);
  TTF_Font* f = TTF_OpenFont(path.c_str(), size);
  if (!f) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
  cache[key] = f;
  return f;
}

// Turns a null surface into an exception, letting the render functions pass SDL_ttf's result
// straight in.
Canvas fromSurface(SDL_Surface* s) {
  if (!s) throw std::runtime_error(std::string("text rendering failed: ") + TTF_GetError());
  return canvasFromSurface(s);
}
}  // namespace

std::string findFont(const std::string& role) {
  struct Known {
    const char* role;
    const char* path;
    const char* pattern;
  };
  static const Known known[] = {
      {"emoji", "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "Noto Color Emoji"},
      {"text", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "DejaVu Sans:bold"},
      {"text-regular", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"},
  };
  // A role outside the table serves as the fc-match pattern itself.
  std::string pattern = role;
  for (const auto& k : known)
    if (role == k.role) {
      if (std::filesystem::exists(k.path)) return k.path;
      pattern = k.pattern;
    }
  std::string found = fcMatch(pattern);
  // fc-match always answers with some font; accept it only when it is the family asked for.
  std::string want = pattern.substr(0, pattern.find(':'));
  // Font file names have no spaces here: "DejaVu Sans:bold" is cut to "DejaVu Sans" and squashed
  // to "DejaVuSans", which "DejaVuSans-Bold.ttf" contains. The match is case-sensitive.
  std::string squashed;
  for (char ch : want)
    if (ch != ' ') squashed += ch;
  if (!found.empty() && std::filesystem::exists(found) &&
      std::filesystem::path(found).filename().string().find(squashed) != std::string::npos)
    return found;
  throw std::runtime_error("font \"" + pattern +
                           "\" not found (install fonts-noto-color-emoji and fonts-dejavu-core)");
}

void initFonts() {
  // SDL_ttf counts its initialisations, so the check keeps repeated calls balanced by the single
  // TTF_Quit.
  if (TTF_WasInit() == 0 && TTF_Init() != 0)
    throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
}

void shutdownFonts() {
  std::lock_guard<std::mutex> lock(ttfLock());
  // Fonts must be closed while SDL_ttf is still running, and the cache emptied so that no dangling
  // pointer is handed out later.
  for (auto& [key, f] : fontCache()) TTF_CloseFont(f);
  fontCache().clear();
  TTF_Quit();
}

size_t codepointCount(const std::string& s, char32_t* first) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length: 110 means two bytes, 1110 three, and
    // other non-ASCII values are taken as four.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    if (n == 0 && first) {
      char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      // Each continuation byte adds six bits, so F0 9F 98 80 becomes U+1F600. The size check stops
      // a truncated sequence from reading past the end.
      for (int k = 1; k < len && i + size_t(k) < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
      *first = cp;
    }
    i += size_t(len);
    ++n;
  }
  return n;
}

Canvas renderEmoji(const std::string& utf8) {
  std::lock_guard<std::mutex> lock(ttfLock());
  TTF_Font* f = openFont("emoji", 109);
  SDL_Color white{255, 255, 255, 255};
  char32_t cp = 0;
  // A lone code point can be checked for a glyph up front, so a missing one throws instead of
  // drawing a placeholder.
  if (codepointCount(utf8, &cp) == 1) {
    if (!TTF_GlyphIsProvided32(f, Uint32(cp)))
      throw std::runtime_error("the emoji font has no glyph for \"" + utf8 + "\"");
    return fromSurface(TTF_RenderGlyph32_Blended(f, Uint32(cp), white));
  }
  // Sequences (ZWJ, variation selectors) need shaping, which the UTF-8 call does.
  return fromSurface(TTF_RenderUTF8_Blended(f, utf8.c_str(), white));
}

Canvas renderText(const std::string& utf8, const std::string& fontRole, int pointSize) {
  // SDL_ttf treats zero-width text as an error, so empty text becomes one transparent pixel.
  if (utf8.empty()) return Canvas(1, 1);
  std::lock_guard<std::mutex> lock(ttfLock());
  TTF_Font* f = openFont(fontRole, pointSize);
  SDL_Color white{255, 255, 255, 255};
  return fromSurface(TTF_RenderUTF8_Blended(f, utf8.c_str(), white));
}

}  // namespace assetgen
