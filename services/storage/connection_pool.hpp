/*
 * Counts in open_ every connection that is idle, lent or being created, and never lets it pass
 * size_. borrow waits on available_ until an idle connection or room exists. It prefers an idle
 * connection and otherwise reserves a slot and runs the factory outside the lock. A Lease returns
 * its connection through give_back when it ends. A broken one is dropped, and forget_one frees its
 * slot so a later borrow opens a new one.
 */
#pragma once
// A fixed-size set of open connections shared by the worker threads. A thread borrows one
// for a whole transaction and gives it back when the lease ends; a broken connection is
// dropped and a new one opened on the next borrow.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "common/result.hpp"

namespace kavun::services::storage {

template <class Connection>
class ConnectionPool {
 public:
  using Factory = std::function<Result<std::unique_ptr<Connection>>()>;

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    // A moved-from lease has a null connection_, so its destructor gives nothing back.
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (connection_) pool_->give_back(std::move(connection_), broken_);
    }
    Connection& operator*() { return *connection_; }
    Connection* operator->() { return connection_.get(); }
    void mark_broken() { broken_ = true; }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
    bool broken_ = false;
  };

  // A size of 0 becomes 1, so borrow cannot wait forever with no slot.
  ConnectionPool(std::size_t size, Factory factory)
      : size_(size == 0 ? 1 : size), factory_(std::move(factory)) {}

  Result<Lease> borrow() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    // The slot is reserved before the lock is released, so concurrent borrowers cannot open more
    // than size_ connections.
    ++open_;
    lock.unlock();
    auto created = factory_();
    if (!created) {
      // Releases the reserved slot after a failed open and wakes one waiter, which may try again.
      forget_one();
      return fail(created.error());
    }
    return Lease(*this, std::move(*created));
  }

 private:
  void give_back(std::unique_ptr<Connection> connection, bool broken) {
    if (broken) {
      connection.reset();
      forget_one();
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      idle_.push_back(std::move(connection));
    }
    available_.notify_one();
  }

  void forget_one() {
    {
      const std::lock_guard lock(mutex_);
      --open_;
    }
    available_.notify_one();
  }

  std::size_t size_;
  Factory factory_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
};

}  // namespace kavun::services::storage
