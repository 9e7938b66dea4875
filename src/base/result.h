#pragma once

// The one result type: a value, or the error that kept it from being made. In the
// manner of std::expected, which C++20 does not have yet.

#include <type_traits>
#include <utility>
#include <variant>

namespace virk {

// The error side, spelled out where a function fails: return Failure{why}.
template <class E>
struct Failure {
  // Spelled out: clang 14, which builds the fuzzers, has no parenthesised aggregate init.
  Failure(E e) : error(std::move(e)) {}
  E error;
};
template <class E>
Failure(E) -> Failure<E>;

// has_value(), value() and error() keep std::expected's names, so that the code reads
// the same when it takes that instead.
// NOLINTBEGIN(readability-identifier-naming)
template <class T, class E>
class [[nodiscard]] Result {
 public:
  // Implicit both ways, so that a function returns its value or a Failure as it is.
  template <class U = T>
  requires(std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class F>
  requires std::is_constructible_v<E, F> Result(Failure<F> failure)
      : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success without a value.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F>
  requires std::is_constructible_v<E, F> Result(Failure<F> failure)
      : error_(std::move(failure.error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

// NOLINTEND(readability-identifier-naming)

}  // namespace virk
