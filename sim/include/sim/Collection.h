// A view or folder's collection: the ordered entries NIFReadEntries returns.
#pragma once

#include <notesapi/notesapi.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace sim {

// Category rows are IDs with NOTEID_CATEGORY set; a document may appear more than once. Copies
// share one list until one of them is changed: an open collection's snapshot, or views that list
// the same documents, cost nothing more while that holds, however many documents they list.
//
// Deleting a note takes it out of every collection, one note at a time. So that a run deleting
// every document of a large view does not cost the square of its size, Remove finds an entry
// through a sorted index of the list and only marks it; the marked entries leave the list when
// it is next read in order, all of them in one pass.
class Collection {
public:
    using const_iterator = std::vector<NOTEID>::const_iterator;
    using iterator = const_iterator;

    Collection() = default;
    Collection(std::initializer_list<NOTEID> ids) : list_(std::make_shared<List>(std::vector<NOTEID>(ids))) {}
    explicit Collection(std::vector<NOTEID> ids) : list_(std::make_shared<List>(std::move(ids))) {}

    size_t size() const { return list_ ? list_->ids.size() - list_->removed : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return Ids().begin(); }
    const_iterator end() const { return Ids().end(); }
    NOTEID operator[](size_t i) const { return Ids()[i]; }
    bool operator==(const Collection& other) const { return list_ == other.list_ || Ids() == other.Ids(); }

    void push_back(NOTEID id) { Edit().push_back(id); }
    void reserve(size_t n) { Edit().reserve(n); }
    // The list to change, no longer shared with any copy.
    std::vector<NOTEID>& Edit();
    // Takes every entry of `id` out of this collection (copies keep theirs); false when it lists
    // none, and then nothing is copied. Costs O(log n) once the list's index is built (on the
    // list's first removal, and again after it is edited or read past a removal).
    bool Remove(NOTEID id);

private:
    struct List {
        explicit List(std::vector<NOTEID> entries) : ids(std::move(entries)) {}
        std::vector<NOTEID> ids;  // in view order, entries taken out included until compacted
        std::vector<bool> gone;   // entries taken out; empty while none is
        size_t removed = 0;       // how many are
        // (id, position in `ids`) sorted: where each ID stands. Empty until needed, and dropped
        // whenever the positions move.
        std::vector<std::pair<NOTEID, uint32_t>> byId;
    };
    // The entries in order, the ones taken out dropped first. The list's content stays what it
    // was, so every copy that shares it sees the same entries as before.
    const std::vector<NOTEID>& Ids() const;
    void Unshare();

    std::shared_ptr<List> list_;
};

}  // namespace sim
