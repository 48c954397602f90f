#include "tools/asset_gen/Generator.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/Raster.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

struct Job {
  std::string file;          // recipe file, for messages
  nlohmann::json entry;
  std::string path;          // resource path
  std::vector<std::string> also;
  const Kind* kind = nullptr;
  std::string hash;
  bool skipped = false;
  int cost = 1;
};

// Resource paths become file names: only plain relative segments are accepted.
void checkResourcePath(const std::string& p) {
  static const char* roots[] = {"Sprites/", "Sounds/", "Fonts/"};
  bool rooted = false;
  for (const char* r : roots) rooted = rooted || p.rfind(r, 0) == 0;
  if (!rooted) throw RecipeError("path \"" + p + "\" must start with Sprites/, Sounds/ or Fonts/");
  std::stringstream ss(p);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    if (seg.empty() || seg == "." || seg == "..") throw RecipeError("path \"" + p + "\" has an empty or relative segment");
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.'))
        throw RecipeError("path \"" + p + "\" has the character '" + std::string(1, c) + "'");
  }
  if (p.back() == '/') throw RecipeError("path \"" + p + "\" ends with '/'");
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFileAtomic(const fs::path& target, const std::vector<uint8_t>& bytes) {
  fs::create_directories(target.parent_path());
  fs::path tmp = target;
  tmp += ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, target);
}

std::string fileFingerprint(const fs::path& p) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  return ec ? std::string("none") : p.string() + ":" + std::to_string(size);
}

bool espeakAvailable() {
  const char* pathEnv = std::getenv("PATH");
  std::stringstream ss(pathEnv ? pathEnv : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / "espeak-ng").c_str(), X_OK) == 0) return true;
  return false;
}

std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::vector<std::string> outputFiles(const Job& j) {
  std::vector<std::string> files;
  files.push_back(j.path + "." + j.kind->extension);
  for (const auto& a : j.also) files.push_back(a + "." + j.kind->extension);
  return files;
}

fs::path stampPath(const fs::path& out, const std::string& path) { return out / ".stamps" / (path + ".stamp"); }

}  // namespace

int runGenerator(const Options& opt) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<fs::path> files;
  for (const auto& r : opt.recipes) {
    if (fs::is_directory(r)) {
      for (const auto& e : fs::directory_iterator(r))
        if (e.path().extension() == ".json") files.push_back(e.path());
    } else {
      files.push_back(r);
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "asset_gen: no recipe files given\n");
    return 2;
  }

  // Read and check every recipe before drawing anything: a bad file stops the build early.
  std::vector<Job> jobs;
  std::map<std::string, std::string> owner;
  int errors = 0;
  for (const auto& f : files) {
    nlohmann::json doc;
    try {
      doc = nlohmann::json::parse(readFile(f));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "asset_gen: %s: not valid JSON: %s\n", f.string().c_str(), e.what());
      ++errors;
      continue;
    }
    if (!doc.is_array()) {
      std::fprintf(stderr, "asset_gen: %s: must hold a list of entries\n", f.string().c_str());
      ++errors;
      continue;
    }
    for (size_t i = 0; i < doc.size(); ++i) {
      Job j;
      j.file = f.filename().string();
      j.entry = doc[i];
      try {
        if (!j.entry.is_object()) throw RecipeError("entry is not an object");
        Params p(j.entry);
        j.path = p.required("path");
        checkResourcePath(j.path);
        std::string kindName = p.required("kind");
        j.kind = findKind(kindName);
        if (!j.kind) throw RecipeError("unknown kind \"" + kindName + "\"");
        if (p.has("also")) {
          if (!p.raw("also").is_array()) throw RecipeError("field 'also' must be a list of paths");
          for (const auto& a : p.raw("also")) {
            if (!a.is_string()) throw RecipeError("field 'also' must be a list of paths");
            checkResourcePath(a.get<std::string>());
            j.also.push_back(a.get<std::string>());
          }
        }
        std::string prefix = j.kind->output == Output::Sprite ? "Sprites/" : j.kind->output == Output::Sound ? "Sounds/" : "Fonts/";
        for (const auto& rp : std::vector<std::string>{j.path}) {
          if (rp.rfind(prefix, 0) != 0) throw RecipeError("kind \"" + kindName + "\" writes under " + prefix);
        }
        for (const auto& rp : outputFiles(j)) {
          if (auto it = owner.find(rp); it != owner.end())
            throw RecipeError("output " + rp + " is already made by an entry of " + it->second);
          owner[rp] = j.file;
        }
        if (j.kind->output == Output::Sprite && std::string(j.kind->name) == "background") j.cost = 40;
        else if (j.kind->output == Output::Sound && std::string(j.kind->name) == "music") j.cost = 30;
        else if (std::string(j.kind->name) == "voice") j.cost = 5;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "asset_gen: %s entry %zu%s: %s\n", f.string().c_str(), i,
                     j.path.empty() ? "" : (" (" + j.path + ")").c_str(), e.what());
        ++errors;
        continue;
      }
      jobs.push_back(std::move(j));
    }
  }
  if (errors) return 1;

  if (opt.list) {
    for (const auto& j : jobs) {
      if (!opt.only.empty() && j.path.find(opt.only) == std::string::npos) continue;
      std::printf("%s\n", j.path.c_str());
      for (const auto& a : j.also) std::printf("%s\n", a.c_str());
    }
    return 0;
  }
  if (opt.out.empty()) {
    std::fprintf(stderr, "asset_gen: --out FOLDER is required\n");
    return 2;
  }

  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "asset_gen: SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  try {
    initFonts();
    // Fail at once with a clear message rather than once per picture.
    findFont("emoji");
    findFont("text");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_gen: %s\n", e.what());
    return 1;
  }

  bool espeak = opt.useEspeak && espeakAvailable();
  std::string spriteEnv = fileFingerprint(findFont("emoji")) + "|" + fileFingerprint(findFont("text"));
  std::string soundEnv = espeak ? "espeak-ng" : "synth";

  std::vector<size_t> todo;
  size_t upToDate = 0, sprites = 0, sounds = 0;
  std::vector<Job*> selected;
  for (auto& j : jobs) {
    if (!opt.only.empty() && j.path.find(opt.only) == std::string::npos) continue;
    selected.push_back(&j);
    std::string key = std::to_string(kGeneratorVersion) + "|" + j.kind->name + "|" + std::to_string(j.kind->version) +
                      "|" + j.entry.dump() + "|" +
                      (j.kind->output == Output::Sprite ? spriteEnv : std::string(j.kind->name) == "voice" ? soundEnv : "");
    if (j.kind->file) key += "|" + fileFingerprint(j.kind->file(Params(j.entry)));
    j.hash = hex(hashString(key));
    bool fresh = !opt.force;
    if (fresh) {
      std::ifstream st(stampPath(opt.out, j.path));
      std::string h;
      fresh = std::getline(st, h) && h == j.hash;
      for (const auto& f : outputFiles(j)) fresh = fresh && fs::exists(opt.out / f);
    }
    if (fresh) {
      j.skipped = true;
      ++upToDate;
    } else {
      todo.push_back(size_t(&j - jobs.data()));
      (j.kind->output == Output::Sound ? sounds : sprites)++;
    }
  }
  // Long jobs first keep every core busy to the end.
  std::stable_sort(todo.begin(), todo.end(), [&](size_t a, size_t b) { return jobs[a].cost > jobs[b].cost; });

  int nThreads = opt.jobs > 0 ? opt.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  nThreads = std::max(1, std::min<int>(nThreads, int(std::max<size_t>(1, todo.size()))));
  fs::path tmpRoot = opt.out / ".tmp";
  std::atomic<size_t> next{0}, doneSprites{0}, doneSounds{0};
  std::mutex logMutex;
  std::vector<std::string> failures;
  std::set<std::string> notes;

  auto worker = [&](int index) {
    fs::path tmpDir = tmpRoot / std::to_string(index);
    std::error_code ec;
    fs::create_directories(tmpDir, ec);
    while (true) {
      size_t k = next.fetch_add(1);
      if (k >= todo.size()) break;
      Job& j = jobs[todo[k]];
      try {
        Params p(j.entry);
        Context ctx;
        ctx.path = j.path;
        ctx.seed = hashString(j.path + "#" + std::to_string(p.integer("seed", 0)));
        ctx.useEspeak = espeak;
        ctx.tmpDir = tmpDir;
        std::vector<std::string> outs = outputFiles(j);
        if (j.kind->output == Output::Sprite) {
          Picture pic = j.kind->sprite(p, ctx);
          finishPicture(pic.canvas, p);
          for (const auto& f : outs) savePng(opt.out / f, pic);
        } else if (j.kind->output == Output::Sound) {
          Sound s = j.kind->sound(p, ctx);
          if (s.frames() == 0) throw std::runtime_error("the sound came out empty");
          auto bytes = encodeWav(s);
          for (const auto& f : outs) writeFileAtomic(opt.out / f, bytes);
        } else {
          std::string data = readFile(j.kind->file(p));
          if (data.empty()) throw std::runtime_error("source file is empty or unreadable");
          for (const auto& f : outs) writeFileAtomic(opt.out / f, std::vector<uint8_t>(data.begin(), data.end()));
        }
        std::string stamp = j.hash + "\n";
        for (const auto& f : outs) stamp += f + "\n";
        writeFileAtomic(stampPath(opt.out, j.path), std::vector<uint8_t>(stamp.begin(), stamp.end()));
        if (!ctx.note.empty()) {
          std::lock_guard<std::mutex> lock(logMutex);
          notes.insert(ctx.note);
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(logMutex);
        failures.push_back(j.file + " (" + j.path + "): " + e.what());
      }
      (j.kind->output == Output::Sound ? doneSounds : doneSprites)++;
    }
  };

  if (!opt.quiet)
    std::printf("asset_gen: %zu outputs, %zu up to date, drawing %zu sprites and %zu sounds on %d threads\n",
                selected.size(), upToDate, sprites, sounds, todo.empty() ? 0 : nThreads);
  std::vector<std::thread> threads;
  if (!todo.empty())
    for (int i = 0; i < nThreads; ++i) threads.emplace_back(worker, i);
  size_t lastShown = 0;
  while (!todo.empty()) {
    size_t ds = doneSprites.load(), dn = doneSounds.load();
    bool finished = ds + dn >= todo.size();
    // A line per tenth of the work keeps the build log short but alive.
    if (!opt.quiet && (finished || ds + dn >= lastShown + std::max<size_t>(1, todo.size() / 10))) {
      lastShown = ds + dn;
      std::printf("asset_gen: %zu/%zu sprites, %zu/%zu sounds\n", ds, sprites, dn, sounds);
      std::fflush(stdout);
    }
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  for (auto& t : threads) t.join();
  std::error_code ec;
  fs::remove_all(tmpRoot, ec);

  size_t removed = 0;
  if (opt.prune && opt.only.empty() && fs::exists(opt.out / ".stamps")) {
    std::set<std::string> live;
    for (const auto& j : jobs) live.insert(j.path);
    std::vector<fs::path> stale;
    for (const auto& e : fs::recursive_directory_iterator(opt.out / ".stamps")) {
      if (!e.is_regular_file() || e.path().extension() != ".stamp") continue;
      std::string rel = fs::relative(e.path(), opt.out / ".stamps").generic_string();
      rel.resize(rel.size() - 6);
      if (!live.count(rel)) stale.push_back(e.path());
    }
    for (const auto& sp : stale) {
      std::ifstream st(sp);
      std::string line;
      std::getline(st, line);
      // Only files this generator recorded are removed; paths are checked like recipe paths.
      while (std::getline(st, line)) {
        size_t dot = line.rfind('.');
        std::string res = dot == std::string::npos ? line : line.substr(0, dot);
        try {
          checkResourcePath(res);
          fs::remove(opt.out / line, ec);
        } catch (const RecipeError&) {
        }
      }
      st.close();
      fs::remove(sp, ec);
      ++removed;
    }
  }

  shutdownFonts();
  IMG_Quit();
  SDL_Quit();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (const auto& n : notes) std::printf("asset_gen: note: %s\n", n.c_str());
  for (const auto& f : failures) std::fprintf(stderr, "asset_gen: error: %s\n", f.c_str());
  if (!opt.quiet)
    std::printf("asset_gen: done in %.2f s: %zu drawn, %zu up to date, %zu removed, %zu failed\n", secs,
                todo.size() - failures.size(), upToDate, removed, failures.size());
  return failures.empty() ? 0 : 1;
}

}  // namespace assetgen
