#pragma once
#include <string>

#include "platform/engine/World.h"

namespace game {

// Hands a link to the device; the device refuses anything but http, https, mailto and local
// HTML pages.
// A refused or empty link is logged and reported as false.
bool OpenOutsideLink(engine::World& world, const std::string& url);

// The contact mail link: "mailto:" + address + "?subject=" + escaped subject + "&body=".
// Escaping is the device's URL escaping with every space as "%20", never "+".
// A page that ships with the game's assets ("Docs/privacy-policy") as a file:// link; "" when
// no asset folder holds it.
std::string InstalledPageLink(engine::World& world, const std::string& resourcePath);

class GameManager;
// The configured privacy policy address, else the policy installed with the game.
std::string PrivacyPolicyLink(engine::World& world, const GameManager& gm);

std::string MailLink(engine::World& world, const std::string& address, const std::string& subject);

}  // namespace game
