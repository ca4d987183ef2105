// Notes status texts, the translation of Notes text (LMBCS) into Unicode (UTF-8), which pages and
// indexes are made of, and into native 8-bit text, which Windows takes for file names and
// message boxes; and the texts of Notes times and universal IDs.
#pragma once

#include <cstddef>
#include <string>

#include <notesapi/notesapi.h>

namespace stowline {

// The text Notes gives for a status (its code is the status masked with ERR_MASK), native.
std::string NotesErrorText(STATUS status);

// LMBCS bytes to native text; the output has room for two bytes per input byte, at most
// `limit` bytes (0: as many as a 16-bit length allows). The input is cut at 65535 bytes.
std::string FromNotesText(const char* lmbcs, std::size_t length, std::size_t limit = 0);
std::string FromNotesText(const std::string& lmbcs, std::size_t limit = 0);

// The text Notes text is read as: UTF-8 keeps every character; native text is what names files.
enum class TextForm { Native, Utf8 };

// LMBCS bytes to UTF-8, every character kept, however long the text; empty when the translation
// fails.
std::string Utf8FromNotesText(const char* lmbcs, std::size_t length);
std::string Utf8FromNotesText(const std::string& lmbcs);

// UTF-8 to native text through LMBCS, as Notes translates it: for naming files after text read
// as UTF-8. A character the native code page lacks becomes "?"; empty when the translation fails.
std::string NativeFromUtf8(const std::string& utf8);

// Turns each NUL that stands as a character of its own in `length` LMBCS bytes into a line feed,
// in place: Notes marks line ends in text with NULs.
void NulLineEndsToLineFeeds(char* lmbcs, std::size_t length);

// Native text to LMBCS, with room for three bytes per input byte, at most `limit` bytes
// (0: as many as a 16-bit length allows).
std::string ToNotesText(const std::string& native, std::size_t limit = 0);

// A time as Notes writes it in its default date-and-time format; false when the conversion
// fails.
bool TimeDateText(const TIMEDATE& time, std::string& text, TextForm form = TextForm::Native);

// A universal ID as 32 upper-case hexadecimal digits.
std::string UnidText(const UNID& unid);

}  // namespace stowline
