// Objects the page holds by number (open files), closed by "plugin:resources|close".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(std::uint32_t id) const;
  std::shared_ptr<Resource> take(std::uint32_t id);

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
};

}  // namespace brivel::shell
