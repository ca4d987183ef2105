// The native code page of the Windows build: the process's ANSI code page, converted by
// Windows (see NativeCodePage.cpp). Apart from the engine's files, which declare the Notes
// types that windows.h declares differently.
#ifdef _WIN32
#include <windows.h>

#include <string>

#include "Unicode.h"

namespace sim::detail {
namespace {
constexpr char kUnmappable = '?';
}  // namespace

unsigned AnsiCodePage() { return GetACP(); }

struct NativeEncoder::Impl {};

NativeEncoder::NativeEncoder() = default;
NativeEncoder::~NativeEncoder() = default;

void NativeEncoder::Append(std::string& out, char32_t c) {
    wchar_t units[2];
    int n = 1;
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        units[0] = static_cast<wchar_t>(0xD800 + (v >> 10));
        units[1] = static_cast<wchar_t>(0xDC00 + (v & 0x3FF));
        n = 2;
    } else {
        units[0] = static_cast<wchar_t>(c);
    }
    // No best fit: a character the code page lacks becomes '?', not a look-alike (Wine writes
    // one '?' for each UTF-16 unit, so two for a character beyond the BMP). Windows refuses both
    // the flag and a default character for UTF-8 (an ANSI code page of 65001).
    const bool utf8 = GetACP() == CP_UTF8;
    char bytes[8];
    const int written = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, units, n, bytes, sizeof bytes,
                                            utf8 ? nullptr : "?", nullptr);
    if (written <= 0)
        out += kUnmappable;
    else
        out.append(bytes, static_cast<std::size_t>(written));
}

std::u32string DecodeNative(std::string_view native) {
    std::u32string chars;
    if (native.empty()) return chars;
    // What Windows does with a byte sequence the code page does not define is Windows' own.
    const int length = static_cast<int>(native.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, native.data(), length, nullptr, 0);
    if (units <= 0) return chars;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, native.data(), length, wide.data(), units);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const char32_t low = static_cast<char16_t>(wide[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        chars += c;
    }
    return chars;
}

}  // namespace sim::detail

#endif
