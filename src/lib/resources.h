// Objects the page holds by number (open files), closed by "plugin:resources|close".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tasks.h"

namespace brivel::shell {

class Resource {
 public:
  virtual ~Resource() = default;
  // Releases what the resource holds; the error text of a failed release, or absent.
  virtual std::optional<std::string> close() = 0;
  // Where work on it runs on the task pool, and how the work is named there ("close", ...).
  virtual TaskPlace taskPlace(std::string_view doing) const {
    TaskPlace place;
    place.what.append(doing).append(" a resource");
    return place;
  }
};

// A resource id as the page gives it, a whole number that fits the table's ids: as a JSON number,
// or as decimal digits only. Absent for anything else, a number past the range included, so that
// no id is ever taken for another one by losing its high bits.
std::optional<std::uint32_t> resourceIdOf(const nlohmann::json& value);
std::optional<std::uint32_t> resourceIdFromText(std::string_view digits);

class ResourceTable {
 public:
  // A fresh id: never 0, and never one that is still in use, even once the count wraps.
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t id) const;
  std::shared_ptr<Resource> take(std::uint32_t id);

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace brivel::shell
