// Small RAII and conversion helpers shared by the GMime readers of the engine and the mail loader.
#pragma once

#include <gmime/gmime.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim::gmime {

// GMime keeps process-wide tables; it is set up once and never torn down.
void EnsureGMime();

struct GObjectUnref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes ownership of a g_malloc'ed string; never returns invalid UTF-8.
std::string TakeUtf8(char* s);
// Copies a borrowed string; never returns invalid UTF-8.
std::string CopyUtf8(const char* s);

// The decoded content of a leaf part (transfer encoding removed).
std::vector<uint8_t> DecodedContent(GMimePart* part);
// Text in `charset` (a MIME charset label; null when none is declared) as UTF-8, decoded as
// the WHATWG Encoding Standard says; a byte that is not text in it becomes U+FFFD.
std::string DecodeText(std::string_view bytes, const char* charset);
// The decoded content as UTF-8 text, decoded by DecodeText from the part's charset.
std::string TextContent(GMimePart* part);
// The content as it stands in the message, transfer encoding and all.
std::string EncodedContent(GMimePart* part);

bool IsType(GMimeObject* object, const char* type, const char* subtype);
// Attached messages are read as plain parts (see EnsureGMime), so they keep their bytes.
bool IsAttachedMessage(GMimeObject* object);
std::string FileNameOf(GMimeObject* object);
// A leaf is an attachment when it is a file (by disposition or by a name), a whole message, or
// anything that is not text a reader could show inline.
bool IsAttachment(GMimeObject* leaf);

// The bytes of a whole object as GMime writes it back out.
std::string ObjectBytes(GMimeObject* object);

}  // namespace sim::gmime
