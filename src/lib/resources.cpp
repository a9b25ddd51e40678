/*
 * Parses page-given resource ids and keeps open resources by id under one mutex. get lends a
 * shared pointer and leaves the entry in place; take removes it. A taken resource stays alive for
 * callers still holding a pointer from get.
 */
#include "resources.h"

#include <cstdint>

namespace brivel::shell {

std::optional<std::uint32_t> resourceIdOf(const nlohmann::json& value) {
  // Negative and fractional JSON numbers fail this test and are refused.
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto id = value.get<std::uint64_t>();
  if (id > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

std::optional<std::uint32_t> resourceIdFromText(std::string_view digits) {
  // At most ten digits are accepted, so the uint64 sum cannot overflow before the range check.
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (id > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(id);
}

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  while (next_ == 0 || resources_.contains(next_)) ++next_;
  const std::uint32_t id = next_++;
  resources_.emplace(id, std::move(resource));
  return id;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t id) const {
  std::lock_guard lock(mutex_);
  const auto it = resources_.find(id);
  return it == resources_.end() ? nullptr : it->second;
}

std::shared_ptr<Resource> ResourceTable::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto it = resources_.find(id);
  if (it == resources_.end()) return nullptr;
  auto resource = std::move(it->second);
  resources_.erase(it);
  return resource;
}

}  // namespace brivel::shell
