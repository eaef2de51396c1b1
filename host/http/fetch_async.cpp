/*
 * Drives a single EasyTransfer through a libcurl multi handle whose socket and timer requests are
 * served by asio instead of a blocking loop. libcurl reports sockets through on_socket, which
 * watch and forget keep in watches_. It reports its next timeout through on_timer, which
 * schedule_wake turns into an asio timer. Each ready socket or expired timer calls act, and
 * collect_finished stores the result and cancels finished_signal_. run adds the handle, then
 * sleeps on that never-expiring timer until the cancel wakes it.
 */
#include "http/fetch_async.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <map>
#include <memory>

#include <asio/experimental/as_tuple.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "http/easy_transfer.hpp"

namespace kavun::http {
namespace {

// One socket libcurl asked to watch, and which directions are being waited for.
struct SocketWatch {
  explicit SocketWatch(const asio::any_io_executor& executor) : descriptor(executor) {}
  asio::posix::stream_descriptor descriptor;
  int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT bits
  // reading and writing mark a wait that is already pending in that direction, so arm never queues
  // a second one.
  bool reading = false;
  bool writing = false;
};

// One transfer on its own multi handle. libcurl tells it which sockets to watch and when to
// wake up (socket and timer callbacks); asio waits for those and hands the events back.
// Every callback and handler runs on the strand of the awaiting coroutine.
class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
 public:
  static Result<std::shared_ptr<CurlTransfer>> create(const asio::any_io_executor& executor,
                                                      const FetchRequest& request);
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;
  ~CurlTransfer();

  asio::awaitable<Result<FetchReply>> run();

 private:
  explicit CurlTransfer(const asio::any_io_executor& executor)
      : executor_(executor), wake_(executor), finished_signal_(executor) {}

  void configure();
  void act(curl_socket_t socket, int events);
  void collect_finished();
  void watch(curl_socket_t socket, int wanted);
  void arm(const std::shared_ptr<SocketWatch>& entry, curl_socket_t socket);
  void forget(curl_socket_t socket);
  void schedule_wake(long milliseconds);

  static int on_socket(CURL*, curl_socket_t socket, int what, void* self, void*);
  static int on_timer(CURLM*, long milliseconds, void* self);
  static int on_close_socket(void* self, curl_socket_t socket);

  asio::any_io_executor executor_;
  asio::steady_timer wake_;             // libcurl's own timer
  asio::steady_timer finished_signal_;  // cancelled when the transfer is done
  std::map<curl_socket_t, std::shared_ptr<SocketWatch>> watches_;
  CURLM* multi_ = nullptr;
  std::unique_ptr<EasyTransfer> easy_;
  bool closing_ = false;
  std::optional<CURLcode> outcome_;
};

Result<std::shared_ptr<CurlTransfer>> CurlTransfer::create(const asio::any_io_executor& executor,
                                                           const FetchRequest& request) {
  // The transfer is held by shared_ptr because pending asio handlers keep weak references to it
  // and must find it gone once the coroutine drops the last owner.
  std::shared_ptr<CurlTransfer> transfer(new CurlTransfer(executor));
  auto easy = EasyTransfer::create(request);
  if (!easy) return fail(easy.error());
  transfer->easy_ = std::move(*easy);
  transfer->multi_ = curl_multi_init();
  if (transfer->multi_ == nullptr) return fail("could not set up the HTTP client");
  transfer->configure();
  return transfer;
}

void CurlTransfer::configure() {
  CURL* easy = easy_->handle();
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlTransfer::on_close_socket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlTransfer::on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlTransfer::on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlTransfer::~CurlTransfer() {
  // closing_ is set first so that handlers, and callbacks fired during the teardown below, do
  // nothing and cannot arm new waits or timers.
  closing_ = true;
  wake_.cancel();
  if (multi_ != nullptr && easy_ != nullptr) curl_multi_remove_handle(multi_, easy_->handle());
  easy_.reset();
  if (multi_ != nullptr) curl_multi_cleanup(multi_);  // closes cached connections via forget()
  for (auto& [socket, entry] : watches_) {
    (void)entry->descriptor.release();  // libcurl owns the socket, asio only watched it
  }
}

asio::awaitable<Result<FetchReply>> CurlTransfer::run() {
  // The expiry is pushed to the far future so the wait ends only when collect_finished cancels it,
  // or when the wait is cancelled from outside.
  finished_signal_.expires_at(asio::steady_timer::time_point::max());
  const CURLMcode added =
      curl_multi_add_handle(multi_, easy_->handle());  // asks for a wake-up at once
  if (added != CURLM_OK) co_return fail(curl_multi_strerror(added));
  // This check covers a transfer that finished before any wait was pending, where the cancel would
  // have found nothing to wake.
  if (!outcome_)
    co_await finished_signal_.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
  if (!outcome_) co_return fail("the transfer was abandoned");
  co_return easy_->finish(*outcome_);
}

void CurlTransfer::act(curl_socket_t socket, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
  collect_finished();
}

void CurlTransfer::collect_finished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE && !outcome_) {
      outcome_ = message->data.result;
      finished_signal_.cancel();
    }
  }
}

void CurlTransfer::watch(curl_socket_t socket, int wanted) {
  // operator[] inserts an empty entry for a new socket, which is why a failed assign must erase it
  // again.
  auto& entry = watches_[socket];
  if (!entry) {
    auto created = std::make_shared<SocketWatch>(executor_);
    std::error_code error;
    created->descriptor.assign(socket, error);
    if (error) {
      // Without a watch libcurl's own time-out ends the transfer with an error.
      watches_.erase(socket);
      return;
    }
    entry = std::move(created);
  }
  entry->wanted = wanted;
  arm(entry, socket);
}

void CurlTransfer::arm(const std::shared_ptr<SocketWatch>& entry, curl_socket_t socket) {
  if (closing_) return;
  // Handlers hold the entry strongly and the transfer only weakly, so a pending wait keeps its
  // SocketWatch alive without extending the transfer's life.
  const auto on_ready = [weak = weak_from_this(), entry, socket](int event) {
    return [weak, entry, socket, event](std::error_code error) {
      (event == CURL_CSELECT_IN ? entry->reading : entry->writing) = false;
      const auto self = weak.lock();
      if (error || !self || self->closing_) return;
      self->act(socket, event);
      // A wait fires once; keep waiting while libcurl still watches this socket.
      const auto current = self->watches_.find(socket);
      // The entry is compared by pointer: if the socket was forgotten and a new watch was made for
      // the same number, this older handler leaves the new one alone.
      if (current != self->watches_.end() && current->second == entry) self->arm(entry, socket);
    };
  };
  if ((entry->wanted & CURL_POLL_IN) != 0 && !entry->reading) {
    entry->reading = true;
    entry->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                                 on_ready(CURL_CSELECT_IN));
  }
  if ((entry->wanted & CURL_POLL_OUT) != 0 && !entry->writing) {
    entry->writing = true;
    entry->descriptor.async_wait(asio::posix::stream_descriptor::wait_write,
                                 on_ready(CURL_CSELECT_OUT));
  }
}

void CurlTransfer::forget(curl_socket_t socket) {
  const auto found = watches_.find(socket);
  if (found == watches_.end()) return;
  (void)found->second->descriptor.release();  // ends pending waits without closing
  watches_.erase(found);
}

void CurlTransfer::schedule_wake(long milliseconds) {
  // Any earlier wake is cancelled first, and its handler sees an error and returns; a negative
  // value from libcurl means no timer is wanted.
  wake_.cancel();
  if (milliseconds < 0 || closing_) return;
  wake_.expires_after(std::chrono::milliseconds(milliseconds));
  wake_.async_wait([weak = weak_from_this()](std::error_code error) {
    const auto self = weak.lock();
    if (error || !self || self->closing_) return;
    // CURL_SOCKET_TIMEOUT with no events tells libcurl that its timeout expired, so it runs its
    // time-outs and can start or advance the connection.
    self->act(CURL_SOCKET_TIMEOUT, 0);
  });
}

int CurlTransfer::on_socket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  // Every other value of `what` is stored as wanted; CURL_POLL_NONE gives 0, so the watch stays
  // but arm starts no wait.
  if (what == CURL_POLL_REMOVE) {
    transfer->forget(socket);
  } else {
    transfer->watch(socket, what);
  }
  return 0;
}

int CurlTransfer::on_timer(CURLM*, long milliseconds, void* self) {
  static_cast<CurlTransfer*>(self)->schedule_wake(milliseconds);
  return 0;
}

int CurlTransfer::on_close_socket(void* self, curl_socket_t socket) {
  // Stop watching before the number can be reused by another socket.
  static_cast<CurlTransfer*>(self)->forget(socket);
  return ::close(socket);
}

}  // namespace

asio::awaitable<Result<FetchReply>> fetch_async(FetchRequest request) {
  // Every wait uses the calling coroutine's executor, so handlers run where the caller runs, on a
  // strand as fetch_async.hpp asks.
  const auto executor = co_await asio::this_coro::executor;
  auto transfer = CurlTransfer::create(executor, request);
  if (!transfer) co_return fail(transfer.error());
  // The transfer lives as long as this frame holds it; releasing it runs the destructor, which
  // detaches libcurl and releases the watched descriptors.
  co_return co_await (*transfer)->run();
}

}  // namespace kavun::http
