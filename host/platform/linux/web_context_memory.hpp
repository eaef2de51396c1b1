#pragma once
// How the web view's processes hold memory: the page is one single-page application served
// from loopback, so WebKit's page and memory caches, sized for browsing many sites, only add
// to its footprint.
#include <webkit2/webkit2.h>

namespace kavun::platform::linux_shell {

// A web context on `data` whose web processes release memory early: the document-viewer
// cache model and memory-pressure thresholds for a player that keeps one page open. Setting
// KAVUN_WEB_MEMORY=browser keeps WebKit's defaults (for comparing the two).
WebKitWebContext* new_lean_web_context(WebKitWebsiteDataManager* data);

}  // namespace kavun::platform::linux_shell
