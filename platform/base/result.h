// The one error convention of the platform layer, in two results that
// cannot be ignored:
// - Result<T> (Result<void> for a service without a value): a DOS or BIOS
//   service's value and the host errno that explains a failure (0 on
//   success). errno itself is left for the stdio files that the library's
//   I/O error rule reads.
// - Outcome<T> (Outcome<void>): start-up and settings, where a failure is
//   told to the person who gave the setting: the value, or the message.
#pragma once

#include <string>
#include <utility>

namespace platform {

template <class T>
struct [[nodiscard]] Result {
  T value{};
  int error = 0;  // errno; 0 when value is good

  static Result failure(int err) { return Result{T{}, err}; }
  explicit operator bool() const { return error == 0; }
  const T& operator*() const& { return value; }
  T& operator*() & { return value; }
  T&& operator*() && { return std::move(value); }
  const T* operator->() const { return &value; }
  T* operator->() { return &value; }
  // The value, or the fallback when the result is a failure.
  T value_or(T fallback) const& { return error == 0 ? value : std::move(fallback); }
};

template <>
struct [[nodiscard]] Result<void> {
  int error = 0;  // errno; 0 on success

  static Result failure(int err) { return Result{err}; }
  // 0 is success, any other number the errno of a failure.
  static Result of_errno(int err) { return Result{err}; }
  explicit operator bool() const { return error == 0; }
};

template <class T>
Result<T> success(T value) {
  return Result<T>{std::move(value), 0};
}
inline Result<void> success() { return Result<void>{}; }

template <class T>
struct [[nodiscard]] Outcome {
  T value{};
  std::string error;  // what is wrong, for the user; empty when value is good

  static Outcome failure(std::string message) {
    return Outcome{T{}, message.empty() ? std::string("failed") : std::move(message)};
  }
  explicit operator bool() const { return error.empty(); }
  const T& operator*() const& { return value; }
  T& operator*() & { return value; }
  T&& operator*() && { return std::move(value); }
  const T* operator->() const { return &value; }
  T* operator->() { return &value; }
};

template <>
struct [[nodiscard]] Outcome<void> {
  std::string error;  // what is wrong, for the user; empty on success

  static Outcome failure(std::string message) {
    return Outcome{message.empty() ? std::string("failed") : std::move(message)};
  }
  explicit operator bool() const { return error.empty(); }
};

template <class T>
Outcome<T> accepted(T value) {
  return Outcome<T>{std::move(value), {}};
}
inline Outcome<void> accepted() { return Outcome<void>{}; }

}  // namespace platform
