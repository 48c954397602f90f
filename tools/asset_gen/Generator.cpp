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

#include "platform/sdl/PackedPicture.h"
#include "tools/asset_gen/Fonts.h"
#include "tools/asset_gen/Kinds.h"
#include "tools/asset_gen/OggWriter.h"
#include "tools/asset_gen/Raster.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// Its implicit moves cannot throw: the json's noexcept move resets the source through a constructor
// that allocates only for containers, never for the null it sets, which clang-tidy cannot tell.
struct Job {         // NOLINT(bugprone-exception-escape)
  std::string file;  // recipe file, for messages
  nlohmann::json entry;
  std::string path;  // resource path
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
  // rfind with position 0 is a prefix test. The slash belongs to the prefix, so "SpritesX/a" is
  // refused.
  for (const char* r : roots) rooted = rooted || p.rfind(r, 0) == 0;
  if (!rooted) throw RecipeError("path \"" + p + "\" must start with Sprites/, Sounds/ or Fonts/");
  std::stringstream ss(p);
  std::string seg;
  while (std::getline(ss, seg, '/')) {
    // A ".." segment would let the joined path climb out of the output folder.
    if (seg.empty() || seg == "." || seg == "..")
      throw RecipeError("path \"" + p + "\" has an empty or relative segment");
    for (char c : seg)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.'))
        throw RecipeError("path \"" + p + "\" has the character '" + std::string(1, c) + "'");
  }
  // getline yields no last empty segment after a final slash, so "Sprites/" passes the loop and
  // has to be caught here. p cannot be empty at this point, as it starts with one of the roots.
  if (p.back() == '/') throw RecipeError("path \"" + p + "\" ends with '/'");
}

// Gives an empty string when the file cannot be opened. drawJob treats that as an error, and in
// readJobs it fails as invalid JSON.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes beside the target and renames at the end, so a write that fails part way leaves an older
// target untouched. The temporary file shares the target's folder, which keeps the rename within
// one file system.
void writeFileAtomic(const fs::path& target, const std::vector<uint8_t>& bytes) {
  fs::create_directories(target.parent_path());
  fs::path tmp = target;
  tmp += ".part";
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, target);
}

// Built from the path and the size; the contents are not read. A file whose size cannot be asked
// for counts as "none", so its appearing later changes the hash.
std::string fileFingerprint(const fs::path& p) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  return ec ? std::string("none") : p.string() + ":" + std::to_string(size);
}

// Zero-padded to 16 digits, plus the terminating null: 255 becomes 00000000000000ff.
std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The entry's resource paths: its own and those of its copies.
std::vector<std::string> outputPaths(const Job& j) {
  std::vector<std::string> paths{j.path};
  paths.insert(paths.end(), j.also.begin(), j.also.end());
  return paths;
}

// Keeps the order of outputPaths. "Sprites/Eggs/Air" with extension "png" gives
// "Sprites/Eggs/Air.png".
std::vector<std::string> outputFiles(const Job& j) {
  std::vector<std::string> files;
  for (const auto& p : outputPaths(j)) files.push_back(p + "." + j.kind->extension);
  return files;
}

bool packedPath(const std::string& path, const Options& opt) {
  return std::any_of(opt.packed.begin(), opt.packed.end(),
                     [&](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
}

// What an entry writes: its outputs and, for pictures under a packed prefix, their packed copies.
std::vector<std::string> writtenFiles(const Job& j, const Options& opt) {
  std::vector<std::string> files = outputFiles(j);
  if (j.kind->output != Output::Sprite) return files;
  for (const auto& p : outputPaths(j))
    if (packedPath(p, opt)) files.push_back(p + ".pixels");
  return files;
}

// Mirrors the resource path below .stamps, as in .stamps/Sprites/Eggs/Air.stamp. pruneStale turns
// this back into a path, so both must change together.
fs::path stampPath(const fs::path& out, const std::string& path) {
  return out / ".stamps" / (path + ".stamp");
}

// ---- reading the recipes ------------------------------------------------------------------

// The recipe files named on the command line, folders read for their *.json, in a fixed order.
std::vector<fs::path> recipeFiles(const std::vector<fs::path>& recipes) {
  std::vector<fs::path> files;
  for (const auto& r : recipes) {
    if (fs::is_directory(r)) {
      // Subfolders are not entered. A file named directly is taken whatever its extension.
      for (const auto& e : fs::directory_iterator(r))
        if (e.path().extension() == ".json") files.push_back(e.path());
    } else {
      files.push_back(r);
    }
  }
  // Directory iteration has no defined order; sorting fixes the job order and which of two
  // clashing entries gets reported.
  std::sort(files.begin(), files.end());
  return files;
}

// A rough share of the drawing time, so that long jobs can start first.
int jobCost(const Kind& kind) {
  // Converted to a string so that the comparisons look at the text and not at the pointer.
  std::string name = kind.name;
  if (kind.output == Output::Sprite && name == "background") return 40;
  if (kind.output == Output::Sound && name == "music") return 30;
  if (name == "voice") return 5;
  return 1;
}

const char* outputRoot(Output output) {
  return output == Output::Sprite ? "Sprites/" : output == Output::Sound ? "Sounds/" : "Fonts/";
}

// Checks one entry and claims its outputs in owner (output file -> recipe file); throws on a fault.
void readEntry(Job& j, std::map<std::string, std::string>& owner) {
  if (!j.entry.is_object()) throw RecipeError("entry is not an object");
  Params p(j.entry);
  // Stored in the job before it is checked, so readJobs can name the path in its message when a
  // later check throws.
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
  // checkResourcePath accepts all three roots; here the root must also fit the kind, so a sound
  // under "Sprites/" is refused.
  std::string prefix = outputRoot(j.kind->output);
  for (const auto& rp : outputPaths(j))
    if (rp.rfind(prefix, 0) != 0) throw RecipeError("kind \"" + kindName + "\" writes under " + prefix);
  // The claim is made per file, extension included. A path repeated in the entry's own "also" list
  // fails too, because the first copy has already claimed it.
  for (const auto& rp : outputFiles(j)) {
    if (auto it = owner.find(rp); it != owner.end())
      throw RecipeError("output " + rp + " is already made by an entry of " + it->second);
    owner[rp] = j.file;
  }
  j.cost = jobCost(*j.kind);
}

// Reads and checks every recipe before anything is drawn, so that a bad file stops the build
// early. Returns the number of faults, each already printed.
int readJobs(const std::vector<fs::path>& files, std::vector<Job>& jobs) {
  // Shared by all files, so clashes between two recipes are found as well.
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
        readEntry(j, owner);
      } catch (const std::exception& e) {
        // The index counts from 0. The path is left out when the entry failed before it was known.
        std::fprintf(stderr, "asset_gen: %s entry %zu%s: %s\n", f.string().c_str(), i,
                     j.path.empty() ? "" : (" (" + j.path + ")").c_str(), e.what());
        ++errors;
        continue;
      }
      jobs.push_back(std::move(j));
    }
  }
  return errors;
}

// A case-sensitive substring test on the main path: "Eggs/A" matches "Sprites/Eggs/Air". An empty
// filter matches everything.
bool matchesOnly(const Job& j, const Options& opt) {
  return opt.only.empty() || j.path.find(opt.only) != std::string::npos;
}

void listPaths(const std::vector<Job>& jobs, const Options& opt) {
  for (const auto& j : jobs) {
    if (!matchesOnly(j, opt)) continue;
    std::printf("%s\n", j.path.c_str());
    for (const auto& a : j.also) std::printf("%s\n", a.c_str());
  }
}

// ---- deciding what to draw ----------------------------------------------------------------

// SDL for the PNG codec, and the fonts every text and emoji picture needs.
bool startMedia() {
  // No subsystem is asked for, so no display or sound device is needed.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "asset_gen: SDL_Init: %s\n", SDL_GetError());
    return false;
  }
  IMG_Init(IMG_INIT_PNG);
  try {
    initFonts();
    // Fail at once with a clear message rather than once per picture.
    findFont("emoji");
    findFont("text");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset_gen: %s\n", e.what());
    return false;
  }
  return true;
}

// Undoes startMedia in reverse. Call it after the workers have been joined, since they may still
// use fonts.
void stopMedia() {
  shutdownFonts();
  IMG_Quit();
  SDL_Quit();
}

// What besides its recipe entry decides an output's bytes.
struct Environment {
  std::string sprites;  // the fonts
};

std::string stampHash(const Job& j, const Environment& env, const Options& opt) {
  std::string key = std::to_string(kGeneratorVersion) + "|" + j.kind->name + "|" +
                    std::to_string(j.kind->version) + "|" + j.entry.dump() + "|" +
                    (j.kind->output == Output::Sprite ? env.sprites : "");
  // A packed copy asked for or no longer asked for redraws the entry, so its files follow.
  const std::vector<std::string> written = writtenFiles(j, opt);
  for (size_t i = outputFiles(j).size(); i < written.size(); ++i)
    key += "|" + written[i] + ":" + std::to_string(platform::kPackedPictureVersion);
  if (j.kind->file) key += "|" + fileFingerprint(j.kind->file(Params(j.entry)));
  return hex(hashString(key));
}

bool upToDate(const Job& j, const Options& opt) {
  std::ifstream st(stampPath(opt.out, j.path));
  std::string h;
  bool fresh = std::getline(st, h) && h == j.hash;
  for (const auto& f : writtenFiles(j, opt)) fresh = fresh && fs::exists(opt.out / f);
  return fresh;
}

struct Plan {
  std::vector<size_t> todo;  // indices into the jobs, long ones first
  // selected equals upToDate + sprites + sounds. Font files are counted under sprites, and the
  // workers in drawAll count the same way.
  size_t selected = 0, upToDate = 0, sprites = 0, sounds = 0;
};

Plan planJobs(std::vector<Job>& jobs, const Options& opt, const Environment& env) {
  Plan plan;
  for (auto& j : jobs) {
    if (!matchesOnly(j, opt)) continue;
    ++plan.selected;
    j.hash = stampHash(j, env, opt);
    if (!opt.force && upToDate(j, opt)) {
      j.skipped = true;
      ++plan.upToDate;
    } else {
      plan.todo.push_back(size_t(&j - jobs.data()));
      (j.kind->output == Output::Sound ? plan.sounds : plan.sprites)++;
    }
  }
  // Long jobs first keep every core busy to the end.
  std::stable_sort(plan.todo.begin(), plan.todo.end(),
                   [&](size_t a, size_t b) { return jobs[a].cost > jobs[b].cost; });
  return plan;
}

// ---- drawing --------------------------------------------------------------------------------

// Draws one entry, writes its files and then its stamp. Returns the context's note.
std::string drawJob(const Job& j, const Options& opt, const fs::path& tmpDir) {
  Params p(j.entry);
  Context ctx;
  ctx.path = j.path;
  ctx.seed = hashString(j.path + "#" + std::to_string(p.integer("seed", 0)));
  ctx.tmpDir = tmpDir;
  std::vector<std::string> outs = outputFiles(j);
  if (j.kind->output == Output::Sprite) {
    Picture pic = j.kind->sprite(p, ctx);
    finishPicture(pic.canvas, p);
    for (const auto& f : outs) savePng(opt.out / f, pic);
    for (const auto& p : outputPaths(j))
      if (packedPath(p, opt)) savePacked(opt.out / (p + ".png"), opt.out / (p + ".pixels"));
  } else if (j.kind->output == Output::Sound) {
    Sound s = j.kind->sound(p, ctx);
    if (s.frames() == 0) throw std::runtime_error("the sound came out empty");
    auto bytes = encodeOgg(s);
    for (const auto& f : outs) writeFileAtomic(opt.out / f, bytes);
  } else {
    std::string data = readFile(j.kind->file(p));
    if (data.empty()) throw std::runtime_error("source file is empty or unreadable");
    for (const auto& f : outs) writeFileAtomic(opt.out / f, std::vector<uint8_t>(data.begin(), data.end()));
  }
  // Files the entry wrote before and writes no more (a sound that changed format) go.
  outs = writtenFiles(j, opt);
  {
    std::ifstream old(stampPath(opt.out, j.path));
    std::string line;
    std::getline(old, line);
    while (std::getline(old, line)) {
      std::error_code ec;
      if (!line.empty() && std::find(outs.begin(), outs.end(), line) == outs.end())
        fs::remove(opt.out / line, ec);
    }
  }
  std::string stamp = j.hash + "\n";
  for (const auto& f : outs) stamp += f + "\n";
  writeFileAtomic(stampPath(opt.out, j.path), std::vector<uint8_t>(stamp.begin(), stamp.end()));
  return ctx.note;
}

struct Outcome {
  std::vector<std::string> failures;
  // A set, so a remark made by many jobs is printed once.
  std::set<std::string> notes;
};

// Jobs finished so far, counted by the workers.
struct Progress {
  std::atomic<size_t> sprites{0}, sounds{0};
};

// Prints a line per tenth of the work, which keeps the build log short but alive, until all of
// it is done.
void showProgress(const Progress& done, const Plan& plan, bool quiet) {
  size_t total = plan.todo.size(), lastShown = 0;
  while (total > 0) {
    size_t ds = done.sprites.load(), dn = done.sounds.load();
    // Failed jobs are counted too, otherwise this loop would never end after an error. It waits in
    // quiet mode as well.
    bool finished = ds + dn >= total;
    // With 45 jobs a line appears after at least 4 more; below 10 jobs the step is 1.
    if (!quiet && (finished || ds + dn >= lastShown + std::max<size_t>(1, total / 10))) {
      lastShown = ds + dn;
      std::printf("asset_gen: %zu/%zu sprites, %zu/%zu sounds\n", ds, plan.sprites, dn, plan.sounds);
      std::fflush(stdout);
    }
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Draws the planned jobs on a pool of threads, printing progress from this one.
Outcome drawAll(const std::vector<Job>& jobs, const Plan& plan, const Options& opt) {
  const auto& todo = plan.todo;
  int nThreads = opt.jobs > 0 ? opt.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  nThreads = std::max(1, std::min<int>(nThreads, int(std::max<size_t>(1, todo.size()))));
  fs::path tmpRoot = opt.out / ".tmp";
  std::atomic<size_t> next{0};
  Progress done;
  std::mutex logMutex;
  Outcome outcome;

  auto worker = [&](int index) {
    fs::path tmpDir = tmpRoot / std::to_string(index);
    std::error_code ec;
    fs::create_directories(tmpDir, ec);
    while (true) {
      size_t k = next.fetch_add(1);
      if (k >= todo.size()) break;
      const Job& j = jobs[todo[k]];
      try {
        std::string note = drawJob(j, opt, tmpDir);
        if (!note.empty()) {
          std::lock_guard<std::mutex> lock(logMutex);
          outcome.notes.insert(note);
        }
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(logMutex);
        outcome.failures.push_back(j.file + " (" + j.path + "): " + e.what());
      }
      (j.kind->output == Output::Sound ? done.sounds : done.sprites)++;
    }
  };

  if (!opt.quiet)
    std::printf("asset_gen: %zu outputs, %zu up to date, drawing %zu sprites and %zu sounds on %d threads\n",
                plan.selected, plan.upToDate, plan.sprites, plan.sounds, todo.empty() ? 0 : nThreads);
  std::vector<std::thread> threads;
  if (!todo.empty())
    for (int i = 0; i < nThreads; ++i) threads.emplace_back(worker, i);
  showProgress(done, plan, opt.quiet);
  for (auto& t : threads) t.join();
  std::error_code ec;
  fs::remove_all(tmpRoot, ec);
  return outcome;
}

// ---- pruning --------------------------------------------------------------------------------

// Deletes the files a stale stamp recorded, then the stamp. Only files this generator wrote are
// removed; their paths are checked like recipe paths.
void removeStamped(const fs::path& out, const fs::path& stamp) {
  std::error_code ec;
  std::ifstream st(stamp);
  std::string line;
  // Skips the hash line.
  std::getline(st, line);
  while (std::getline(st, line)) {
    size_t dot = line.rfind('.');
    std::string res = dot == std::string::npos ? line : line.substr(0, dot);
    try {
      checkResourcePath(res);
      // A file that is already gone is no error. A line that fails the path check is passed over
      // and the rest still handled.
      fs::remove(out / line, ec);
    } catch (const RecipeError&) {
    }
  }
  st.close();
  fs::remove(stamp, ec);
}

// Removes the outputs of entries no recipe holds any more; returns how many.
size_t pruneStale(const std::vector<Job>& jobs, const fs::path& out) {
  if (!fs::exists(out / ".stamps")) return 0;
  std::set<std::string> live;
  // Built from all jobs, not just the filtered ones, and from main paths alone, since copies have
  // no stamp.
  for (const auto& j : jobs) live.insert(j.path);
  std::vector<fs::path> stale;
  for (const auto& e : fs::recursive_directory_iterator(out / ".stamps")) {
    if (!e.is_regular_file() || e.path().extension() != ".stamp") continue;
    std::string rel = fs::relative(e.path(), out / ".stamps").generic_string();
    // Drops the 6 characters of ".stamp", leaving the resource path to look up.
    rel.resize(rel.size() - 6);
    if (!live.count(rel)) stale.push_back(e.path());
  }
  // Deleting waits until the walk is over, so the iterator never runs over a changing folder.
  for (const auto& sp : stale) removeStamped(out, sp);
  return stale.size();
}

}  // namespace

int runGenerator(const Options& opt) {
  auto t0 = std::chrono::steady_clock::now();
  std::vector<fs::path> files = recipeFiles(opt.recipes);
  if (files.empty()) {
    std::fprintf(stderr, "asset_gen: no recipe files given\n");
    return 2;
  }
  std::vector<Job> jobs;
  if (readJobs(files, jobs)) return 1;
  if (opt.list) {
    listPaths(jobs, opt);
    return 0;
  }
  if (opt.out.empty()) {
    std::fprintf(stderr, "asset_gen: --out FOLDER is required\n");
    return 2;
  }
  if (!startMedia()) return 1;

  Environment env;
  env.sprites = fileFingerprint(findFont("emoji")) + "|" + fileFingerprint(findFont("text"));
  Plan plan = planJobs(jobs, opt, env);
  Outcome outcome = drawAll(jobs, plan, opt);
  size_t removed = opt.prune && opt.only.empty() ? pruneStale(jobs, opt.out) : 0;
  stopMedia();

  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (const auto& n : outcome.notes) std::printf("asset_gen: note: %s\n", n.c_str());
  for (const auto& f : outcome.failures) std::fprintf(stderr, "asset_gen: error: %s\n", f.c_str());
  if (!opt.quiet)
    std::printf("asset_gen: done in %.2f s: %zu drawn, %zu up to date, %zu removed, %zu failed\n", secs,
                plan.todo.size() - outcome.failures.size(), plan.upToDate, removed, outcome.failures.size());
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace assetgen
