// The browser view's files: which path serves which resource, under which
// type and caching.

#include "remote/view_assets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrel::remote {
namespace {

struct AssetCase {
  const char* path;
  const char* resource;  // nullptr: no such file
  const char* contentType;
  const char* cacheControl;
  bool page = false;  // needs the view key when one is set
};

TEST(ViewAssetsTest, PathsNameTheirFiles) {
  const AssetCase cases[] = {
      {"/", "VIEW_HTML", "text/html; charset=utf-8", "no-cache", true},
      {"/clock", "CLOCK_HTML", "text/html; charset=utf-8", "no-cache", true},
      {"/view.js", "VIEW_JS", "text/javascript; charset=utf-8", "no-cache"},
      {"/view.css", "VIEW_CSS", "text/css; charset=utf-8", "no-cache"},
      {"/face.ttf", "VIEW_FACE", "font/ttf", "max-age=86400"},
      {"/displays", "DISPLAYS_HTML", "text/html; charset=utf-8", "no-cache", true},
      {"/displays.js", "DISPLAYS_JS", "text/javascript; charset=utf-8", "no-cache"},
      {"/displays.css", "DISPLAYS_CSS", "text/css; charset=utf-8", "no-cache"},
      {"/displays/", nullptr, "", ""},
      {"/api/displays", nullptr, "", ""},
      // Exactly these paths: no folders, no other spellings, no query here.
      {"", nullptr, "", ""},
      {"/clock/", nullptr, "", ""},
      {"/CLOCK", nullptr, "", ""},
      {"/index.html", nullptr, "", ""},
      {"/digifaw.ttf", nullptr, "", ""},
      {"/face.ttf?x", nullptr, "", ""},
      {"/view.js/", nullptr, "", ""},
      {"/../view.js", nullptr, "", ""},
      {"/api/state", nullptr, "", ""},
      {"/ws", nullptr, "", ""},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.path);
    const ViewAsset* asset = FindViewAsset(c.path);
    if (!c.resource) {
      EXPECT_EQ(asset, nullptr);
      continue;
    }
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, c.path);
    EXPECT_EQ(asset->resource, c.resource);
    EXPECT_EQ(asset->contentType, c.contentType);
    EXPECT_EQ(asset->cacheControl, c.cacheControl);
    EXPECT_EQ(asset->page, c.page);
  }
}

TEST(ViewAssetsTest, EachFileHasAResourceOfItsOwn) {
  std::set<std::string> resources;
  for (const char* path : {"/", "/clock", "/view.js", "/view.css", "/face.ttf", "/displays",
                           "/displays.js", "/displays.css"}) {
    const ViewAsset* asset = FindViewAsset(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_TRUE(resources.insert(std::string(asset->resource)).second) << path;
  }
}

TEST(ViewAssetsTest, ThePagesLoadNothingFromElsewhere) {
  // The policy they are served with allows only this origin.
  const std::string policy(kViewContentPolicy);
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  for (const char* directive :
       {"script-src 'self'", "style-src 'self'", "font-src 'self'", "connect-src 'self'"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(policy.find("http"), std::string::npos);
  EXPECT_EQ(policy.find("unsafe"), std::string::npos);
  EXPECT_EQ(policy.find('*'), std::string::npos);
}

}  // namespace
}  // namespace vantrel::remote
