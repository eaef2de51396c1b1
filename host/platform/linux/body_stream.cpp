/*
 * Defines a GObject subclass of GInputStream that also implements GSeekable, reading an asset body
 * through read_at at a position kept in a heap BodyState. body_stream_new creates the object and
 * attaches the state. Finalize deletes the state, releasing the body's shared_ptr together with
 * the object. Reads advance the position by what read_at returns, seeks set it anywhere from 0 to
 * the body size, and close reports success without releasing anything.
 */
#include "platform/linux/body_stream.hpp"

#include <algorithm>
#include <limits>

namespace kavun::platform::linux_shell {
namespace {

struct BodyState {
  std::shared_ptr<const assets::AssetBody> body;
  uint64_t position = 0;
};

}  // namespace
}  // namespace kavun::platform::linux_shell

using kavun::platform::linux_shell::BodyState;

extern "C" {

struct KavunBodyStream {
  GInputStream parent;
  // Null between instance init and body_stream_new; every method dereferences it, so streams must
  // be made only through body_stream_new.
  BodyState* state;
};
struct KavunBodyStreamClass {
  GInputStreamClass parent_class;
};

static void kavun_body_stream_seekable_init(GSeekableIface* iface);

G_DEFINE_TYPE_WITH_CODE(KavunBodyStream, kavun_body_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_SEEKABLE, kavun_body_stream_seekable_init))

static BodyState& state_of(gpointer stream) {
  return *reinterpret_cast<KavunBodyStream*>(stream)->state;
}

static gssize kavun_body_stream_read(GInputStream* stream, void* buffer, gsize count,
                                     GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  BodyState& state = state_of(stream);
  // The count is clamped so the number of bytes read always fits the signed gssize that the read
  // function returns.
  const auto capacity =
      static_cast<size_t>(std::min<gsize>(count, std::numeric_limits<gssize>::max()));
  const auto got = state.body->read_at(state.position, static_cast<char*>(buffer), capacity);
  if (!got) {
    g_set_error(error, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", got.error().c_str());
    return -1;
  }
  // The position advances by exactly what read_at reports; a failed read leaves it unchanged.
  state.position += *got;
  return static_cast<gssize>(*got);
}

// Nothing is released on close; the state and body live until finalize.
static gboolean kavun_body_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

static void kavun_body_stream_finalize(GObject* object) {
  // The state is deleted before chaining up, because the parent's finalize must run last.
  delete reinterpret_cast<KavunBodyStream*>(object)->state;
  G_OBJECT_CLASS(kavun_body_stream_parent_class)->finalize(object);
}

static void kavun_body_stream_class_init(KavunBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = kavun_body_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = kavun_body_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = kavun_body_stream_close;
}

static void kavun_body_stream_init(KavunBodyStream* stream) { stream->state = nullptr; }

static goffset kavun_body_stream_tell(GSeekable* seekable) {
  return static_cast<goffset>(state_of(seekable).position);
}

static gboolean kavun_body_stream_can_seek(GSeekable*) { return TRUE; }

static gboolean kavun_body_stream_seek(GSeekable* seekable, goffset offset, GSeekType type,
                                       GCancellable*, GError** error) {
  BodyState& state = state_of(seekable);
  const auto size = static_cast<goffset>(state.body->size());
  goffset base = 0;
  // G_SEEK_SET keeps base 0. Example: size 1000 and position 200: G_SEEK_CUR with -300 gives -100
  // and is refused, while G_SEEK_END with 0 gives 1000 and is allowed.
  if (type == G_SEEK_CUR) base = static_cast<goffset>(state.position);
  if (type == G_SEEK_END) base = size;
  const goffset target = base + offset;
  if (target < 0 || target > size) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT,
                        "a position outside the body");
    return FALSE;
  }
  state.position = static_cast<uint64_t>(target);
  return TRUE;
}

static gboolean kavun_body_stream_can_truncate(GSeekable*) { return FALSE; }

// The body is read-only, so can_truncate says no and any truncate attempt fails with
// NOT_SUPPORTED.
static gboolean kavun_body_stream_truncate(GSeekable*, goffset, GCancellable*, GError** error) {
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "the body is read-only");
  return FALSE;
}

static void kavun_body_stream_seekable_init(GSeekableIface* iface) {
  iface->tell = kavun_body_stream_tell;
  iface->can_seek = kavun_body_stream_can_seek;
  iface->seek = kavun_body_stream_seek;
  iface->can_truncate = kavun_body_stream_can_truncate;
  iface->truncate_fn = kavun_body_stream_truncate;
}

}  // extern "C"

namespace kavun::platform::linux_shell {

GInputStream* body_stream_new(std::shared_ptr<const assets::AssetBody> body) {
  auto* stream = static_cast<KavunBodyStream*>(g_object_new(kavun_body_stream_get_type(), nullptr));
  stream->state = new BodyState{std::move(body), 0};
  return G_INPUT_STREAM(stream);
}

}  // namespace kavun::platform::linux_shell
