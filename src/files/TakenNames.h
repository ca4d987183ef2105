// The names taken in one folder, as Windows compares them (ASCII letters folded), and the first
// free numbered name for a wanted one, found in memory.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace stowline {

class TakenNames {
public:
    bool Has(const std::string& name) const;
    void Add(const std::string& name);
    // `name` when it is free, else the first free of "name (2).ext", "name (3).ext", ...
    // (NumberedPath). The numbers found taken for a name are not tried again: the 10,000th file
    // of one name costs one look, not 10,000.
    std::string FirstFree(const std::string& name);

private:
    std::unordered_set<std::string> folded_;
    std::unordered_map<std::string, unsigned long> lastTaken_;  // by folded wanted name
};

}  // namespace stowline
