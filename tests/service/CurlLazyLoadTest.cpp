// libcurl, and the TLS library under it, load with the first request rather than with the client.
// Run in a fresh process of its own, since any earlier test of this program may have loaded it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backends/CurlHttpClient.h"

namespace {

bool curlLoaded() {
  void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

TEST(CurlHttpClientDeathTest, LoadsTheLibraryWithTheFirstRequestOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int code = curlLoaded() ? 2 : 0;
        {
          platform::CurlHttpClient client;
          if (curlLoaded()) code |= 4;
          auto request = client.get("http://127.0.0.1:9/");  // refused at once; only the loading matters
          if (!curlLoaded()) code |= 8;
          client.shutdown();
          client.poll();
          if (!request->done || request->response.ok) code |= 16;
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
