/*
 * Evaluates file-name formulas made of terms: a quoted literal, a bare word, or a word with a
 * bracketed list whose arguments are themselves terms. EvaluateFormula calls EvaluateFormulaTerm
 * until the text is used up, and each term appends to one value. EvaluateTerm recurses once per
 * argument, then AppendWordValue turns the word and its argument values into text through
 * FormulaWords. DocumentWords answers those words from a DocumentRecord and the open note. Any
 * error clears the value and quotes the formula up to where it failed.
 */
#include "render/FileNameFormula.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "notes/FieldReadError.h"
#include "notes/ItemText.h"
#include "notes/NotesDocument.h"
#include "notes/NotesText.h"
#include "render/DocumentRecord.h"
#include "platform/Text.h"

namespace stowline {

namespace {
// Each argument is read by a nested call; deeper nesting than this is refused as an
// error at the argument instead of exhausting the stack.
constexpr int kMaxNesting = 200;

// Past the end it yields NUL, which the states read as the end of the formula.
char At(const std::string& formula, std::size_t position) {
    return position < formula.size() ? formula[position] : '\0';
}

// The standard decimal rule: leading white space, optional sign, digits; else 0.
long long ToInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

void AppendWordValue(const FormulaWords& words, const std::string& word, bool inArguments,
                     const std::vector<std::string>& arguments, std::string& value) {
    const std::size_t count = arguments.size();
    if (word == "MTime") {
        // Bare MTime uses kStandardTimePattern. With arguments, only the first is used as the
        // pattern.
        value += words.TimeText(inArguments && count >= 1 ? arguments[0] : kStandardTimePattern);
    } else if (word == "UNID") {
        value += words.UniversalId();
    } else if (word == "Text") {
        // Text and Left add nothing unless given exactly one and two arguments respectively.
        // Left("abc",2) adds "ab", a negative count adds nothing, and a count past the end adds
        // the whole text.
        if (count == 1) value += words.FieldText(arguments[0]);
    } else if (word == "Left") {
        if (count == 2) {
            long long n = ToInteger(arguments[1]);
            if (n >= 0) value += arguments[0].substr(0, static_cast<std::size_t>(n));
        }
    } else if (!word.empty() && word[0] >= '0' && word[0] <= '9') {
        value += word;
    }
    // Any other word contributes nothing.
}

bool EvaluateTerm(const FormulaWords& words, std::size_t& position, const std::string& formula, std::string& value,
                  std::size_t& errorPosition, int depth) {
    // Start skips spaces and plus signs, Literal gathers text up to the closing quote, and Word
    // gathers a name and any argument list. The position is shared, so the caller resumes where
    // this term stopped.
    enum class State { Start, Literal, Word } state = State::Start;
    std::string word;
    bool inArguments = false;
    int argumentCount = 0;
    int commaCount = 0;
    std::vector<std::string> arguments;

    for (;;) {
        const char c = At(formula, position);
        switch (state) {
            case State::Start:
                if (c == ' ' || c == '+') {
                    ++position;
                } else if (c == '"') {
                    ++position;
                    state = State::Literal;
                } else if (c == '\0') {
                    errorPosition = position == 0 ? 0 : position - 1;
                    return false;
                } else {
                    state = State::Word;
                }
                continue;

            case State::Literal:
                if (c == '"') {
                    ++position;
                    value += word;
                    return true;
                }
                if (c == '\0') {
                    errorPosition = position == 0 ? 0 : position - 1;
                    return false;
                }
                word += c;
                ++position;
                continue;

            case State::Word: break;
        }

        if (!inArguments) {
            if (c == ' ' || c == '+') {
                ++position;
                break;
            }
            if (c == '\0') break;
            if (c == '(') {
                inArguments = true;
                argumentCount = 0;
                commaCount = 0;
                ++position;
                continue;
            }
            if (c == ')' || c == ',') {
                // A ) or , with no word before it is an error. After a word, it ends the term
                // unconsumed, for the enclosing list to see.
                if (word.empty()) {
                    errorPosition = position;
                    return false;
                }
                break;  // left for the caller
            }
            word += c;
            ++position;
            continue;
        }

        // Inside the argument list.
        if (c == ' ') {
            ++position;
            continue;
        }
        if (c == ',') {
            ++commaCount;
            ++position;
            continue;
        }
        if (c == ')') {
            // A list needs one more argument than commas: (a,b) has 2 and 1, while () and (a,)
            // fail.
            if (argumentCount != commaCount + 1) {
                errorPosition = position;
                return false;
            }
            ++position;
            break;
        }
        // An argument begins here: exactly one term.
        if (commaCount != argumentCount || depth >= kMaxNesting) {
            errorPosition = position;
            return false;
        }
        std::string argument;
        if (!EvaluateTerm(words, position, formula, argument, errorPosition, depth + 1)) {
            errorPosition = position;
            return false;
        }
        arguments.push_back(std::move(argument));
        ++argumentCount;
        const char next = At(formula, position);
        if (next == ')') {
            ++position;
            break;
        }
        if (next == '\0') {
            errorPosition = position;
            return false;
        }
        if (next != ',') ++position;  // anything else after an argument is passed over
    }

    // The word is applied only once its term ends, after all its arguments are evaluated; an
    // unknown word still consumes them.
    AppendWordValue(words, word, inArguments, arguments, value);
    return true;
}

// A document's record gives the formula words their values; a field the record does not hold
// is read from the open note when the formula names it (item names ignore case, as in Notes).
// Names are made of native text, as Windows takes them.
class DocumentWords : public FormulaWords {
public:
    DocumentWords(const DocumentRecord& record, NOTEHANDLE note) : record_(record), note_(note) {}
    std::string FieldText(const std::string& field) const override {
        if (platform::text::EqualsNoCase(field, "Subject")) return Native("Subject", record_.subject);
        if (platform::text::EqualsNoCase(field, "Body")) return Native("Body", record_.body);
        return GetFieldText(note_, field, ';');
    }
    std::string TimeText(const std::string& pattern) const override { return record_.FormatTime(pattern); }
    std::string UniversalId() const override { return record_.unid; }

private:
    // A name made without the field's text would be another document's name.
    static std::string Native(const std::string& field, const std::string& utf8) {
        std::string native = NativeFromUtf8(utf8);
        // Empty output from non-empty text counts as a failed conversion and throws, rather than
        // giving a shorter name.
        if (native.empty() && !utf8.empty())
            throw FieldReadError("The field \"" + field + "\" could not be read.", false);
        return native;
    }

    const DocumentRecord& record_;
    NOTEHANDLE note_;
};
}  // namespace

bool EvaluateFormulaTerm(const FormulaWords& words, std::size_t& position, const std::string& formula,
                         std::string& value, std::size_t& errorPosition) {
    return EvaluateTerm(words, position, formula, value, errorPosition, 0);
}

bool EvaluateFormula(const FormulaWords& words, const std::string& formula, std::string& value, std::string& error) {
    const std::string text = formula.c_str();  // the formula ends at its first NUL
    value.clear();
    std::size_t position = 0;
    std::size_t errorPosition = 0;
    // An empty formula succeeds with an empty value, but one of only spaces or plus signs fails:
    // Start skips them and meets the end without a term.
    while (position < text.size()) {
        if (!EvaluateFormulaTerm(words, position, text, value, errorPosition)) {
            value.clear();
            // For "Left(a", the missing ) is found at position 6, so the message quotes all six
            // characters after the prefix.
            error = kFormulaErrorPrefix + text.substr(0, std::min(errorPosition, text.size()));
            return false;
        }
    }
    return true;
}

FormulaValue EvaluateString(const NotesDocument& document, const DocumentRecord& record, const std::string& formula) {
    FormulaValue result;
    // The return value is dropped: a failure shows only in result.error, with result.value
    // cleared.
    EvaluateFormula(DocumentWords(record, document.note), formula, result.value, result.error);
    return result;
}

}  // namespace stowline
