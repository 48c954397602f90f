// Checks the generated art and sound, and the generator's determinism, incrementality and errors.
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/PackedPicture.h"
#include "support/Files.h"

// POSIX leaves it to the program to declare this; `runGenerator` hands it to the child when no
// environment of its own is given.
extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kGenerator = fs::path(VANTRY_BINARY_DIR) / "tools" / "asset_gen" / "asset_gen";
const fs::path kRecipes = fs::path(VANTRY_SOURCE_DIR) / "assets" / "art";
// Filled by the vantry_assets target before the tests run. Checks of the finished art look here,
// while tests that draw write into a `TempDir`.
const fs::path kGenerated = fs::path(VANTRY_BINARY_DIR) / "assets";

// `code` stays -1 when the generator could not be started or was ended by a signal, so it cannot
// be mistaken for an exit status, which is 0 to 255.
struct RunResult {
  int code = -1;
  std::string out, err;
};

// Reads until end of file, which comes only when no process holds the pipe's write end open any
// more.
std::string slurp(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, size_t(n));
  return s;
}

// Runs the generator with argv (no shell), collecting both streams; `env` replaces the environment.
RunResult runGenerator(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  // Errors go to a file and not to a second pipe: with only stdout to drain, the child cannot
  // block on a full error pipe while the parent waits for output. The process id in the name keeps
  // test processes that run side by side apart.
  fs::path errFile = fs::temp_directory_path() / ("asset_gen_err_" + std::to_string(getpid()));
  int outPipe[2];
  if (pipe(outPipe) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // In the child, stdout becomes the write end of the pipe, and the read end, which only the
  // parent uses, is closed.
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&fa, outPipe[0]);
  posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {kGenerator.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into the strings of `all`, so the vector must be complete before this loop
  // and must live until the spawn returns. The list has to end with a null pointer.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // `posix_spawn` takes pointers to non-const characters, so the const `env` is copied first.
  std::vector<std::string> envStore = env;
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  // An empty `env` means that the child inherits this process's environment; a list with entries
  // replaces it entirely. A failure comes back as the return value.
  int rc =
      posix_spawn(&pid, kGenerator.c_str(), &fa, nullptr, argv.data(), env.empty() ? environ : envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent's copy of the write end has to go before `slurp`, or the read would never see end
  // of file.
  close(outPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    r.err = "cannot start " + kGenerator.string();
    return r;
  }
  // Output is drained before `waitpid`: a child blocked on a full pipe would never exit, and both
  // sides would wait for each other.
  r.out = slurp(outPipe[0]);
  close(outPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream e(errFile);
  r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  fs::remove(errFile);
  return r;
}

// A file that cannot be opened gives an empty vector, which the size checks in `pngInfo` and
// `oggInfo` then turn down.
std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores numbers with the high byte first: 00 00 01 2C is 300. The caller must make sure that
// four bytes exist at `at`. Each byte is widened before the shift, since a value of 0x80 or more
// moved up by 24 would not fit a signed int.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
// Ogg stores numbers with the low byte first: 44 AC 00 00 is 44100. The caller checks the bounds
// here as well.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// `colorType` holds the PNG code, where 2 is RGB and 6 is RGB with alpha; it stays -1 when the
// header cannot be read.
struct PngInfo {
  bool ok = false;
  uint32_t w = 0, h = 0;
  int colorType = -1;
};
PngInfo pngInfo(const fs::path& p) {
  auto b = readBytes(p);
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngInfo i;
  // 33 bytes are the 8-byte signature and the whole IHDR chunk: length 4, type 4, data 13,
  // checksum 4. The chunk's type therefore sits at 12, the width at 16, the height at 20 and the
  // colour type at 25.
  if (b.size() < 33 || std::memcmp(b.data(), sig, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
    return i;
  // These are filled in before the end of the file is checked, so they may be set while `ok` is
  // false; callers test `ok` first.
  i.w = be32(b, 16), i.h = be32(b, 20), i.colorType = b[25];
  // The file must end with its IEND chunk: a truncated write would not.
  i.ok = b.size() > 45 && std::memcmp(b.data() + b.size() - 8, "IEND", 4) == 0;
  return i;
}

// What a player reads of an Ogg Vorbis file: the identification header on the first page and
// the sample count on the last, which must close the stream (a truncated write would not).
struct OggInfo {
  bool ok = false;
  int channels = 0, rate = 0;
  double seconds = 0;
};
OggInfo oggInfo(const fs::path& p) {
  auto b = readBytes(p);
  OggInfo o;
  // 58 bytes are the smallest first page: a 27-byte page header, one segment table entry and the
  // 30-byte identification header. The minimum also keeps the subtraction of 27 below from
  // wrapping around.
  if (b.size() < 58 || std::memcmp(b.data(), "OggS", 4) != 0) return o;
  // Byte 26 holds the number of entries in the segment table that follows the page header, so with
  // one entry the packet starts at 28.
  const size_t id = 27 + b[26];
  // The packet opens with type 1 and the word vorbis. Sixteen bytes must be there because the
  // rate, read below, takes up bytes 12 to 15.
  if (id + 16 > b.size() || b[id] != 1 || std::memcmp(b.data() + id + 1, "vorbis", 6) != 0) return o;
  o.channels = b[id + 11];
  o.rate = int(le32(b, id + 12));
  // Searches backwards for the last page. Starting 27 bytes before the end leaves room for a full
  // page header, so the reads after the loop stay in range; the first page, already checked, stops
  // the search at 0 at the latest.
  size_t last = b.size() - 27;
  while (last > 0 && std::memcmp(b.data() + last, "OggS", 4) != 0) --last;
  // Bit 0x04 of the header's flag byte marks the page that ends the stream.
  const bool endOfStream = (b[last + 5] & 0x04) != 0;
  // The page's 64-bit position is put together from two halves, low one first. For Vorbis it
  // counts samples per channel, so 441000 at 44100 Hz makes 10 seconds, for mono and stereo alike.
  uint64_t frames = le32(b, last + 6) | uint64_t(le32(b, last + 10)) << 32;
  o.ok = endOfStream && o.rate > 0 && o.channels > 0;
  if (o.ok) o.seconds = double(frames) / o.rate;
  return o;
}

std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string l;
  while (std::getline(ss, l))
    if (!l.empty()) out.push_back(l);
  return out;
}

// `rfind` with position 0 matches only at the start, so this tests for a prefix. A resource
// outside Sprites/ and Sounds/ is taken for a font.
std::string extensionFor(const std::string& resource) {
  if (resource.rfind("Sprites/", 0) == 0) return ".png";
  if (resource.rfind("Sounds/", 0) == 0) return ".ogg";
  return ".ttf";
}

// Every entry of every recipe file, by resource path.
std::map<std::string, nlohmann::json> allEntries() {
  std::map<std::string, nlohmann::json> m;
  for (const auto& f : fs::directory_iterator(kRecipes)) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    // An entry whose path was seen before replaces the earlier one, and an entry without a path
    // throws.
    for (const auto& e : nlohmann::json::parse(in)) m[e.at("path").get<std::string>()] = e;
  }
  return m;
}

// Owns a fresh folder for the life of the object. Removal uses the overload with an error code, so
// a failure there does not throw out of the destructor.
class TempDir {
 public:
  TempDir() : path_(testing_support::makeTempDir("asset_gen_test")) {}
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Replaces any earlier content. The stream closes on return, so a generator started afterwards
// reads the complete recipe.
void writeRecipe(const fs::path& file, const nlohmann::json& entries) {
  std::ofstream out(file);
  out << entries.dump(2);
}

// Takes the word in front of the first " drawn": in "x 13 drawn" that is found at 4 and the space
// before the number at 1, which leaves two characters from 2, "13". With no space before the
// number, `npos + 1` wraps to 0 and the text is read from its start. -1 means no count was
// printed, unlike a count of 0.
int drawnCount(const std::string& out) {
  auto at = out.find(" drawn");
  if (at == std::string::npos) return -1;
  auto start = out.rfind(' ', at - 1);
  return std::stoi(out.substr(start + 1, at - start - 1));
}

}  // namespace

TEST(AssetGen, EveryListedOutputIsAValidFileOfPlausibleSize) {
  RunResult list = runGenerator({"--list", kRecipes.string()});
  ASSERT_EQ(list.code, 0) << list.err;
  auto paths = lines(list.out);
  // Without a lower limit, an empty listing would skip the loop and its checks.
  ASSERT_GT(paths.size(), 500u);
  size_t animals = 0, voices = 0;
  for (const auto& res : paths) {
    fs::path file = kGenerated / (res + extensionFor(res));
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: build the vantry_assets target";
    if (res.rfind("Sprites/", 0) == 0) {
      PngInfo i = pngInfo(file);
      ASSERT_TRUE(i.ok) << file << " is not a complete PNG";
      EXPECT_GE(i.w, 8u) << res;
      EXPECT_GE(i.h, 8u) << res;
      EXPECT_LE(i.w, 4096u) << res;
      EXPECT_LE(i.h, 4096u) << res;
      if (res.rfind("Sprites/Animals/", 0) == 0) {
        ++animals;
        EXPECT_EQ(i.w, 300u) << res;
        EXPECT_EQ(i.colorType, 6) << res << " needs an alpha channel";
      }
      if (res.rfind("Sprites/Backgrounds/0000", 0) == 0) {
        // Shown at scale 0.79 over a screen about 8 x 14.5 units (100 pixels a unit), drifting sideways.
        EXPECT_GE(i.w * 0.79, 1000) << res;
        // 14.5 units at 100 pixels each are 1450 pixels, so at scale 0.79 the picture must be at
        // least 1836 pixels high. The width limit of 1000 leaves 200 pixels beyond the 800 of the
        // screen for the drift.
        EXPECT_GE(i.h * 0.79, 1450) << res;
        EXPECT_EQ(i.colorType, 2) << res << " is a full-screen backdrop without alpha";
      }
      if (res.rfind("Sprites/Digits/", 0) == 0) {
        EXPECT_GE(i.h, 40u) << res;
        EXPECT_LE(i.h, 90u) << res;
      }
    } else if (res.rfind("Sounds/", 0) == 0) {
      OggInfo w = oggInfo(file);
      ASSERT_TRUE(w.ok) << file << " is not a whole Ogg Vorbis stream";
      EXPECT_EQ(w.rate, 44100) << res;
      EXPECT_TRUE(w.channels == 1 || w.channels == 2) << res;
      EXPECT_GT(w.seconds, 0.02) << res;
      // Music has a range of its own, 8 to 20 seconds; other sounds only have an upper limit of 6.
      if (res.rfind("Sounds/Music/", 0) == 0) {
        EXPECT_GE(w.seconds, 8.0) << res;
        EXPECT_LE(w.seconds, 20.0) << res;
      } else {
        EXPECT_LE(w.seconds, 6.0) << res;
      }
      if (res.rfind("Sounds/Animals/", 0) == 0) ++voices;
    } else {
      // Fonts are not parsed; the size only rules out an empty or stub file.
      EXPECT_GT(fs::file_size(file), 10000u) << res;
    }
  }
  // The two counts must agree with the album: one picture and one voice for each animal.
  EXPECT_EQ(animals, 117u);
  EXPECT_EQ(voices, 117u);
  EXPECT_TRUE(fs::exists(kGenerated / "Fonts" / "DejaVuSans-Bold.ttf"));
}

// A handful of real recipes, one of each costly kind, with a smaller background to stay quick.
class AssetGenSample : public ::testing::Test {
 protected:
  void SetUp() override {
    auto entries = allEntries();
    nlohmann::json sample = nlohmann::json::array();
    for (const char* p :
         {"Sprites/Animals/lion-0002-L", "Sprites/Animals/dragon_fly-0001-GW",
          "Sprites/Animals/seahorse-0001-S", "Sprites/Eggs/Golden", "Sprites/Eggs/Crack3", "Sprites/Digits/7",
          "Sprites/UI/ButtonPlay", "Sprites/Names/000007", "Sprites/Zibbets/Sliced/000010_01",
          "Sounds/Animals/cow-0001-L", "Sounds/Eggs/Hit", "Sounds/Music/Album"}) {
      // A fatal failure in `SetUp` keeps the test body from running on an incomplete sample.
      ASSERT_TRUE(entries.count(p)) << p << " is no longer in the recipes; pick another sample";
      sample.push_back(entries[p]);
    }
    // Twelve entries are taken as they are and this background is the thirteenth, which is the
    // count the tests below expect to be drawn.
    nlohmann::json bg = entries.at("Sprites/Backgrounds/000015-AGLSW");
    bg["size"] = {300, 370};
    sample.push_back(bg);
    recipe_ = dir_.path() / "sample.json";
    writeRecipe(recipe_, sample);
  }
  // Lists files relative to `root` so that two output folders can be compared, and sorts them
  // because directory order is unspecified. Files under .stamps are left out, as they are the
  // generator's records and not its pictures or sounds.
  std::vector<fs::path> outputs(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().string().find("/.stamps/") == std::string::npos)
        files.push_back(fs::relative(e.path(), root));
    std::sort(files.begin(), files.end());
    return files;
  }

  TempDir dir_;
  fs::path recipe_;
};

TEST_F(AssetGenSample, SameRecipesGiveTheSameBytes) {
  fs::path a = dir_.path() / "a", b = dir_.path() / "b";
  // Four jobs against one: the bytes must not depend on the order in which parallel work finishes.
  RunResult ra = runGenerator({"--jobs", "4", "--out", a.string(), recipe_.string()});
  ASSERT_EQ(ra.code, 0) << ra.err;
  RunResult rb = runGenerator({"--jobs", "1", "--out", b.string(), recipe_.string()});
  ASSERT_EQ(rb.code, 0) << rb.err;
  auto filesA = outputs(a), filesB = outputs(b);
  // Equal lists are required first, since the loop below opens each name in both folders.
  ASSERT_EQ(filesA, filesB);
  EXPECT_EQ(filesA.size(), 16u);  // thirteen entries; the three animals also as sliced copies
  for (const auto& f : filesA)
    EXPECT_EQ(readBytes(a / f), readBytes(b / f)) << f << " differs between two runs";
}

TEST_F(AssetGenSample, SecondRunRedrawsNothingAndAChangedEntryRedrawsOnlyItself) {
  fs::path out = dir_.path() / "out";
  RunResult first = runGenerator({"--out", out.string(), recipe_.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(drawnCount(first.out), 13) << first.out;
  fs::path egg = out / "Sprites" / "Eggs" / "Golden.png";
  auto eggTime = fs::last_write_time(egg);

  RunResult second = runGenerator({"--out", out.string(), recipe_.string()});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(drawnCount(second.out), 0) << second.out;
  // The count alone is the generator's own word; the unchanged write time shows that the file was
  // left alone.
  EXPECT_EQ(fs::last_write_time(egg), eggTime);

  // Change one entry: only it is drawn again.
  std::ifstream in(recipe_);
  nlohmann::json sample = nlohmann::json::parse(in);
  in.close();
  for (auto& e : sample)
    if (e["path"] == "Sprites/Digits/7") e["color"] = "#ff0000";
  writeRecipe(recipe_, sample);
  RunResult third = runGenerator({"--out", out.string(), recipe_.string()});
  ASSERT_EQ(third.code, 0) << third.err;
  EXPECT_EQ(drawnCount(third.out), 1) << third.out;
  EXPECT_EQ(fs::last_write_time(egg), eggTime);

  // A deleted output is drawn again even though its stamp matches.
  fs::remove(egg);
  RunResult fourth = runGenerator({"--out", out.string(), recipe_.string()});
  // Only the egg counts: the digit changed above was drawn in the third run and is up to date
  // again.
  EXPECT_EQ(drawnCount(fourth.out), 1) << fourth.out;
  EXPECT_TRUE(fs::exists(egg));
}

// Pictures under a packed prefix get a packed copy that reads back as their PNG decodes; the
// copy follows the option: made when asked, kept while asked, gone once no longer asked.
TEST_F(AssetGenSample, PackedCopiesOfThePicturesAskedForFollowTheOption) {
  fs::path out = dir_.path() / "out";
  const fs::path png = out / "Sprites" / "UI" / "ButtonPlay.png",
                 packed = out / "Sprites" / "UI" / "ButtonPlay.pixels";
  RunResult first = runGenerator({"--packed", "Sprites/UI/", "--out", out.string(), recipe_.string()});
  ASSERT_EQ(first.code, 0) << first.err;
  ASSERT_TRUE(fs::exists(packed));
  EXPECT_FALSE(fs::exists(out / "Sprites" / "Eggs" / "Golden.pixels")) << "not under the prefix";
  std::string error;
  // Both surfaces are freed on every way out, including a failed ASSERT, which returns from the
  // test at once.
  std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> fromPng(IMG_Load(png.string().c_str()),
                                                                   &SDL_FreeSurface),
      fromPacked(platform::readPackedPicture(packed.string(), fs::file_size(png), error), &SDL_FreeSurface);
  ASSERT_NE(fromPng, nullptr);
  ASSERT_NE(fromPacked, nullptr) << error;
  // Raw bytes can only be compared when both surfaces lay out their pixels alike.
  ASSERT_EQ(fromPacked->format->format, fromPng->format->format);
  ASSERT_EQ(fromPacked->h, fromPng->h);
  // Rows are compared one by one over width times bytes per pixel, because each surface may pad
  // its rows differently and the padding is not part of the picture.
  for (int y = 0; y < fromPng->h; ++y)
    ASSERT_EQ(std::memcmp(static_cast<const uint8_t*>(fromPng->pixels) + y * fromPng->pitch,
                          static_cast<const uint8_t*>(fromPacked->pixels) + y * fromPacked->pitch,
                          static_cast<size_t>(fromPng->w) * fromPng->format->BytesPerPixel),
              0)
        << "row " << y;

  RunResult again = runGenerator({"--packed", "Sprites/UI/", "--out", out.string(), recipe_.string()});
  EXPECT_EQ(drawnCount(again.out), 0) << again.out;
  fs::remove(packed);
  RunResult lost = runGenerator({"--packed", "Sprites/UI/", "--out", out.string(), recipe_.string()});
  // ButtonPlay is the sample's only entry under the prefix, so a lost packed copy counts as one
  // entry drawn, although its PNG is still there.
  EXPECT_EQ(drawnCount(lost.out), 1) << lost.out;
  EXPECT_TRUE(fs::exists(packed));
  RunResult dropped = runGenerator({"--out", out.string(), recipe_.string()});
  // Dropping the option also counts as a change to that one entry: the packed copy goes and the
  // PNG stays.
  EXPECT_EQ(drawnCount(dropped.out), 1) << dropped.out;
  EXPECT_FALSE(fs::exists(packed));
  EXPECT_TRUE(fs::exists(png));
}

TEST_F(AssetGenSample, PruneRemovesOnlyOutputsNoRecipeMakes) {
  fs::path out = dir_.path() / "out";
  ASSERT_EQ(runGenerator({"--out", out.string(), recipe_.string()}).code, 0);
  fs::path foreign = out / "Sprites" / "Keep.png";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // generator runs.
  std::ofstream(foreign) << "not ours";
  std::ifstream in(recipe_);
  nlohmann::json sample = nlohmann::json::parse(in);
  in.close();
  nlohmann::json kept = nlohmann::json::array();
  // Golden was drawn by the first run and so has a stamp; leaving it out of the recipe makes it an
  // output that no entry claims.
  for (auto& e : sample)
    if (e["path"] != "Sprites/Eggs/Golden") kept.push_back(e);
  writeRecipe(recipe_, kept);
  RunResult r = runGenerator({"--prune", "--out", out.string(), recipe_.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(out / "Sprites" / "Eggs" / "Golden.png"));
  EXPECT_TRUE(fs::exists(out / "Sprites" / "Eggs" / "Crack3.png"));
  EXPECT_TRUE(fs::exists(foreign)) << "files without a stamp are not the generator's to delete";
}

TEST(AssetGen, BadRecipesFailWithAClearMessageAndKeepExistingOutputs) {
  struct Case {
    const char* name;
    // The braces decide the JSON type: three opening ones make a list holding an object, two make
    // a bare object, which is what the "not a list" case needs.
    nlohmann::json entries;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unknown kind", {{{"path", "Sprites/X"}, {"kind", "painting"}}}, "unknown kind \"painting\""},
      {"path climbs out",
       {{{"path", "Sprites/../../etc/x"}, {"kind", "digit"}, {"char", "1"}}},
       "relative segment"},
      {"absolute path", {{{"path", "/tmp/x"}, {"kind", "digit"}, {"char", "1"}}}, "must start with Sprites/"},
      {"missing path", {{{"kind", "digit"}, {"char", "1"}}}, "'path' is required"},
      {"sound kind under Sprites",
       {{{"path", "Sprites/Beep"}, {"kind", "tone"}, {"layers", nlohmann::json::array()}}},
       "writes under Sounds/"},
      {"copy under another root",
       {{{"path", "Sprites/A"}, {"kind", "digit"}, {"char", "1"}, {"also", {"Sounds/A"}}}},
       "writes under Sprites/"},
      {"duplicate output",
       {{{"path", "Sprites/D"}, {"kind", "digit"}, {"char", "1"}},
        {{"path", "Sprites/D"}, {"kind", "digit"}, {"char", "2"}}},
       "already made"},
      {"not a list", {{"path", "Sprites/D"}}, "must hold a list"},
  };
  // Failures found while drawing are reported per entry and leave the rest alone.
  const std::vector<Case> drawCases = {
      {"bad colour",
       {{{"path", "Sprites/C"}, {"kind", "digit"}, {"char", "1"}, {"color", "red"}}},
       "must start with '#'"},
      {"cry without calls", {{{"path", "Sounds/V"}, {"kind", "cry"}}}, "'calls' must list"},
      {"cry of an unknown source",
       {{{"path", "Sounds/V"}, {"kind", "cry"}, {"calls", {{{"source", "song"}}}}}},
       "must be voiced, whistle"},
      {"cry with a formant out of range",
       {{{"path", "Sounds/V"}, {"kind", "cry"}, {"calls", {{{"formants", {{800, 99999}}}}}}}},
       "'formants' must be"},
      {"cry pitched below hearing",
       {{{"path", "Sounds/V"}, {"kind", "cry"}, {"calls", {{{"pitch", 2}}}}}},
       "'pitch' values must be 10..16000"},
      {"cry too long",
       {{{"path", "Sounds/V"}, {"kind", "cry"}, {"calls", {{{"length", 60}}}}}},
       "length 0..6 s"},
      {"missing glyph", {{{"path", "Sprites/E"}, {"kind", "emoji"}, {"glyph", "Q"}}}, "no glyph"},
      {"clip art outside the library",
       {{{"path", "Sprites/K"}, {"kind", "clipart"}, {"svg", "animals/../../../../etc/x.svg"}}},
       "'..' segments"},
      {"absolute clip art",
       {{{"path", "Sprites/K"}, {"kind", "clipart"}, {"svg", "/etc/x.svg"}}},
       "relative path"},
      {"missing clip art",
       {{{"path", "Sprites/K"}, {"kind", "clipart"}, {"svg", "animals/no_such_animal.svg"}}},
       "install openclipart-svg"},
      {"unknown habitat",
       {{{"path", "Sprites/Egg"}, {"kind", "egg"}, {"habitat", "Moon"}}},
       "unknown habitat"},
      {"bad habitat code",
       {{{"path", "Sprites/B"}, {"kind", "background"}, {"codes", "AX"}, {"size", {64, 64}}}},
       "habitat code 'X'"},
      {"loop too long",
       {{{"path", "Sounds/M"}, {"kind", "music"}, {"tempo", 60}, {"bars", 40}}},
       "4 to 30 seconds"},
  };
  TempDir dir;
  fs::path out = dir.path() / "out";
  fs::path good = dir.path() / "good.json";
  // The explicit `array` keeps the single entry wrapped in a list, the form a recipe file must
  // have.
  writeRecipe(good, nlohmann::json::array({{{"path", "Sprites/Keep"}, {"kind", "digit"}, {"char", "5"}}}));
  ASSERT_EQ(runGenerator({"--out", out.string(), good.string()}).code, 0);
  auto keep = readBytes(out / "Sprites" / "Keep.png");
  for (const auto* table : {&cases, &drawCases})
    for (const auto& c : *table) {
      fs::path bad = dir.path() / "bad.json";
      writeRecipe(bad, c.entries);
      // The good recipe is passed along with the bad one and pruning is on, so Keep.png is put at
      // risk in each round. Exit status 1 is expected from both tables.
      RunResult r = runGenerator({"--prune", "--out", out.string(), good.string(), bad.string()});
      EXPECT_EQ(r.code, 1) << c.name;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
      EXPECT_EQ(readBytes(out / "Sprites" / "Keep.png"), keep) << c.name << " damaged an existing output";
    }
}

TEST(AssetGen, ClipArtWithoutRsvgConvertFailsNamingThePackage) {
  TempDir dir;
  fs::path recipe = dir.path() / "clip.json";
  auto entries = allEntries();
  writeRecipe(recipe, nlohmann::json::array({entries.at("Sprites/Animals/seahorse-0001-S")}));
  fs::path emptyBin = dir.path() / "bin";
  fs::create_directories(emptyBin);
  // PATH becomes the child's only variable and names an empty folder, so no helper program can be
  // found. The generator itself still starts, because it is spawned by its full path.
  RunResult r =
      runGenerator({"--out", (dir.path() / "out").string(), recipe.string()}, {"PATH=" + emptyBin.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("rsvg-convert is not installed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("librsvg2-bin"), std::string::npos) << r.err;
  // The failed entry must not leave a picture behind under its final name.
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "Sprites" / "Animals" / "seahorse-0001-S.png"));
}

TEST(AssetGen, ContactSheetShowsEveryAnimalOrSaysWhatIsMissing) {
  TempDir dir;
  fs::path sheet = dir.path() / "animals.png";
  // No recipe is given: the sheet is made from the pictures already in the output folder.
  RunResult r = runGenerator({"--out", kGenerated.string(), "--sheet", sheet.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("117 animals"), std::string::npos) << r.out;
  PngInfo i = pngInfo(sheet);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.colorType, 2);
  // 117 pictures at ten to a row fill eleven rows and put seven in a twelfth, so the sheet is
  // taller than wide.
  EXPECT_GT(i.h, i.w) << "twelve rows of ten";

  // This folder is never created, so there are no pictures to show and the run has to fail with a
  // hint.
  RunResult empty = runGenerator({"--out", (dir.path() / "nothing").string(), "--sheet", sheet.string()});
  EXPECT_EQ(empty.code, 1);
  EXPECT_NE(empty.err.find("generate the assets first"), std::string::npos) << empty.err;
}
