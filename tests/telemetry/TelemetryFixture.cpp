#include "TelemetryFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/engine/Registry.h"

// POSIX leaves it to the program to declare this variable. It is read below to build the child's
// environment.
extern char** environ;

namespace telemetrytest {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

std::string makeTempDir() { return testing_support::makeTempDir("vantry-telemetry"); }

// The parent folders are created first because ofstream does not create them.
void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// ---- FakeWeb ----------------------------------------------------------------------------------

FakeWeb::FakeWeb() : server_(std::make_unique<httplib::Server>()) {
  server_->set_keep_alive_max_count(1);
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    Answer a;
    {
      std::lock_guard lock(mutex_);
      ++hits_[req.path];
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      a = it->second;
    }
    // Sleeps in small steps so that the server can still stop promptly.
    const auto until = Clock::now() + std::chrono::milliseconds(a.delayMs);
    while (Clock::now() < until && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res.status = a.status;
    res.set_content(a.body, a.contentType);
  };
  server_->Get(R"(/.*)", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake web service cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeWeb::~FakeWeb() {
  // The flag comes first so that handlers in their delay give up and the server can finish. The
  // join has to come before the members are destroyed, since the handlers use them, and destroying
  // a joinable std::thread ends the program.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FakeWeb::answer(const std::string& path, Answer a) {
  // A request that is already in its delay holds its own copy and still gets the old answer.
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(a);
}

int FakeWeb::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

std::string FakeWeb::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// ---- SilentPort -------------------------------------------------------------------------------

SilentPort::SilentPort() {
  // The socket listens but nothing accepts. The kernel completes the handshake from the backlog,
  // so a client connects, sends its request and waits for a reply that does not come.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, and getsockname reads back which one it chose.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("silent port cannot listen");
  port_ = ntohs(addr.sin_port);
}

SilentPort::~SilentPort() {
  if (fd_ >= 0) close(fd_);
}

std::string SilentPort::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// ---- TelemetryWorld ---------------------------------------------------------------------------

TelemetryWorld::TelemetryWorld(const Options& o) : dir(makeTempDir()) {
  device.reachable = o.internet;
  device.version = "4.0.0";
  // Six days before the 7 March in the usual server reply, so a date shows whether it came from
  // the device or from the server.
  device.time = {2025, 3, 1, 9, 0, 0};
  prefs = std::make_unique<platform::Preferences>(std::make_unique<platform::MemoryPreferencesBackend>());
  tree = std::make_unique<platform::SqliteTreeDatabase>(
      o.treeFile.empty() ? dir + "/tree.sqlite3" : o.treeFile, nullptr, o.treeOnWorkerThread);
  analytics = std::make_unique<RecordingAnalytics>(dir + "/analytics.jsonl");

  // The scenes and the panel prefab are written before the world is built, since the constructor
  // loads Splash at its end. The object in the prefab bears the name that the tests search for.
  const std::filesystem::path assets = std::filesystem::path(dir) / "assets";
  writeFile(assets / "scenes/Splash.json", R"({"objects": [{"name": "Scenery"}]})");
  writeFile(assets / "scenes/Gameplay.json", R"({"objects": [{"name": "Scenery"}]})");
  writeFile(assets / "Prefabs/Splash/PanelNewVersion.json", R"({"objects": [{"name": "PanelNewVersion"}]})");

  platform::Services services;
  // The services are passed as plain pointers. This object owns them and has to keep them alive
  // for as long as the world exists.
  services.prefs = prefs.get();
  services.device = &device;
  services.http = &http;
  services.tree = tree.get();
  services.analytics = analytics.get();
  services.dataDir = dir;
  engine::WorldOptions wo;
  wo.assetRoots = {assets.string()};
  wo.echoLog = false;
  world = std::make_unique<engine::World>(services, wo);

  gm = &world->createObject("GameManager").addComponent<game::GameManager>();
  // The addresses are set before the first frame, which runs inside load at the end of this
  // constructor.
  gm->datetimeUrl = o.datetimeUrl;
  gm->locationUrl = o.locationUrl;
  db = &world->createObject("FbDatabase").addComponent<game::FbDatabase>(o.testing, o.execSave);
  fc = &world->createObject("FirebaseController").addComponent<game::FirebaseController>();
  rest = &world->createObject("RestClient").addComponent<game::RestClient>();
  load("Splash");
}

TelemetryWorld::~TelemetryWorld() {
  // The world goes first because it holds pointers to the services. The tree is closed before its
  // folder is deleted, and the error_code form of remove_all keeps a failed deletion from throwing
  // out of the destructor.
  world.reset();
  http.shutdown();
  tree.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

void TelemetryWorld::answerConsent(bool yes) {
  world->makeCurrent();
  prefs->setString("GDPR", yes ? "0" : "1");
  fc->StartFirebase(yes);
  db->StartFirebaseDatabase();
}

void TelemetryWorld::load(const std::string& scene) {
  // One frame follows the load, so the new scene has been through a frame when this returns.
  world->loadSceneNow(scene);
  step();
}

void TelemetryWorld::step(int frames) {
  // Sixty frames make one game second.
  for (int i = 0; i < frames; ++i) world->frame(1.0 / 60);
}

bool TelemetryWorld::runUntil(const std::function<bool()>& done, double gameSeconds) {
  // The limit is in game time. Each round adds 1/60 second and sleeps a millisecond so that the
  // other threads can work, so 100 game seconds are 6,000 rounds and at least six real seconds.
  // The condition is tested before each frame and once more after the time is up.
  const double until = world->time() + gameSeconds;
  while (world->time() < until) {
    if (done()) return true;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

bool TelemetryWorld::runUntilLogged(const std::string& line, double gameSeconds, int times) {
  // Counts over the whole log of this world, so waiting for a line that has appeared before needs
  // a higher number of times.
  return runUntil([&] { return logged(line) >= times; }, gameSeconds);
}

int TelemetryWorld::logged(const std::string& line) const {
  int n = 0;
  // The whole line has to match. For texts with a varying end there is loggedStartingWith.
  for (const auto& l : world->log().lines()) n += l == line ? 1 : 0;
  return n;
}

bool TelemetryWorld::loggedStartingWith(const std::string& prefix) const {
  for (const auto& l : world->log().lines())
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

nlohmann::ordered_json TelemetryWorld::wholeTree() {
  // The empty path stands for the root. A tree without content becomes an empty object, so callers
  // can search it without a special case.
  auto text = tree->get(platform::TreePath());
  return text ? nlohmann::ordered_json::parse(*text) : nlohmann::ordered_json::object();
}

std::optional<nlohmann::ordered_json> TelemetryWorld::node(const std::string& path) {
  // Reads the tree afresh on each call. The path is split at slashes and the pieces are compared
  // with the stored keys as they are, so an escaped name must be given in its escaped form. An
  // empty path returns the whole tree.
  nlohmann::ordered_json j = wholeTree();
  std::istringstream in(path);
  for (std::string segment; std::getline(in, segment, '/');) {
    if (!j.is_object() || !j.contains(segment)) return std::nullopt;
    // Copies the child before assigning it, since it lives inside the value that is being
    // replaced.
    j = nlohmann::ordered_json(j[segment]);
  }
  return j;
}

// ---- DatabaseSwitches -------------------------------------------------------------------------

DatabaseSwitches::DatabaseSwitches(bool testing, bool execSave) {
  // The switches are captured by value because the factory is used after this constructor has
  // returned.
  engine::Registry::get().add(
      "FbDatabase", [testing, execSave] { return std::make_unique<game::FbDatabase>(testing, execSave); },
      typeid(game::FbDatabase));
}

DatabaseSwitches::~DatabaseSwitches() {
  // Puts the default constructor back under the name, so the switches do not carry over into tests
  // that run later in the same process.
  engine::Registry::get().add(
      "FbDatabase", [] { return std::make_unique<game::FbDatabase>(); }, typeid(game::FbDatabase));
}

// ---- CompanionService -------------------------------------------------------------------------

CompanionService::CompanionService(const json& config, const std::string& operatorToken)
    : token_(operatorToken) {
  std::map<std::string, std::string> env;
  if (!token_.empty()) env["VANTRY_SERVICE_TOKEN"] = token_;
  process_.start(
      {"--host", "127.0.0.1", "--port", "0", "--config", dir_.write("config.json", config.dump()).string()},
      dir_.path() / "service.log", env, error_);
}

CompanionService::~CompanionService() {
  if (process_.running()) process_.stop(SIGTERM, std::chrono::seconds(5));
  client_.shutdown();
}

json CompanionService::node(const std::string& path) {
  std::map<std::string, std::string> headers;
  if (!token_.empty()) headers["Authorization"] = "Bearer " + token_;
  auto request = client_.get(url("/" + path + ".json"), headers);
  if (!servicetest::awaitDone(client_, request) || !request->response.ok) return json();
  return json::parse(request->response.body, nullptr, false);
}

std::string CompanionService::log() const { return readFile(dir_.path() / "service.log"); }

int CompanionService::requests(const std::string& methodAndPath) const {
  // Each line: time, client address, method, path, status, duration, request id.
  std::istringstream lines(log());
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    n += line.find(" " + methodAndPath + " ") != std::string::npos ? 1 : 0;
  }
  return n;
}

}  // namespace telemetrytest
