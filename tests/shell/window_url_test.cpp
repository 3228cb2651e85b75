// Where a window goes first, by the kind of its url and the frontend source.
#include "shell/core/window_url.h"

#include <gtest/gtest.h>

namespace kiosque {
namespace {

using orvelane::WindowUrl;

// Only the frontend source is set and the rest keeps its defaults; an empty optional stands for a
// configuration without any source.
orvelane::ShellConfiguration with_source(std::optional<orvelane::FrontendSource> source) {
  orvelane::ShellConfiguration configuration;
  configuration.build.frontendSource = std::move(source);
  return configuration;
}

TEST(ResolveWindowUrlTest, LocalPagePathAgainstTheFrontendSource) {
  struct Case {
    std::optional<orvelane::FrontendSource> source;
    std::string path;
    std::string address;
  };
  const Case cases[] = {
      {orvelane::FolderPath{"../www"}, "index.html", "kiosque://localhost/index.html"},
      {orvelane::FolderPath{"../www"}, "/about/page.html?x=1#top", "kiosque://localhost/about/page.html?x=1#top"},
      {orvelane::FolderPath{"../www"}, "sub/../../../etc/passwd", "kiosque://localhost/etc/passwd"},
      {orvelane::FileList{{"index.html", "app.js"}}, "app.js", "kiosque://localhost/app.js"},
      {std::nullopt, "index.html", "kiosque://localhost/index.html"},
      {orvelane::Url{"http://localhost:1420/"}, "index.html", "http://localhost:1420/index.html"},
      {orvelane::Url{"http://localhost:1420"}, "/index.html", "http://localhost:1420/index.html"},
      {orvelane::Url{"https://pages.example/app/"}, "/settings/index.html",
       "https://pages.example/app/settings/index.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_window_url(with_source(c.source), WindowUrl{WindowUrl::Kind::app, c.path}), c.address)
        << c.path;
  }
}

TEST(ResolveWindowUrlTest, ExternalAndCustomUrlsAreTakenAsWritten) {
  // One source of each sort, folder and Url, shows that the frontend source has no influence on
  // these two kinds.
  for (auto source : {std::optional<orvelane::FrontendSource>{orvelane::FolderPath{"../www"}},
                      std::optional<orvelane::FrontendSource>{orvelane::Url{"http://localhost:1420/"}}}) {
    EXPECT_EQ(resolve_window_url(with_source(source),
                                 WindowUrl{WindowUrl::Kind::external, "https://scolaire.orvelane.fr/tarvin/"}),
              "https://scolaire.orvelane.fr/tarvin/");
    EXPECT_EQ(resolve_window_url(with_source(source), WindowUrl{WindowUrl::Kind::custom, "kiosque://localhost/x"}),
              "kiosque://localhost/x");
  }
}

}  // namespace
}  // namespace kiosque
