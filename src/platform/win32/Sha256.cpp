// SHA-256 through CNG, Windows' own cryptography (bcrypt.dll, since Windows Vista).
#include <windows.h>

#include <bcrypt.h>

#include "platform/Platform.h"

namespace platform {

namespace {
// The two CNG handles live behind the opaque state_ pointer: the constructor opens both in order,
// and the destructor closes them in reverse, each only if it was opened.
struct HashState {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool failed = false;  // a digest that cannot be trusted matches no file: all bytes zero
};
HashState* State(void* state) { return static_cast<HashState*>(state); }
}  // namespace

Sha256::Sha256() : state_(new HashState) {
    HashState* s = State(state_);
    // A negative NTSTATUS is failure. The hash is created only if the provider opened, and either
    // failure makes Update hash nothing.
    s->failed = BCryptOpenAlgorithmProvider(&s->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
                BCryptCreateHash(s->algorithm, &s->hash, nullptr, 0, nullptr, 0, 0) < 0;
}

Sha256::~Sha256() {
    HashState* s = State(state_);
    if (s->hash) BCryptDestroyHash(s->hash);
    if (s->algorithm) BCryptCloseAlgorithmProvider(s->algorithm, 0);
    delete s;
}

void Sha256::Update(const void* data, std::size_t size) {
    HashState* s = State(state_);
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (!s->failed && size > 0) {
        // BCryptHashData takes a ULONG length, so input goes in pieces of at most 2^30 bytes: 3
        // GiB becomes three calls of 1 GiB. A failing piece stops the loop, and no later piece is
        // hashed.
        const ULONG piece = static_cast<ULONG>(size > (1u << 30) ? (1u << 30) : size);
        s->failed = BCryptHashData(s->hash, bytes, piece, 0) < 0;
        bytes += piece;
        size -= piece;
    }
}

std::array<std::uint8_t, 32> Sha256::Final() {
    HashState* s = State(state_);
    std::array<std::uint8_t, 32> digest{};
    // The finish is skipped once failed, and a finish that fails also yields all zeros.
    if (s->failed || BCryptFinishHash(s->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) < 0) digest.fill(0);
    return digest;
}

}  // namespace platform
