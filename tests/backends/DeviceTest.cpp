/*
 * Covers link handling and reported device state for a scripted device, whose fields the test
 * sets, and for the desktop one, which reads the real clock and starts a real process. Links pass
 * a filter on their form before anything is opened. The desktop tests put a small shell script
 * named xdg-open in a scratch folder and point PATH at it, so what the device launches, and how it
 * reports the outcome, can be seen from the script's record and the log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "BackendTestSupport.h"
#include "platform/backends/DesktopDevice.h"
#include "platform/backends/ScriptedDevice.h"

using backend_test::TempDir;
using platform::isAllowedLink;

namespace {

struct EscapeCase {
  std::string text, escaped;
};

class DeviceEscapeUrl : public testing::TestWithParam<EscapeCase> {};

}  // namespace

TEST_P(DeviceEscapeUrl, KeepsUnreservedAndEscapesTheRest) {
  platform::ScriptedDevice device;
  EXPECT_EQ(device.escapeUrl(GetParam().text), GetParam().escaped);
}

// Escaping works on bytes, with upper-case hex digits: the two UTF-8 bytes of one accented letter
// give two escapes, and a lone 0xff that is not valid UTF-8 is still escaped. The NUL case passes
// its length, because a plain literal would end at the first byte and test an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceEscapeUrl,
    testing::Values(EscapeCase{"", ""}, EscapeCase{"AZaz09-._~", "AZaz09-._~"},
                    EscapeCase{"Quorble Vantry - Contact", "Quorble%20Vantry%20-%20Contact"},
                    EscapeCase{"a+b", "a%2Bb"}, EscapeCase{"a&b=c?d/e#f", "a%26b%3Dc%3Fd%2Fe%23f"},
                    EscapeCase{"100%", "100%25"}, EscapeCase{"ç", "%C3%A7"}, EscapeCase{"\n\x7f", "%0A%7F"},
                    EscapeCase{std::string("\0x", 2), "%00x"}, EscapeCase{"\xff", "%FF"}));

TEST(DeviceLinks, OnlyHttpHttpsMailtoAndLocalPagesAreAllowed) {
  // Schemes match in any mix of case. A file link passes here with an empty host and a path ending
  // in .html.
  for (const char* url : {"http://example.org", "https://example.org/a?b=c", "HTTPS://EXAMPLE.ORG",
                          "mailto:someone@example.org?subject=Hi", "MailTo:a@b", "hTtP://x",
                          "file:///usr/share/quorble-vantry/Docs/privacy-policy.html"}) {
    EXPECT_TRUE(isAllowedLink(url)) << url;
  }
  // A scheme name alone is not enough, nor is one with a leading space or an extra letter. The
  // file links fail for a host, a query, a fragment, another extension, or no name before .html.
  for (const char* url : {"",
                          "http",
                          "http:",
                          "https",
                          "ftp://example.org",
                          "file:///etc/passwd",
                          "javascript:alert(1)",
                          "httpx://example.org",
                          " http://example.org",
                          "//example.org",
                          "example.org",
                          "data:text/html,hi",
                          "mailto",
                          "-http://x",
                          "http ://x",
                          "sms:123",
                          "file:///usr/share/applications/x.desktop",
                          "file://host/page.html",
                          "file:///.html",
                          "file:///a.html?x=1",
                          "file:///a.html#top",
                          "file:///bin/sh"}) {
    EXPECT_FALSE(isAllowedLink(url)) << url;
  }
}

TEST(ScriptedDevice, ReportsWhatItWasGivenAndRecordsLinks) {
  platform::ScriptedDevice device;
  device.time = platform::LocalTime{2024, 2, 29, 23, 59, 58};
  device.reachable = false;
  device.version = "4.0.0";
  // Calls go through the base interface, as a user of the device makes them, while the test sets
  // and reads the fields on the concrete object.
  platform::Device& d = device;
  EXPECT_EQ(d.localTime().year, 2024);
  EXPECT_EQ(d.localTime().day, 29);
  EXPECT_FALSE(d.internetReachable());
  EXPECT_EQ(d.appVersion(), "4.0.0");
  d.keepScreenOn(true);
  EXPECT_TRUE(device.screenOn);
  EXPECT_TRUE(d.openLink("https://example.org/store"));
  // A refused link returns false and is listed apart from the opened ones, so both lists are
  // checked below.
  EXPECT_FALSE(d.openLink("file:///etc/passwd"));
  EXPECT_TRUE(d.openLink("mailto:a@b?subject=Quorble%20Vantry"));
  EXPECT_EQ(device.openedLinks,
            (std::vector<std::string>{"https://example.org/store", "mailto:a@b?subject=Quorble%20Vantry"}));
  EXPECT_EQ(device.refusedLinks, (std::vector<std::string>{"file:///etc/passwd"}));
}

TEST(DesktopDevice, ReportsTheClockVersionAndOfflineFlag) {
  platform::DesktopDevice device("4.0.0", false);
  auto t = device.localTime();
  // The real clock is read, so just the ranges can be checked.
  EXPECT_GE(t.year, 2024);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12);
  EXPECT_TRUE(t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(t.hour >= 0 && t.hour <= 23);
  EXPECT_EQ(device.appVersion(), "4.0.0");
  EXPECT_FALSE(device.internetReachable());
  EXPECT_TRUE(platform::DesktopDevice("1", true).internetReachable());
  device.keepScreenOn(true);
  EXPECT_TRUE(device.screenKeptOn());
}

// A stand-in xdg-open on PATH records its arguments and where its standard input and output
// lead, which shows the link arrives as one argument with no shell in between.
TEST(DesktopDevice, HandsAllowedLinksToXdgOpenAsOneArgumentWithoutAShell) {
  TempDir dir;
  const std::string record = dir.file("args.txt");
  const std::string script = dir.file("xdg-open");
  // The script notes its argument count, first argument, and where its input and output lead. It
  // writes to a temporary name and renames it at the end, so the wait below never finds a
  // half-written record.
  backend_test::writeFile(script,
                          "#!/bin/sh\n"
                          "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                          "printf '%s\\n' \"$#\" \"$1\" \"$in\" \"$out\" > " +
                              record + ".tmp\nmv " + record + ".tmp " + record + "\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // The scratch folder comes first, so this script is found before an installed xdg-open. The
  // system folders stay on the path because the script itself needs readlink and mv.
  backend_test::ScopedEnv path("PATH", (dir.path() + ":/usr/bin:/bin").c_str());

  backend_test::LogLines log;
  platform::DesktopDevice device("4.0.0", true, log.fn());
  // The link holds a space, a semicolon, a command substitution and backticks. If a shell read it,
  // the link would be cut up and the marker file checked at the end would appear.
  const std::string url = "https://example.org/?q=a b;$(touch " + dir.file("pwned") + ")&x=`id`";
  EXPECT_FALSE(device.openLink("file:///etc/passwd"));
  EXPECT_FALSE(device.openLink("https://example.org/\nnext-line"));
  ASSERT_TRUE(device.openLink(url)) << log.all();

  // The record may arrive after openLink has returned, so this waits up to 500 times 10 ms, 5
  // seconds in all.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  char ours[4096] = {};
  // readlink adds no terminating zero. The zeroed buffer and the size less one guarantee that one
  // remains.
  ASSERT_GT(readlink("/proc/self/fd/1", ours, sizeof ours - 1), 0);
  std::istringstream seen(backend_test::readFile(record));
  std::string count, arg, in, out;
  std::getline(seen, count), std::getline(seen, arg), std::getline(seen, in), std::getline(seen, out);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(arg, url);
  EXPECT_EQ(in, "/dev/null");
  EXPECT_NE(out, std::string(ours)) << "the opener writes into the driver's protocol";
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(DesktopDevice, SaysSoWhenXdgOpenIsMissing) {
  TempDir dir;
  // The path holds just the empty scratch folder, so no opener can be found even where one is
  // installed.
  backend_test::ScopedEnv path("PATH", dir.path().c_str());
  backend_test::LogLines log;
  platform::DesktopDevice device("4.0.0", true, log.fn());
  EXPECT_FALSE(device.openLink("https://example.org"));
  EXPECT_TRUE(log.contains("no xdg-open")) << log.all();
  EXPECT_TRUE(log.contains("https://example.org")) << log.all();
}

// An opener that fails at once: the link is not counted as opened and its own words reach the log;
// one that succeeds leaves no line.
TEST(DesktopDevice, PassesOnTheOpenersErrorAndExitStatus) {
  // An empty list of expected parts means that nothing at all may be logged, not that the log goes
  // unchecked.
  struct Case {
    const char* body;
    bool opened;
    std::vector<std::string> logged;
  } cases[] = {
      {"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3\n",
       false,
       {"exited with status 3", "no method available for opening 'https://example.org/a'"}},
      {"kill -9 $$\n", false, {"signal 9"}},
      {"exit 0\n", true, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string script = dir.file("xdg-open");
    backend_test::writeFile(script, std::string("#!/bin/sh\n") + c.body);
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    backend_test::ScopedEnv path("PATH", (dir.path() + ":/usr/bin:/bin").c_str());
    backend_test::LogLines log;
    platform::DesktopDevice device("4.0.0", true, log.fn());
    // The result depends on how the script ended, so openLink has to notice an opener that exits
    // early before it returns. The second case dies from a signal and has no exit status, so the
    // log names the signal instead.
    EXPECT_EQ(device.openLink("https://example.org/a"), c.opened) << c.body << log.all();
    for (const auto& part : c.logged) EXPECT_TRUE(log.contains(part)) << c.body << log.all();
    if (c.logged.empty()) {
      EXPECT_EQ(log.all(), "") << c.body;
    }
  }
}
