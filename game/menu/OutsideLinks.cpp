/*
 * Builds the links the menu hands out and passes them to the device to open. InstalledPageLink
 * reports a page it cannot find as an empty string, and OpenOutsideLink turns an empty string into
 * a log line and a false result, so the two can be chained without a check in between. Nothing is
 * kept between calls; the device is fetched from the world's services each time.
 */
#include "game/menu/OutsideLinks.h"

#include <filesystem>
#include <optional>

#include "game/core/GameManager.h"

namespace game {

namespace {

// Mail programs show a "+" in a subject as a plus sign, so "a+b" coming out of form-style escaping
// becomes "a%20b". Without a device, the platform's own percent-encoding is used.
std::string Escape(engine::World& world, const std::string& text) {
  auto* device = world.services().device;
  std::string escaped = device ? device->escapeUrl(text) : platform::percentEncode(text);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    if (c == '+')
      out += "%20";
    else
      out += c;
  }
  return out;
}

}  // namespace

bool OpenOutsideLink(engine::World& world, const std::string& url) {
  auto* device = world.services().device;
  if (url.empty() || !device) {
    world.log().write("Link not opened: " + std::string(url.empty() ? "no address set" : "no device"));
    return false;
  }
  bool opened = false;
  try {
    opened = device->openLink(url);
  } catch (const std::exception& e) {
    world.log().write(std::string("Link not opened: ") + e.what());
    return false;
  }
  // An allowed link that did not open was the device's failure, and the device said why.
  if (!opened && !platform::isAllowedLink(url))
    world.log().write("Link refused (only http, https, mailto and local pages open): " + url);
  return opened;
}

std::string InstalledPageLink(engine::World& world, const std::string& resourcePath) {
  std::optional<std::string> file = world.resources().locate(resourcePath, ".html");
  if (!file) return {};
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(*file, ec);
  if (ec) return {};
  std::string url = "file://";
  for (const auto& part : absolute.lexically_normal()) {
    if (part == "/") continue;
    url += "/" + platform::percentEncode(part.string());
  }
  return url;
}

std::string PrivacyPolicyLink(engine::World& world, const GameManager& gm) {
  return gm.linkPrivacyPolicy.empty() ? InstalledPageLink(world, "Docs/privacy-policy")
                                      : gm.linkPrivacyPolicy;
}

std::string MailLink(engine::World& world, const std::string& address, const std::string& subject) {
  return "mailto:" + address + "?subject=" + Escape(world, subject) + "&body=" + Escape(world, "");
}

}  // namespace game
