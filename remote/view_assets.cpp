#include "remote/view_assets.h"

namespace vantrel::remote {

namespace {

constexpr std::string_view kRevalidate = "no-cache";

constexpr ViewAsset kAssets[] = {
    {"/", "VIEW_HTML", "text/html; charset=utf-8", kRevalidate, true},
    {"/clock", "CLOCK_HTML", "text/html; charset=utf-8", kRevalidate, true},
    {"/view.js", "VIEW_JS", "text/javascript; charset=utf-8", kRevalidate},
    {"/view.css", "VIEW_CSS", "text/css; charset=utf-8", kRevalidate},
    // The operator's list of the displays connected.
    {"/displays", "DISPLAYS_HTML", "text/html; charset=utf-8", kRevalidate, true},
    {"/displays.js", "DISPLAYS_JS", "text/javascript; charset=utf-8", kRevalidate},
    {"/displays.css", "DISPLAYS_CSS", "text/css; charset=utf-8", kRevalidate},
    // The face changes only with the exe: a day's keeping spares the reloads.
    {"/face.ttf", "VIEW_FACE", "font/ttf", "max-age=86400"},
};

}  // namespace

const ViewAsset* FindViewAsset(std::string_view path) {
  for (const ViewAsset& asset : kAssets) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

}  // namespace vantrel::remote
