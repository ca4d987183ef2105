// The Notes mail document a message becomes: a "Memo" with typed header items, the Body as its
// MIME parts (or the rich text made of them) and $FILE attachments.
#pragma once

#include <optional>
#include <string>

#include "sim/Builder.h"
#include "sim/mail/MailMessage.h"

namespace sim::mail::detail {

// Item holding the digest of the bytes the document was made from, so that a later import
// can tell a duplicate from another message that shares its Message-ID.
inline constexpr const char* kDigestItem = "$MailDigest";

// The document of a message, which takes over the attachments' bytes; with `richText` its Body
// is stored converted, when its parts can be.
void BuildMemo(DocumentBuilder& doc, MailMessage&& mail, const UNID& unid, const std::string& digest,
               bool richText = false);

// Why the message's address lists do not fit the text lists they are stored as (a list counts
// its entries in a WORD, and each entry's length in another), or nothing when they fit. Such a
// message is refused rather than stored with counts that wrapped round.
std::optional<std::string> ListsTooLong(const MailMessage& mail);

// The sort date of a message (seconds since 1970): the date it shows, else when it arrived.
int64_t MailSortDate(const MailMessage& mail);

}  // namespace sim::mail::detail
