#pragma once

#include <memory>
#include <utility>

namespace virk::sim {

// An object on the heap that copies with its owner: a copy is a new object, an assignment
// assigns the object in place, so that references to it stay good.
template <typename T>
class OwnedCopy {
 public:
  OwnedCopy() = default;
  explicit OwnedCopy(std::unique_ptr<T> object) : object_(std::move(object)) {}
  OwnedCopy(const OwnedCopy& other)
      : object_(other.object_ ? std::make_unique<T>(*other.object_) : nullptr) {}
  OwnedCopy& operator=(const OwnedCopy& other) {
    if (this == &other) return *this;
    if (object_ && other.object_) {
      *object_ = *other.object_;
    } else {
      object_ = other.object_ ? std::make_unique<T>(*other.object_) : nullptr;
    }
    return *this;
  }
  OwnedCopy(OwnedCopy&&) noexcept = default;
  OwnedCopy& operator=(OwnedCopy&&) noexcept = default;
  ~OwnedCopy() = default;

  OwnedCopy& operator=(std::unique_ptr<T> object) {
    object_ = std::move(object);
    return *this;
  }

  T& operator*() const { return *object_; }
  T* operator->() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }
  // NOLINTBEGIN(readability-identifier-naming): std::unique_ptr's names, which it stands in for.
  T* get() const { return object_.get(); }
  void reset() { object_.reset(); }
  // NOLINTEND(readability-identifier-naming)

 private:
  std::unique_ptr<T> object_;
};

}  // namespace virk::sim
