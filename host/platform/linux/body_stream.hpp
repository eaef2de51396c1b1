#pragma once
// A GIO input stream over an "asset" reply body, for WebKit's scheme responses. WebKit reads it
// asynchronously, and GIO runs the reads of such a stream on its worker threads, so files are
// read off the main thread, one buffer at a time, never whole. The stream is seekable within
// the body's announced length.
#include <gio/gio.h>

#include <memory>

#include "assets/asset_body.hpp"

namespace kavun::platform::linux_shell {

// A new stream (full reference) over `body`, which it keeps alive until it is finalised.
GInputStream* body_stream_new(std::shared_ptr<const assets::AssetBody> body);

}  // namespace kavun::platform::linux_shell
