#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// Hands a link to the device; the device refuses anything but http, https and mailto.
// A refused or empty link is logged and reported as false.
bool OpenOutsideLink(engine::World& world, const std::string& url);

// The contact mail link: "mailto:" + address + "?subject=" + escaped subject + "&body=".
// Escaping is the device's URL escaping with every space as "%20", never "+".
std::string MailLink(engine::World& world, const std::string& address, const std::string& subject);

}  // namespace game
