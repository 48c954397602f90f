#include <malloc.h>

#include <iostream>
#include <memory>

#include "app/vantry/Autoplay.h"
#include "app/vantry/GameApp.h"
#include "app/vantry/HeadlessDriver.h"
#include "app/vantry/PageProbe.h"
#ifdef VANTRY_HAS_WINDOW
#include "platform/sdl/Window.h"
#endif
#ifdef __EMSCRIPTEN__
#include "platform/web/Page.h"
#endif

#ifdef VANTRY_HAS_WINDOW
namespace {
platform::WindowOptions windowOptions(const app::CommandLine& cl, const app::GameApp& game) {
  platform::WindowOptions wo;
  wo.width = cl.app.screenWidth;
  wo.height = cl.app.screenHeight;
  wo.sizeGiven = cl.sizeGiven;
  wo.fullscreen = cl.fullscreen;
  wo.mute = cl.mute;
  wo.screenshot = cl.screenshot;
  wo.screenshotAfter = cl.screenshotAfter;
  wo.dataDir = game.dataDir();
  wo.title = "Quorble Vantry";
  wo.startScene = cl.startScene;
  wo.frameStats = cl.frameStats;
  wo.fullRedraw = cl.fullRedraw;
  wo.backButtons = {"ButtonBack", "ButtonHome"};
  wo.quitScene = "Splash";
  wo.exitAfterFrames = cl.exitAfterFrames;
  return wo;
}

#ifndef __EMSCRIPTEN__
int runInWindow(const app::CommandLine& cl) {
  // Made first, so it goes last: the sound device's closing, which waits for it to drain, runs
  // on beside the game's own shutdown.
  platform::WindowLibraries libraries;
  app::GameApp game(cl.app);
  game.boot();
  platform::WindowOptions wo = windowOptions(cl, game);
  std::unique_ptr<app::Autoplayer> autoplayer;
  if (cl.autoplay > 0) autoplayer = std::make_unique<app::Autoplayer>(game, cl.autoplay, std::cout);
  int rc = platform::runWindow(
      game.world(), wo,
      [&] {
        if (autoplayer && !autoplayer->tick()) game.world().requestQuit();
      },
      libraries);
  game.quit();
  if (autoplayer) {
    std::cout << "autoplay: " << autoplayer->stagesPlayed() << " stages played\n";
    if (rc == 0 && autoplayer->stagesPlayed() < cl.autoplay) rc = 1;  // the window was closed early
  }
  return rc;
}
#endif
}  // namespace
#endif

#ifdef __EMSCRIPTEN__
// In a browser page main returns at once and the page's animation frames drive the game, so
// everything the frames use lives on the heap until the run ends.
int main(int argc, char** argv) try {
  static app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(argc, argv, cl, error)) {
    std::cerr << "vantry: " << error << "\n";
    return 2;
  }
  try {
    auto game = std::make_unique<app::GameApp>(cl.app);
    game->boot();
    static platform::WindowOptions wo = windowOptions(cl, *game);
    wo.pauseOnFocusLoss = false;
    wo.quitScene.clear();  // a page is closed by its tab, not from the menu
    wo.afterFrame = [](int shown, double seconds) { web::frameShown(shown, seconds); };
    app::GameApp* running = game.release();
    app::setProbedGame(running);
    platform::startWindowInBrowser(running->world(), wo, {}, [running](int rc) {
      app::setProbedGame(nullptr);
      running->quit();
      delete running;
      web::runEnded(rc);
    });
  } catch (const std::exception& e) {
    std::cerr << "vantry: " << e.what() << "\n";
    web::runEnded(1);
    return 1;
  }
  return 0;
} catch (...) {
  web::runEnded(1);
  return 1;
}
#else
int main(int argc, char** argv) {
  // The store's commit at the end of a frame frees and takes again about a hundred KiB of SQLite
  // page cache; by default the allocator hands that back to the kernel each time and faults it in
  // again, which cost a third of a headless run. A megabyte kept at the heap's top avoids it.
  mallopt(M_TOP_PAD, 1 << 20);
  app::CommandLine cl;
  std::string error;
  if (!app::parseCommandLine(argc, argv, cl, error)) {
    std::cerr << "vantry: " << error << "\n" << app::usage();
    return 2;
  }
  if (cl.help) {
    std::cout << app::usage();
    return 0;
  }
  if (cl.version) {
    std::cout << "Quorble Vantry " << VANTRY_VERSION << "\n";
    return 0;
  }
#ifndef VANTRY_HAS_WINDOW
  cl.app.headless = true;
#endif
  try {
#ifdef VANTRY_HAS_WINDOW
    if (!cl.app.headless) return runInWindow(cl);
#endif
    app::GameApp game(cl.app);
    game.boot();
    if (cl.autoplay > 0) return app::runAutoplay(game, cl.autoplay, std::cout, nullptr);
    app::HeadlessDriver driver(game);
    return driver.run(std::cin, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "vantry: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
#endif
