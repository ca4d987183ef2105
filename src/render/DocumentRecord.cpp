/*
 * Fills a DocumentRecord from an open note and formats its local time. The sealed and truncated
 * flags are set before any field is read. A non-fatal FieldReadError keeps the fields read so far,
 * stores its message in readFailure and skips the attachment survey, while a fatal one propagates
 * to the caller. Date, SortKey and FormatTime work from the optional local time alone.
 */
#include "render/DocumentRecord.h"

#include <cstdio>

#include "notes/FieldReadError.h"
#include "notes/ItemText.h"
#include "notes/NotesDocument.h"
#include "render/FieldText.h"

namespace stowline {

namespace {
// Reads the fields in the order the progress line and the page need them; the first field that
// cannot be read ends the reading, as the document will not be archived.
void ReadFields(NOTEHANDLE note, DocumentRecord& record) {
    record.subject = GetFieldText(note, "Subject", ';', TextForm::Utf8);
    record.from = GetFieldNames(note, "From", ", ");
    // The TIMEDATE is read once and feeds both the text and the local time, so the two always
    // describe the same moment.
    const TIMEDATE time = GetDocumentTimeDate(note);
    record.dateText = DateTextOf(time);
    record.time = LocalTimeOf(time);
    record.sendTo = GetFieldNames(note, "SendTo", ", ");
    record.copyTo = GetFieldNames(note, "CopyTo", ", ");
    record.blindCopyTo = GetFieldNames(note, "BlindCopyTo", ", ");
    record.body = GetFieldText(note, "Body", ';', TextForm::Utf8);
    record.content = ReadRichContent(note, "Body");
    record.unid = GetUNID(note);
}
}  // namespace

DocumentRecord ReadDocumentRecord(const NotesDocument& document) {
    DocumentRecord record;
    record.undecrypted = document.isEncrypted && !document.isDecrypted;
    record.truncated = document.IsAbstracted();
    try {
        ReadFields(document.note, record);
    } catch (const FieldReadError& e) {
        if (e.fatal) throw;
        record.readFailure = e.what();
        // Fields after the failing one keep their defaults, and the attachments stay unsurveyed.
        return record;
    }
    record.attachments = SurveyAttachments(document.note);
    return record;
}

std::optional<platform::LocalTime> DocumentRecord::Date() const {
    if (!time) return std::nullopt;
    return platform::LocalTime{time->year, time->month, time->day, time->hour, time->minute, time->second};
}

std::string DocumentRecord::SortKey() const {
    if (!time) return "";
    char key[32];
    // Fixed-width, zero-padded fields make plain string order match time order: month 3 becomes
    // 03, so it sorts before 11.
    std::snprintf(key, sizeof key, "%04d-%02d-%02d %02d:%02d:%02d", time->year, time->month, time->day, time->hour,
                  time->minute, time->second);
    return key;
}

std::string DocumentRecord::FormatTime(const std::string& pattern) const {
    if (!time) return "(Failed to Get Time)";
    std::string text;
    char field[16];
    for (char letter : pattern) {
        int number;
        const char* format = "%02d";
        // Only these six letters are replaced and every other character is copied, so the pattern
        // "h:n" with hour 9 and minute 5 gives "09:05".
        switch (letter) {
            case 'y':
                number = time->year;
                format = "%04d";
                break;
            case 'm': number = time->month; break;
            case 'd': number = time->day; break;
            case 'h': number = time->hour; break;
            case 'n': number = time->minute; break;
            case 's': number = time->second; break;
            default: text += letter; continue;
        }
        std::snprintf(field, sizeof field, format, number);
        text += field;
    }
    return text;
}

}  // namespace stowline
