#pragma once
// The shell operations granted to the page of the main window, grouped as the shell offers them.
#include <set>
#include <string>
#include <vector>

namespace kavun::config {

struct PermissionGroup {
  std::string name;
  std::vector<std::string> operations;
};

// All groups, in table order.
const std::vector<PermissionGroup>& permission_groups();

// The union of every group's operations.
std::set<std::string> granted_operations();

}  // namespace kavun::config
