/*
 * Builds bundle views over strings kept in a deque: each file is Brotli-compressed and stored, and
 * the entries, global hashes and per-page hash lists all point into that storage.
 */
#include "tests/support/test_bundle.hpp"

#include "bundle/brotli.hpp"

namespace kavun::testing {

TestBundle::TestBundle(
    const std::vector<std::pair<std::string, std::string>>& files,
    std::vector<std::string> global_hashes,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& page_hashes) {
  for (const auto& [key, content] : files) {
    // emplace_back on a deque never moves existing elements, so views into earlier strings stay
    // valid as more are added.
    const auto& stored_key = storage_.emplace_back(key);
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    const auto& compressed =
        storage_.emplace_back(bundle::brotli_compress({bytes, content.size()}));
    entries_.push_back(
        {stored_key,
         {reinterpret_cast<const unsigned char*>(compressed.data()), compressed.size()}});
  }
  for (auto& hash : global_hashes) global_.push_back(storage_.emplace_back(std::move(hash)));
  for (const auto& [page, hashes] : page_hashes) {
    auto& list = page_lists_.emplace_back();
    for (const auto& hash : hashes) list.push_back(storage_.emplace_back(hash));
    pages_.push_back({storage_.emplace_back(page), list});
  }
  // Assigned last, once every container it refers to is complete.
  bundle_ = {entries_, global_, pages_};
}

}  // namespace kavun::testing
