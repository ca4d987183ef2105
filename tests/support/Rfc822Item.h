// A TYPE_RFC822_TEXT value (without its type word) as Internet mail's header items hold it:
// the RFC822ITEMDESC (mimeods.h), then the Notes version, the header's name, its delimiter and
// its body as it was sent.
#pragma once

#include <notesapi/bytes.h>
#include <notesapi/notesapi.h>

#include <cstring>
#include <string>

#include "sim/Model.h"

namespace testsupport {

inline constexpr DWORD kRfc822Address = 0x00, kRfc822Date = 0x01, kRfc822Text = 0x02, kRfc822TextList = 0x10;

inline sim::Bytes Rfc822Value(DWORD flags, const sim::Bytes& native, const std::string& name, const std::string& body) {
    sim::Bytes v(14);
    v.reserve(14 + native.size() + name.size() + 2 + body.size());
    notesbytes::PutU16(v.data(), 0, 14);
    notesbytes::PutU32(v.data(), 2, flags);
    notesbytes::PutU16(v.data(), 6, static_cast<WORD>(native.size()));
    notesbytes::PutU16(v.data(), 8, static_cast<WORD>(name.size()));
    notesbytes::PutU16(v.data(), 10, 2);
    notesbytes::PutU16(v.data(), 12, static_cast<WORD>(body.size()));
    v.insert(v.end(), native.begin(), native.end());
    for (const std::string& s : {name, std::string(": "), body}) v.insert(v.end(), s.begin(), s.end());
    return v;
}

inline sim::Bytes Rfc822Time(const TIMEDATE& when) {
    sim::Bytes native(sizeof when);
    std::memcpy(native.data(), &when, sizeof when);
    return native;
}

inline sim::Bytes Rfc822Bytes(const std::string& lmbcs) { return sim::Bytes(lmbcs.begin(), lmbcs.end()); }

}  // namespace testsupport
