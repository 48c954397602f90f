/*
 * Opens outside links through the device service and builds the contact mail link. Failures,
 * exceptions included, end as a log line and a false result, so callers need no handling of their
 * own.
 */
#include "game/menu/OutsideLinks.h"

namespace game {

namespace {

std::string Escape(engine::World& world, const std::string& text) {
  auto* device = world.services().device;
  // Without a device the platform's own encoder is used, so a mail link can still be built.
  std::string escaped = device ? device->escapeUrl(text) : platform::percentEncode(text);
  std::string out;
  out.reserve(escaped.size());
  for (char c : escaped) {
    // Mail programs may show a plus in a mailto link literally, so "a+b" made from "a b" becomes
    // "a%20b".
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
    world.log().write("Link refused (only http, https and mailto open): " + url);
  return opened;
}

std::string MailLink(engine::World& world, const std::string& address, const std::string& subject) {
  return "mailto:" + address + "?subject=" + Escape(world, subject) + "&body=" + Escape(world, "");
}

}  // namespace game
