#pragma once
// Who may do what. Three kinds of caller:
// - anyone: the public lookups (server time, geolocation), health, sign-up;
// - an installation of the game, with the credential it got at sign-up: its
//   own player's nodes and events only (the player is bound to the credential
//   the first time it names one);
// - the operator, with the token from the configuration or the environment:
//   everything. Without an operator token (allowed on loopback only) every
//   caller without a credential is taken as the operator.
#include <chrono>
#include <cstddef>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Config.h"
#include "RequestReader.h"
#include "Storage.h"

namespace service {

struct Caller {
  enum class Kind { Anyone, Install, Operator };
  Kind kind = Kind::Anyone;
  std::string credential;             // an install's: the hash of its token
  std::optional<std::string> player;  // an install's, once bound
};

// Refusals every route shares.
Refusal unauthorized();
Refusal forbidden(const std::string& why);

class Access {
 public:
  Access(const Config& config, Storage& storage);

  // From the head alone: the Host and Origin checks, and a write or a private
  // read without any credential. Needs no database.
  std::optional<Refusal> screen(const RequestHead& head) const;
  // The caller of a request the screen let through; a credential that is not
  // known is refused with 401.
  std::optional<Caller> identify(const RequestHead& head);

  // Mints a new installation credential: the token, shown once and stored only as a hash.
  std::string signUp();
  // Counts a sign-up from `address` (an IPv6 one by its /64, which one host may hold whole); past
  // the configured number a minute, a 429 saying when to try again.
  std::optional<Refusal> admitSignUp(const std::string& address);
  // True when `player` is the install's own, binding it on first use; false when
  // it is another install's (or the install is bound to another player).
  bool own(Caller& caller, const std::string& player);

  // Whether the caller may post an event in `player`'s name: an install bound to a player posts
  // only that player's; one not bound yet any player no other install has. Posting binds
  // nothing: a game's analytics id may change once (to the shared test id) where its tree id
  // never does.
  bool mayPostAs(const Caller& caller, const std::string& player);

  // Whether this host name (a Host header's, without its port) may be served.
  bool hostAllowed(const std::string& name) const;

 private:
  std::optional<std::string> boundPlayer(const std::string& credential);

  const Config& config_;
  Storage& storage_;
  std::vector<std::string> hosts_;  // empty: any
  std::mutex cacheLock_;
  // Bound credentials never change player, so each process may keep them.
  std::unordered_map<std::string, std::string> bound_;
  static constexpr size_t kCacheMax = 100000;

  struct SignUps {
    std::chrono::steady_clock::time_point since;  // the start of the address's current minute
    size_t count = 0;
  };
  std::mutex signUpLock_;
  std::unordered_map<std::string, SignUps> signUps_;
  static constexpr size_t kAddressesMax = 100000;
};

// Removes the credentials signed up more than `days` days before `now` and never bound to a
// player (0 keeps them); a game that still holds one is told 401 and signs up again. Returns
// how many went.
long long removeUnboundInstalls(Storage& storage, size_t days, std::time_t now);

// A token's form: installation tokens carry a prefix, so a stray value is refused at the head.
bool looksLikeInstallToken(const std::string& token);

// The owner a tree path names (users/<id>/..., online/<date>/<hour>/<id>/...,
// userByLevel/<stage>/<id>/...), or nothing for a shared or unknown node.
std::optional<std::string> ownerOf(const std::vector<std::string>& path);

// Whether `host` (an address or a name) is a loopback one.
bool isLoopback(const std::string& host);

}  // namespace service
