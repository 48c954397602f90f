// asset_gen: draws every sprite and sound of the game from the recipes in assets/art.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/asset_gen/ContactSheet.h"
#include "tools/asset_gen/Generator.h"

namespace {
void usage() {
  std::printf(
      "usage: asset_gen [options] RECIPE.json|FOLDER...\n"
      "  --out FOLDER   where the pictures and sounds are written\n"
      "  --list         print every resource path the recipes make, one per line, and exit\n"
      "  --only TEXT    work only on resource paths containing TEXT\n"
      "  --jobs N       threads (default: one per core)\n"
      "  --force        redraw everything, ignoring the stamps\n"
      "  --prune        delete outputs that no recipe makes any more\n"
      "  --quiet        print errors only\n"
      "  --packed PATH  pictures whose resource path starts with PATH also get a packed copy for fast\n"
      "                 loading (repeatable)\n"
      "  --sheet FILE   lay the animal pictures already in --out FOLDER out on one labelled PNG and exit\n");
}
}  // namespace

// Reads the arguments from left to right into opt, then hands over to the contact sheet or the
// generator, whose result becomes the exit code. Mistakes on the command line end with 2.
int main(int argc, char** argv) {
  assetgen::Options opt;
  std::string sheet;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference and moves it on, so the loop does not read the value again as an
    // option. The next argument is taken as it is, even if it starts with a dash.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "asset_gen: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--out")
      opt.out = value("--out");
    else if (a == "--list")
      opt.list = true;
    else if (a == "--only")
      opt.only = value("--only");
    else if (a == "--jobs") {
      std::string v = value("--jobs");
      try {
        opt.jobs = std::stoi(v);
      } catch (const std::exception&) {
        // std::stoi throws for text without a number and for one out of range; -1 sends both to
        // the same message as zero or a negative count.
        opt.jobs = -1;
      }
      if (opt.jobs < 1) {
        std::fprintf(stderr, "asset_gen: --jobs needs a positive number, not \"%s\"\n", v.c_str());
        return 2;
      }
    } else if (a == "--force")
      opt.force = true;
    else if (a == "--prune")
      opt.prune = true;
    else if (a == "--quiet")
      opt.quiet = true;
    else if (a == "--packed")
      opt.packed.push_back(value("--packed"));
    else if (a == "--sheet")
      sheet = value("--sheet");
    else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      // Checked after all known options, so a misspelt one is reported and not taken for a recipe
      // path.
      std::fprintf(stderr, "asset_gen: unknown option %s\n", a.c_str());
      usage();
      return 2;
    } else {
      opt.recipes.emplace_back(a);
    }
  }
  // Comes before the check for recipes, because a sheet is made from finished pictures and needs
  // none.
  if (!sheet.empty()) {
    if (opt.out.empty()) {
      std::fprintf(stderr, "asset_gen: --sheet needs --out FOLDER, the generated assets\n");
      return 2;
    }
    return assetgen::drawContactSheet(opt.out, sheet);
  }
  if (opt.recipes.empty()) {
    usage();
    return 2;
  }
  return assetgen::runGenerator(opt);
}
