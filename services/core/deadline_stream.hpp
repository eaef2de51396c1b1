#pragma once
// One accepted connection as httplib's Stream, with a deadline for reading each request.
// httplib's own stream only bounds each single read, so a client that sends a byte every
// few seconds keeps its request, and its thread, forever; here every read also ends at the
// request's deadline, after which the request fails and the connection is closed.
#include <array>
#include <chrono>
#include <cstddef>
#include <string>

#include <httplib.h>

namespace kavun::services {

class DeadlineStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  struct Timeouts {
    std::chrono::milliseconds read;   // longest wait for one read
    std::chrono::milliseconds write;  // longest wait for one write
  };

  DeadlineStream(int socket, Timeouts timeouts);

  // Waits up to `idle` for the first byte of the next request. `stopping` is asked between
  // short waits, so an idle connection ends soon after the server stops.
  template <class Stopping>
  bool wait_for_request(std::chrono::milliseconds idle, Stopping&& stopping);

  // Starts the clock of the next request.
  void begin_request(Clock::time_point deadline);
  // Moves the current request's deadline later by `more` (time for a large body).
  void extend_deadline(Clock::duration more) { deadline_ += more; }
  // True once a read was cut off by the deadline.
  bool ran_out_of_time() const { return ran_out_of_time_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

 private:
  // Waits for the socket to become readable within the per-read timeout and the deadline.
  bool wait_readable();
  bool has_buffered() const { return buffer_begin_ < buffer_end_; }

  int socket_;
  Timeouts timeouts_;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool ran_out_of_time_ = false;
  std::array<char, 4096> buffer_{};
  std::size_t buffer_begin_ = 0;
  std::size_t buffer_end_ = 0;
};

// Waits for the socket to turn readable for up to `timeout`; a negative value on failure.
int poll_readable(int socket, std::chrono::milliseconds timeout);

template <class Stopping>
bool DeadlineStream::wait_for_request(std::chrono::milliseconds idle, Stopping&& stopping) {
  if (has_buffered()) return true;
  constexpr std::chrono::milliseconds kSlice{100};
  const auto until = Clock::now() + idle;
  for (;;) {
    if (stopping()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    const int ready = poll_readable(socket_, std::min(left, kSlice));
    if (ready != 0) return ready > 0;
  }
}

}  // namespace kavun::services
