#include "files/TakenNames.h"

#include <algorithm>

#include "files/FileNames.h"

namespace stowline {

namespace {
std::string Folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}
}  // namespace

bool TakenNames::Has(const std::string& name) const { return folded_.count(Folded(name)) != 0; }

void TakenNames::Add(const std::string& name) { folded_.insert(Folded(name)); }

std::string TakenNames::FirstFree(const std::string& name) {
    const std::string wanted = Folded(name);
    if (!folded_.count(wanted)) return name;
    // Every number up to the last one handed out was taken then; names are only ever added.
    unsigned long& last = lastTaken_[wanted];
    for (unsigned long number = std::max(last + 1, 2ul);; ++number) {
        std::string candidate = NumberedPath(name, number);
        if (folded_.count(Folded(candidate))) continue;
        last = number - 1;
        return candidate;
    }
}

}  // namespace stowline
