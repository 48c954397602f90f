// The browser page served from a folder: types, the compressed copy when it is taken, and no
// file outside the folder whatever the request path says.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/service/WebFiles.h"
#include "support/ServiceProcess.h"

namespace {

using service::acceptsGzip;
using service::webFile;
using servicetest::TempDir;

// Gives the value of the first header whose name matches exactly, letter case included. A missing
// header comes back as an empty string, so the tests below read "" as "not sent".
std::string header(const service::WebReply& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return {};
}

class WebFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    page = outer.path() / "page";
    std::filesystem::create_directory(page);
    // The secret lies beside the served folder, so "../secret.js" names a file that really exists.
    // A 404 for it then comes from the refusal and not from a missing file.
    outer.write("secret.js", "outside");
    outer.write("page/index.html", "<!doctype html>");
    outer.write("page/vantry.wasm", "raw wasm");
    // The two copies hold different plain text, so the body alone shows which one was sent.
    outer.write("page/vantry.wasm.gz", "packed wasm");
    outer.write("page/assets.data", "data");
    outer.write("page/.hidden.js", "hidden");
    outer.write("page/notes.md", "notes");
    std::filesystem::create_directory(page / "sub");
    outer.write("page/sub/deep.js", "deep");
    // The link has an ordinary name of a served type and lies inside the folder; only its target
    // is outside.
    std::filesystem::create_symlink(outer.path() / "secret.js", page / "link.js");
  }
  TempDir outer;
  std::filesystem::path page;
};

TEST_F(WebFiles, ServesThePageFilesWithTheirTypes) {
  struct Case {
    const char* target;
    const char* type;
    const char* body;
  };
  for (const Case& c : {Case{"/play/", "text/html; charset=utf-8", "<!doctype html>"},
                        Case{"/play/index.html?offline=1", "text/html; charset=utf-8", "<!doctype html>"},
                        Case{"/play/vantry.wasm", "application/wasm", "raw wasm"},
                        Case{"/play/assets.data", "application/octet-stream", "data"}}) {
    SCOPED_TRACE(c.target);
    // With an empty accept value the wasm case must give the raw file, although a packed copy lies
    // next to it.
    service::WebReply r = webFile(page.string(), c.target, "");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, c.type);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
  }
  // The page itself carries the policy that keeps it to this origin.
  EXPECT_NE(
      header(webFile(page.string(), "/play/", ""), "Content-Security-Policy").find("connect-src 'self'"),
      std::string::npos);
}

TEST_F(WebFiles, SendsTheCompressedCopyOnlyWhenTaken) {
  // Gzip comes second in the list and with a weight below 1, so neither place nor weight may rule
  // it out while the weight is above zero.
  service::WebReply packed = webFile(page.string(), "/play/vantry.wasm", "br, gzip;q=0.8");
  EXPECT_EQ(packed.body, "packed wasm");
  EXPECT_EQ(header(packed, "Content-Encoding"), "gzip");
  // Vary tells a cache that the reply depends on the request's Accept-Encoding, so it does not
  // hand the packed bytes to a client that cannot read them.
  EXPECT_EQ(header(packed, "Vary"), "Accept-Encoding");
  EXPECT_EQ(packed.contentType, "application/wasm");  // the type is the file's, not the archive's
  // Four ways of not taking gzip: no value, another coding only, gzip with weight zero, and plain
  // bytes asked for by name.
  for (const char* refused : {"", "br", "gzip;q=0", "identity"}) {
    SCOPED_TRACE(refused);
    service::WebReply raw = webFile(page.string(), "/play/vantry.wasm", refused);
    EXPECT_EQ(raw.body, "raw wasm");
    EXPECT_EQ(header(raw, "Content-Encoding"), "");
  }
  // Coding names match in any letter case, "*" covers gzip, and a zero weight refuses it even when
  // written as "0.0" after a space.
  EXPECT_TRUE(acceptsGzip("deflate, GZIP"));
  EXPECT_TRUE(acceptsGzip("*"));
  EXPECT_FALSE(acceptsGzip("gzip; q=0.0"));
}

TEST_F(WebFiles, ARevalidationOfAnUnchangedFileSendsNothing) {
  service::WebReply first = webFile(page.string(), "/play/vantry.wasm", "gzip");
  const std::string tag = header(first, "ETag");
  // Without a tag the requests below would have nothing to compare, so the test stops here.
  ASSERT_FALSE(tag.empty());
  service::WebReply again = webFile(page.string(), "/play/vantry.wasm", "gzip", tag);
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  // The uncompressed copy is other bytes: its tag differs, so the packed one's does not match it.
  service::WebReply raw = webFile(page.string(), "/play/vantry.wasm", "", tag);
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, "raw wasm");
  // A changed file is sent again.
  outer.write("page/vantry.wasm.gz", "packed wasm, rebuilt");
  // The new text has 20 characters against 11 before, so the file differs in size as well as in
  // content.
  service::WebReply changed = webFile(page.string(), "/play/vantry.wasm", "gzip", tag);
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "packed wasm, rebuilt");
}

TEST_F(WebFiles, NothingOutsideTheFolderNorHiddenNorUnknown) {
  // Each target fails for its own reason: parent steps, plain or percent-encoded, a subfolder, a
  // link, a dot file, an unserved type, a missing file, a doubled slash, the archive under its own
  // name, a path without the full "/play/" prefix, and an encoded zero byte behind a valid name.
  for (const char* target :
       {"/play/../secret.js", "/play/%2e%2e/secret.js", "/play/..%2fsecret.js", "/play/sub/deep.js",
        "/play/link.js", "/play/.hidden.js", "/play/notes.md", "/play/missing.js", "/play//etc/passwd",
        "/play/vantry.wasm.gz", "/secret.js", "/play", "/play/index.html%00.js"}) {
    SCOPED_TRACE(target);
    service::WebReply r = webFile(page.string(), target, "gzip");
    EXPECT_EQ(r.status, 404);
    // The status alone would not show a leak; "outside" is the text of secret.js, so it must not
    // appear in the error body either.
    EXPECT_EQ(r.body.find("outside"), std::string::npos);
  }
  // A page folder that does not exist gives the same 404 as an unknown file.
  EXPECT_EQ(webFile((outer.path() / "no-such-page").string(), "/play/", "").status, 404);
}

}  // namespace
