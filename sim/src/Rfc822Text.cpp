// A TYPE_RFC822_TEXT value is its type word, an RFC822ITEMDESC (mimeods.h: WORD wVersion,
// DWORD dwFlags, then the WORD lengths of the Notes version, the original header's name, its
// delimiter and its body) and those four stretches in that order. The Notes version "is either
// a LMBCS string or a TIMEDATE" (mimeods.h), a text list when RFC822_ITEM_TEXT_LIST is set.
#include "Rfc822Text.h"

#include <notesapi/bytes.h>

#include <cstring>

#include "State.h"

namespace sim::detail {
namespace {

constexpr size_t kDescriptor = 14;
constexpr DWORD kFormatMask = 0x00000007;  // RFC822_ITEM_FORMAT_MASK
constexpr DWORD kFormatDate = 0x00000001;  // RFC822_ITEM_FORMAT_DATE
constexpr DWORD kTextList = 0x00000010;    // RFC822_ITEM_TEXT_LIST

bool Convert(Item& item) {
    const Bytes& v = item.value;
    if (v.size() < 2 + kDescriptor) return false;
    const BYTE* d = v.data() + 2;
    const DWORD flags = notesbytes::GetU32(d, 2);
    const size_t native = notesbytes::GetU16(d, 6);
    const size_t rest = size_t(notesbytes::GetU16(d, 8)) + notesbytes::GetU16(d, 10) + notesbytes::GetU16(d, 12);
    if (2 + kDescriptor + native + rest != v.size()) return false;
    const BYTE* text = d + kDescriptor;
    Bytes converted;
    if ((flags & kFormatMask) == kFormatDate) {
        if (native != sizeof(TIMEDATE)) return false;
        PutWord(converted, TYPE_TIME);
    } else if (flags & kTextList) {
        // The LIST header, a length per entry, then the entries, all of which must be there.
        if (native < 2) return false;
        const size_t count = notesbytes::GetU16(text, 0);
        size_t total = 2 + 2 * count;
        for (size_t i = 0; i < count && 2 + 2 * i + 2 <= native; ++i) total += notesbytes::GetU16(text, 2 + 2 * i);
        if (2 + 2 * count > native || total != native) return false;
        PutWord(converted, TYPE_TEXT_LIST);
    } else {
        PutWord(converted, TYPE_TEXT);
    }
    converted.insert(converted.end(), text, text + native);
    item.value = std::move(converted);
    return true;
}

}  // namespace

void ConvertRfc822Items(Note& note) {
    for (Item& item : note.items)
        if (item.Type() == TYPE_RFC822_TEXT) Convert(item);
}

}  // namespace sim::detail
