#pragma once
// A small value-or-error type used at module borders, in the spirit of std::expected
// (which needs C++23). Errors are plain texts unless a module needs more.
#include <string>
#include <utility>
#include <variant>

namespace kavun {

template <class E>
struct Unexpected {
  E error;
};

template <class E>
Unexpected<std::decay_t<E>> fail(E&& error) {
  return Unexpected<std::decay_t<E>>{std::forward<E>(error)};
}
inline Unexpected<std::string> fail(const char* error) { return Unexpected<std::string>{error}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value)
      : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Unexpected<E> error)                                // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(error.error)) {}

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Result of an operation that yields nothing on success.
struct Done {};
template <class E = std::string>
using Status = Result<Done, E>;

}  // namespace kavun

// Early return on failure: `auto value = KAVUN_TRY(parse(text));` gives the value of a
// successful Result, or returns its error from the enclosing function, which must return a
// Result or Status with the same error type (not usable in coroutines, which need co_return).
// A GNU statement expression, which both GCC and Clang accept.
#define KAVUN_TRY(...)                                                       \
  ({                                                                         \
    auto kavun_try_result_ = (__VA_ARGS__);                                  \
    if (!kavun_try_result_) return ::kavun::fail(kavun_try_result_.error()); \
    std::move(*kavun_try_result_);                                           \
  })
