#include "shell/core/local_scheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/context/application_context.h"
#include "tests/context/asset_tables.h"

namespace kiosque {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;
using namespace std::string_literals;

const std::string kOrigin = "http://kiosque.localhost";

LocalResponse serve(const orvelane::EmbeddedAssetTable& table, std::string_view address,
                    const orvelane::SecuritySettings& security = {}) {
  return serve_local_asset(*orvelane::make_asset_provider(table), security, address);
}

TEST(LocalScheme, EveryAddressUnderTheOriginGetsTheStartPage) {
  const std::vector<std::string> addresses = {
      "kiosque://localhost",
      "kiosque://localhost/",
      "kiosque://localhost/index.html",
      "kiosque://localhost/index",
      "kiosque://localhost/style.css",
      "kiosque://localhost/eleves/liste.html",
      "kiosque://localhost/index.html?x=1&y=2#haut",
      "kiosque://localhost/%2F%69%6E%64%65%78%2E%68%74%6D%6C",
      "kiosque://localhost/../../etc/passwd",
      "kiosque://localhost/%2e%2e/%2e%2e/etc/passwd",
      "kiosque://localhost/..\\..\\Windows\\win.ini",
      "kiosque://localhost/%FF%FE%C3.html",
      "kiosque://localhost/a%00b",
      "http://kiosque.localhost/index.html",
  };
  for (const std::string& address : addresses) {
    LocalResponse response = serve(orvelane::test_start_page_assets, address);
    EXPECT_EQ(response.status, 200) << address;
    EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", kOrigin}, {"Content-Type", "text/html"}}))
        << address;
    EXPECT_EQ(response.body, orvelane::kTestStartPage) << address;
  }
}

TEST(LocalScheme, AnSvgPathTakesItsTypeFromTheExtension) {
  LocalResponse response = serve(orvelane::test_start_page_assets, "kiosque://localhost/images/logo.svg");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers,
            (Headers{{"Access-Control-Allow-Origin", kOrigin}, {"Content-Type", "image/svg+xml"}}));
  EXPECT_EQ(response.body, orvelane::kTestStartPage);
}

// With several pages, which one answers shows how the path became a key.
TEST(LocalScheme, PathsBecomeKeysAndFallBackInOrder) {
  const std::string home = "\n\t <!DOCTYPE HTML>\n<html><p>fixture home</p></html>\n";
  struct Case {
    std::string address;
    std::string body;
    std::string type;
  };
  const std::vector<Case> cases = {
      {"kiosque://localhost/", home, "text/html"},
      {"kiosque://localhost/sub/page.html", "<p>sub page</p>", "text/html"},
      {"kiosque://localhost/sub/page", "<p>sub page</p>", "text/html"},
      {"kiosque://localhost/sub", "<p>sub index</p>", "text/html"},
      {"kiosque://localhost/sub/", "<p>sub index</p>", "text/html"},
      {"kiosque://localhost/sub\\page.html", "<p>sub page</p>", "text/html"},
      {"kiosque://localhost/sub%5Cpage", "<p>sub page</p>", "text/html"},
      {"kiosque://localhost//sub//./page.html", "<p>sub page</p>", "text/html"},
      {"kiosque://localhost/sub/%2E/page.html?v=2", "<p>sub page</p>", "text/html"},
      // ".." is kept in the key, so it never reaches the style sheet.
      {"kiosque://localhost/sub/../style.css", home, "text/html"},
      {"kiosque://localhost/nowhere/../sub/page.html", home, "text/html"},
      {"kiosque://localhost/style.css", "body { margin: 0; }\n", "text/plain"},
      {"kiosque://localhost/notes/caf%C3%A9.txt", "des notes\n", "text/plain"},
      {"kiosque://localhost/pixel.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, "image/png"},
      {"kiosque://localhost/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", "image/svg+xml"},
      {"kiosque://localhost/empty.txt", "", "text/plain"},
      // An HTML page is read as UTF-8, each invalid sequence replaced.
      {"kiosque://localhost/sub/latin1.html", "<p>caf\uFFFD \uFFFD</p>", "text/html"},
      // The plain-web form names the same pages.
      {"http://kiosque.localhost/sub/page", "<p>sub page</p>", "text/html"},
      {"HTTPS://Kiosque.Localhost.:8443/sub/page?x#y", "<p>sub page</p>", "text/html"},
      {"http://other.localhost/sub/page", home, "text/html"},
      // Outside the base address the path is empty.
      {"kiosque://elsewhere/sub/page.html", home, "text/html"},
  };
  for (const Case& c : cases) {
    LocalResponse response = serve(orvelane::test_fixture_assets, c.address);
    EXPECT_EQ(response.status, 200) << c.address;
    EXPECT_EQ(response.body, c.body) << c.address;
    EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", kOrigin}, {"Content-Type", c.type}}))
        << c.address;
  }
}

// Nothing to serve: the answer names the decoded path.
TEST(LocalScheme, NothingFoundIsA500NamingTheDecodedPath) {
  struct Case {
    std::string address;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"kiosque://localhost", "index.html"},
      {"kiosque://localhost/", "index.html"},
      {"kiosque://localhost//", "index.html"},
      {"kiosque://localhost/a%20b/", "a b"},
      {"kiosque://localhost//x", "/x"},
      {"kiosque://localhost/x?y#z", "x"},
      {"kiosque://localhost/x#y?z", "x"},
      {"kiosque://localhost/%zz%4", "%zz%4"},
      {"kiosque://localhost/a%00b", "a\0b"s},
      {"kiosque://localhost/%FF", "\uFFFD"},
      {"kiosque://localhost/%E2%82%41", "\uFFFD" "A"},
      {"kiosque://localhost/%ED%A0%80", "\uFFFD\uFFFD\uFFFD"},
      {"kiosque://localhost/%F0%9F%98%80", "\U0001F600"},
      {"kiosque://localhost/%F4%90%80%80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    LocalResponse response = serve(orvelane::test_empty_assets, c.address);
    EXPECT_EQ(response.status, 500) << c.address;
    EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", kOrigin}, {"Content-Type", "text/plain"}}))
        << c.address;
    EXPECT_EQ(response.body, "asset not found: " + c.path) << c.address;
  }
}

TEST(LocalScheme, ConfiguredHeadersAndPolicyAreAdded) {
  orvelane::SecuritySettings security;
  security.responseHeaders = orvelane::ResponseHeaders{};
  security.responseHeaders->crossOriginOpenerPolicy = "same-origin";
  security.responseHeaders->xContentTypeOptions = "nosniff";
  security.responseHeaders->customHeader = "X-Ecole: Tarvin";
  security.contentSecurityPolicy = std::map<std::string, std::vector<std::string>>{
      {"default-src", {"'self'"}}, {"img-src", {"'self'", "data:"}}};
  LocalResponse response = serve(orvelane::test_start_page_assets, "kiosque://localhost/", security);
  EXPECT_EQ(response.headers, (Headers{{"Cross-Origin-Opener-Policy", "same-origin"},
                                       {"X-Content-Type-Options", "nosniff"},
                                       {"X-Ecole", "Tarvin"},
                                       {"Access-Control-Allow-Origin", kOrigin},
                                       {"Content-Type", "text/html"},
                                       {"Content-Security-Policy", "default-src 'self'; img-src 'self' data:"}}));

  security.responseHeaders.reset();
  security.contentSecurityPolicy = "default-src 'none'";
  response = serve(orvelane::test_start_page_assets, "kiosque://localhost/", security);
  EXPECT_EQ(response.headers, (Headers{{"Access-Control-Allow-Origin", kOrigin},
                                       {"Content-Type", "text/html"},
                                       {"Content-Security-Policy", "default-src 'none'"}}));
}

}  // namespace
}  // namespace kiosque
