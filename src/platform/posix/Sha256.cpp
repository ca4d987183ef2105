/*
 * Computes SHA-256 digests with nettle. The context lives on the heap behind the opaque state_: it
 * is initialised on construction and freed on destruction.
 */
#include <nettle/sha2.h>

#include "platform/Platform.h"

namespace platform {

namespace {
sha256_ctx* Context(void* state) { return static_cast<sha256_ctx*>(state); }
}  // namespace

Sha256::Sha256() : state_(new sha256_ctx) { sha256_init(Context(state_)); }

Sha256::~Sha256() { delete Context(state_); }

void Sha256::Update(const void* data, std::size_t size) {
    sha256_update(Context(state_), size, static_cast<const std::uint8_t*>(data));
}

// sha256_digest also resets the context, so a later Update starts a new digest.
std::array<std::uint8_t, 32> Sha256::Final() {
    std::array<std::uint8_t, 32> digest{};
    sha256_digest(Context(state_), digest.size(), digest.data());
    return digest;
}

}  // namespace platform
