#include "Memo.h"

#include <algorithm>

#include "Filing.h"
#include "sim/Lmbcs.h"
#include "sim/Time.h"

namespace sim::mail::detail {
namespace {

constexpr WORD kNameFlags = ITEM_SUMMARY | ITEM_NAMES;

// A file name as the sender gave it, without any folder part a hostile name might carry.
std::string BareFileName(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
    return bare.empty() || bare == "." || bare == ".." ? std::string("ATT00000.bin") : bare;
}

std::optional<int64_t> Seconds(const std::optional<MailTime>& when) {
    return when ? std::optional<int64_t>(when->unixSeconds) : std::nullopt;
}

Item BodyItem(const MimePart& part) {
    Item item;
    item.name = "Body";
    item.value = EncodeMimePart(part);
    return item;
}

}  // namespace

std::optional<std::string> ListsTooLong(const MailMessage& mail) {
    constexpr size_t kMost = 0xFFFF;  // LIST.ListEntries and each entry's length are WORDs
    const struct {
        const char* field;
        const std::vector<std::string>& entries;
    } lists[] = {{"To", mail.sendTo}, {"Cc", mail.copyTo}, {"Bcc", mail.blindCopyTo}};
    for (const auto& list : lists) {
        if (list.entries.size() > kMost)
            return std::string(list.field) + " names " + std::to_string(list.entries.size()) +
                   " addresses, more than the 65,535 a Notes text list holds";
        for (const std::string& entry : list.entries)
            if (const size_t length = Utf8ToLmbcs(entry).size(); length > kMost)
                return std::string(list.field) + " holds an address of " + std::to_string(length) +
                       " bytes, longer than the 65,535 a Notes text list entry holds";
    }
    return std::nullopt;
}

int64_t MailSortDate(const MailMessage& mail) {
    return SortDate(Seconds(mail.postedDate), Seconds(mail.deliveredDate));
}

void BuildMemo(DocumentBuilder& doc, MailMessage&& mail, const UNID& unid, const std::string& digest, bool richText) {
    doc.Unid(unid);
    doc.Text("Form", "Memo");
    doc.Text("From", mail.from, kNameFlags);
    if (!mail.sendTo.empty()) doc.TextList("SendTo", mail.sendTo, kNameFlags);
    if (!mail.copyTo.empty()) doc.TextList("CopyTo", mail.copyTo, kNameFlags);
    if (!mail.blindCopyTo.empty()) doc.TextList("BlindCopyTo", mail.blindCopyTo, kNameFlags);
    doc.Text("Subject", mail.subject);
    if (mail.postedDate) doc.Time("PostedDate", TimeDateFromUnix(mail.postedDate->unixSeconds));
    // Mail is dated by what it carries: without a Received stamp it has no delivery date.
    if (mail.deliveredDate) doc.Time("DeliveredDate", TimeDateFromUnix(mail.deliveredDate->unixSeconds));
    if (!mail.messageId.empty()) doc.Text("$MessageID", "<" + mail.messageId + ">");
    doc.Text(kDigestItem, digest, 0);
    if (richText) {
        std::vector<MimePart> mimeParts;
        for (const MailPart& mailPart : mail.parts) mimeParts.push_back(mailPart.part);
        if (std::optional<std::vector<std::string>> paragraphs = MimeBodyParagraphs(mimeParts)) {
            RichText body;
            for (const std::string& paragraph : *paragraphs) body.Paragraph(paragraph);
            if (paragraphs->empty()) body.Paragraph("");
            doc.Rich("Body", body);
            for (MailAttachment& attachment : mail.attachments)
                doc.Attachment(BareFileName(attachment.name), std::move(attachment.bytes));
            return;
        }
    }
    // Internet mail keeps its MIME parts: Notes marks such a note with "$NoteHasNativeMIME" = 1
    // (HCL, NotesMIMEEntity: "indicates that the document contains a MIME entity") and keeps its
    // MIME version as an item, as the received mail exported in
    // tests/data/dxl/domino-jnx/testJsonSerialization/spam.xml holds it; the parts are converted
    // when the note is opened.
    doc.Text("$NoteHasNativeMIME", "1");
    doc.Text("MIME_Version", "1.0");
    const size_t bodyAt = doc.Get().items.size();
    std::vector<std::string> fileNames;
    for (MailAttachment& attachment : mail.attachments) {
        fileNames.push_back(BareFileName(attachment.name));
        doc.Attachment(fileNames.back(), std::move(attachment.bytes));
    }
    std::vector<Item> parts;
    for (MailPart& mailPart : mail.parts) {
        MimePart& part = mailPart.part;
        if (mailPart.attachment) part.body = Utf8ToLmbcs(fileNames[*mailPart.attachment]);
        // Headers beyond what a part holds (no real mail has them) are cut; a body longer than
        // the part's WORD of data counts goes on in the items after it, of neither boundary nor
        // headers.
        part.boundary.resize(std::min(part.boundary.size(), kMostMimePartBytes));
        part.headers.resize(std::min(part.headers.size(), kMostMimePartBytes - part.boundary.size()));
        const size_t room = kMostMimePartBytes - part.boundary.size() - part.headers.size();
        std::string rest = part.body.size() > room ? part.body.substr(room) : std::string();
        part.body.resize(std::min(part.body.size(), room));
        parts.push_back(BodyItem(part));
        for (size_t at = 0; at < rest.size(); at += kMostMimePartBytes) {
            MimePart more;
            more.type = part.type;
            more.body = rest.substr(at, kMostMimePartBytes);
            parts.push_back(BodyItem(more));
        }
    }
    // Where the rich-text Body stood: after the digest, before the $FILE items.
    auto& items = doc.Get().items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(bodyAt), std::make_move_iterator(parts.begin()),
                 std::make_move_iterator(parts.end()));
}

}  // namespace sim::mail::detail
