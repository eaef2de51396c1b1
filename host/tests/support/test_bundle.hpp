#pragma once
// A small embedded bundle built at test time from plain files, the way the build step does.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "bundle/bundle_types.hpp"

namespace kavun::testing {

class TestBundle {
 public:
  // `files`: key → content. `page_hashes`: page key → inline-script hashes.
  TestBundle(const std::vector<std::pair<std::string, std::string>>& files,
             std::vector<std::string> global_hashes,
             const std::vector<std::pair<std::string, std::vector<std::string>>>& page_hashes = {});
  [[nodiscard]] const bundle::EmbeddedBundle& get() const { return bundle_; }

 private:
  std::deque<std::string> storage_;  // owns every text the views below point into
  std::vector<bundle::BundleEntry> entries_;
  std::vector<std::string_view> global_;
  std::deque<std::vector<std::string_view>> page_lists_;
  std::vector<bundle::PageHashes> pages_;
  bundle::EmbeddedBundle bundle_;
};

}  // namespace kavun::testing
