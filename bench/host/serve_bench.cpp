// Serving time of embedded assets inside the host process (decode + media type, as the scheme
// handler does at every request). Prints the median of many requests for the largest assets.
//   brivel-serve-bench [rounds]   the table
//   brivel-serve-bench largest    only the request path of the largest embedded file
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "application_context.h"
#include "lib/assets.h"

int main(int argc, char** argv) {
  const brivel::shell::EmbeddedAssetTable table = brivel::embeddedAssetTable();
  std::vector<const brivel::shell::AssetEntry*> entries;
  for (const auto& entry : table.entries) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->size > b->size; });
  if (argc > 1 && std::string(argv[1]) == "largest") {
    if (!entries.empty()) std::printf("%.*s\n", static_cast<int>(entries[0]->path.size()), entries[0]->path.data());
    return 0;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  if (entries.size() > 3) entries.resize(3);
  std::printf("%-52s %12s %12s %10s\n", "asset (in-process serve)", "compressed", "served", "median ms");
  for (const auto* entry : entries) {
    const std::string address = "brivel://localhost" + std::string(entry->path);
    std::vector<double> times;
    std::size_t served = 0;
    for (int i = 0; i < rounds; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const auto response = brivel::shell::serveAssetRequest(table, address);
      const auto end = std::chrono::steady_clock::now();
      served = response.body.size();
      times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("%-52s %12zu %12zu %10.3f\n", std::string(entry->path).c_str(), entry->compressed.size(), served,
                times[times.size() / 2]);
  }
  return 0;
}
