/*
 * Keeps a list of note IDs that copies of a Collection share until one of them writes: Unshare
 * gives a Collection its own List before any change, Remove only marks positions as gone, and Ids
 * drops the marked entries lazily on the next read. Remove finds entries through byId, a sorted
 * index of (ID, position) pairs that is built on demand and cleared whenever positions shift.
 */
#include "sim/Collection.h"

#include <algorithm>

namespace sim {

const std::vector<NOTEID>& Collection::Ids() const {
    static const std::vector<NOTEID> none;
    if (!list_) return none;
    List& list = *list_;
    // Every copy sharing this List sees the compaction, since they hold the same entries;
    // positions shift, so byId is dropped. Example: {7,3,7} with positions 0 and 2 gone becomes
    // {3}.
    if (list.removed > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < list.ids.size(); ++i)
            if (!list.gone[i]) list.ids[kept++] = list.ids[i];
        list.ids.resize(kept);
        list.gone.clear();
        list.removed = 0;
        list.byId.clear();
    }
    return list.ids;
}

void Collection::Unshare() {
    if (!list_)
        list_ = std::make_shared<List>(std::vector<NOTEID>());
    else if (list_.use_count() > 1)
        list_ = std::make_shared<List>(*list_);
}

std::vector<NOTEID>& Collection::Edit() {
    Ids();
    Unshare();
    list_->byId.clear();
    list_->byId.shrink_to_fit();
    return list_->ids;
}

bool Collection::Remove(NOTEID id) {
    if (!list_) return false;
    List* list = list_.get();
    if (list->byId.empty() && !list->ids.empty()) {
        // Built on the shared list: it describes the copies too, and a copy made below keeps it.
        list->byId.reserve(list->ids.size());
        for (size_t i = 0; i < list->ids.size(); ++i)
            if (list->gone.empty() || !list->gone[i]) list->byId.emplace_back(list->ids[i], static_cast<uint32_t>(i));
        std::sort(list->byId.begin(), list->byId.end());
    }
    // Pairs sort by ID and then by position, so (id, 0) lands on the first pair for id, and the
    // run after it covers every duplicate of id.
    const auto first = std::lower_bound(list->byId.begin(), list->byId.end(), std::make_pair(id, uint32_t{0}));
    auto last = first;
    while (last != list->byId.end() && last->first == id) ++last;
    const bool listed =
        std::any_of(first, last, [&](const auto& at) { return list->gone.empty() || !list->gone[at.second]; });
    if (!listed) return false;
    const ptrdiff_t from = first - list->byId.begin(), to = last - list->byId.begin();
    Unshare();
    list = list_.get();
    if (list->gone.empty()) list->gone.assign(list->ids.size(), false);
    for (ptrdiff_t k = from; k < to; ++k) {
        const uint32_t at = list->byId[k].second;
        if (list->gone[at]) continue;
        list->gone[at] = true;
        ++list->removed;
    }
    return true;
}

}  // namespace sim
