// The native code page of OSTranslate modes 0 and 1. On Windows, Notes takes "native" to be the
// system's ANSI code page, and converting to it is lossy (HCL C API reference, OSTranslate and
// osmisc.h's OS_TRANSLATE_LMBCS_TO_NATIVE; reference/notes-c-api.md sections 4.7 and 7).
//
// Windows build (nnotes.dll): the process's ANSI code page, GetACP(), converted by Windows
// itself (AnsiCodePage.cpp); SetNativeCodePage has no effect there, so that the stand-in always
// agrees with the ANSI file and window functions of the process it runs in (under Wine:
// LANG=ru_RU.UTF-8 gives 1251).
// Linux build: the code page a test chooses with SetNativeCodePage (Windows-1252 by default,
// the Western European desktop), converted with the stand-in's own table for 1252 and with
// iconv for the others.
#include <cstdint>
#include <string>

#include "State.h"
#include "Unicode.h"
#include "sim/Engine.h"

#ifndef _WIN32
#include <errno.h>
#include <iconv.h>
#endif

namespace sim {
namespace detail {
#ifndef _WIN32
namespace {

constexpr char kUnmappable = '?';

// iconv's names of the code pages the Linux build converts, 1252 excepted (its table is ours).
const char* IconvName(unsigned codePage) {
    switch (codePage) {
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1253: return "CP1253";
        case 932: return "CP932";  // Windows-31J, Microsoft's Shift-JIS
        case 936: return "CP936";  // GBK with the euro sign at 0x80, as Windows has it
        default: return nullptr;
    }
}

// UTF-32 as iconv reads and writes it: little-endian whatever the host.
const char kUtf32[] = "UTF-32LE";

void PutUtf32(char* four, char32_t c) {
    for (int i = 0; i < 4; ++i) four[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
}

char32_t GetUtf32(const char* four) {
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(four[i]);
    return c;
}

class Iconv {
public:
    // No conversion at all when either name is null.
    Iconv(const char* to, const char* from)
        : cd_(to && from ? iconv_open(to, from) : reinterpret_cast<iconv_t>(-1)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

struct NativeEncoder::Impl {
    explicit Impl(unsigned codePage) : codePage(codePage), cd(IconvName(codePage), kUtf32) {}
    unsigned codePage;
    Iconv cd;
};

NativeEncoder::NativeEncoder() : impl_(std::make_unique<Impl>(State().nativeCodePage)) {}
NativeEncoder::~NativeEncoder() = default;

// One character at a time, so that each one the code page lacks becomes one '?'.
void NativeEncoder::Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    if (impl_->codePage == 1252) {
        const int b = UnicodeToCp1252(c);
        out += b < 0 ? kUnmappable : static_cast<char>(b);
        return;
    }
    if (!impl_->cd.ok()) {
        out += kUnmappable;
        return;
    }
    char in[4];
    PutUtf32(in, c);
    char bytes[8];
    char* inPtr = in;
    char* outPtr = bytes;
    std::size_t inLeft = sizeof in, outLeft = sizeof bytes;
    const std::size_t r = iconv(impl_->cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    iconv(impl_->cd.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        out += kUnmappable;
    else
        out.append(bytes, sizeof bytes - outLeft);
}

// A byte sequence the code page does not define (an unassigned byte, a lead byte without its
// trail byte) reads as U+FFFD, one per byte, and the text goes on after it. Windows-1252's five
// unassigned bytes are the exception: they read as the C1 controls, as Windows reads them.
std::u32string DecodeNative(std::string_view native) {
    std::u32string chars;
    const unsigned codePage = State().nativeCodePage;
    if (codePage == 1252) {
        for (unsigned char b : native) chars += Cp1252ToUnicode(b);
        return chars;
    }
    Iconv cd(kUtf32, IconvName(codePage));
    if (!cd.ok()) {
        for (unsigned char b : native) chars += b < 0x80 ? char32_t(b) : char32_t(0xFFFD);
        return chars;
    }
    char* inPtr = const_cast<char*>(native.data());
    std::size_t inLeft = native.size();
    std::string buffer(4 * 256, '\0');
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
        for (const char* p = buffer.data(); p < outPtr; p += 4) chars += GetUtf32(p);
        if (error == EILSEQ || error == EINVAL) {
            chars += 0xFFFD;
            ++inPtr;
            --inLeft;
        } else if (error != 0 && error != E2BIG) {
            break;
        }
    }
    return chars;
}

#endif

}  // namespace detail

#ifdef _WIN32

// The process's ANSI code page is the native one; a test cannot choose another.
bool SetNativeCodePage(unsigned) { return false; }
unsigned NativeCodePage() { return detail::AnsiCodePage(); }

#else

bool SetNativeCodePage(unsigned codePage) {
    if (codePage != 1252) {
        const char* name = detail::IconvName(codePage);
        if (!name || !detail::Iconv(name, detail::kUtf32).ok()) return false;
    }
    detail::State().nativeCodePage = codePage;
    return true;
}

unsigned NativeCodePage() { return detail::State().nativeCodePage; }

#endif

}  // namespace sim
