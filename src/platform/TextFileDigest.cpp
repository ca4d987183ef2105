// What a TextFile wrote, as both implementations count and hash it.
#include "platform/Platform.h"

namespace platform {

FileDigest TextFile::Digest() {
    FileDigest digest;
    digest.size = written_;
    if (hash_) digest.sha256 = hash_->Final();
    hash_.reset();
    return digest;
}

}  // namespace platform
