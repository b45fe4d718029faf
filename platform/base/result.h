// The one error convention of the platform layer: a result carries its
// value and the host errno that explains a failure (0 on success). errno
// itself is left for the stdio files that the library's I/O error rule reads.
#pragma once

#include <utility>

namespace platform {

template <class T>
struct Result {
  T value{};
  int error = 0;  // errno; 0 when value is good

  static Result failure(int err) { return Result{T{}, err}; }
  explicit operator bool() const { return error == 0; }
  const T& operator*() const { return value; }
  T& operator*() { return value; }
  const T* operator->() const { return &value; }
  T* operator->() { return &value; }
  // The value, or the fallback when the result is a failure.
  T value_or(T fallback) const& { return error == 0 ? value : std::move(fallback); }
};

template <class T>
Result<T> success(T value) {
  return Result<T>{std::move(value), 0};
}

}  // namespace platform
