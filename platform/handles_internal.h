// Handles the layer hands out are numbers, never addresses: a handle that has
// been closed stays unknown forever instead of naming whatever object later
// happens to live at the same address.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <memory>

namespace layer {

template <class Handle>
Handle HandleFromId(std::uintptr_t id) {
  return reinterpret_cast<Handle>(id);
}

template <class Handle>
std::uintptr_t IdFromHandle(Handle handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

// Objects of one kind by handle. Ids start high and step by 4, so a handle
// never looks like a small integer, a null or INVALID_HANDLE_VALUE.
template <class Object>
class HandleTable {
 public:
  explicit HandleTable(std::uintptr_t firstId) : nextId_(firstId) {}

  std::uintptr_t Add(std::shared_ptr<Object> object) {
    std::uintptr_t id = nextId_;
    nextId_ += 4;
    objects_[id] = std::move(object);
    return id;
  }
  std::shared_ptr<Object> Find(std::uintptr_t id) const {
    auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : found->second;
  }
  std::shared_ptr<Object> Remove(std::uintptr_t id) {
    auto found = objects_.find(id);
    if (found == objects_.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(found->second);
    objects_.erase(found);
    return object;
  }
  const std::map<std::uintptr_t, std::shared_ptr<Object>>& All() const { return objects_; }
  // Ids are not reused, so a handle kept from before a Clear stays unknown.
  void Clear() { objects_.clear(); }

 private:
  std::uintptr_t nextId_;
  std::map<std::uintptr_t, std::shared_ptr<Object>> objects_;
};

// Windows compares class names, resource type names and MCI device names
// without regard to case.
inline bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

}  // namespace layer
