// `stowline show --db FILE --note NOTEID [--field NAME] [--names]`: a document's fields as the
// add-in reads them for its pages: text with ";" between list entries, or, with --names, the
// short names joined by ", ".
#include <iostream>
#include <string>

#include "Command.h"
#include "DocumentPreview.h"
#include "notes/ItemText.h"
#include "render/FieldText.h"

namespace stowline::cli {
namespace {

// Filled by the option parser before the runner reads it: the database path, the note ID in hex,
// an optional field name and the --names flag.
struct ShowRequest {
    std::string dbFile;
    std::string note;
    std::string field;
    bool names = false;
};

// UTF-8, as pages show fields.
std::string FieldAsShown(NotesDocument& document, const std::string& field, bool names) {
    // With names, the field's names are abbreviated and joined by ", "; otherwise its list entries
    // are joined by ';' and returned as UTF-8.
    return names ? GetFieldNames(document.note, field, ", ") : GetFieldText(document.note, field, ';', TextForm::Utf8);
}

// The setup binds the options to a request held by shared_ptr, so it outlives setup and is filled
// when the returned runner executes after parsing; needsStartup false skips the add-in's start-up
// for this command.
const Registration reg{
    "show", "Show a document's fields as the add-in reads them",
    [](CLI::App& sub) {
        auto request = std::make_shared<ShowRequest>();
        sub.add_option("--db", request->dbFile, "database file (DXL), or a mailbox opened in place")->required();
        sub.add_option("--note", request->note, "note ID in hex, as `stowline ls` prints it")->required();
        sub.add_option("--field", request->field, "only this field");
        sub.add_flag("--names", request->names, "read names, abbreviated and joined by \", \"");
        return [request]() -> int {
            // WithDocument opens the database and the hex note ID and hands the lambda the
            // document and the names it lists; the lambda's return becomes the exit status.
            return WithDocument("show", request->dbFile, request->note,
                                [&](NotesDocument& document, const std::vector<std::string>& items) {
                                    if (!request->field.empty()) {
                                        // The option arrives as UTF-8 while field names are
                                        // native, so it is converted before the lookup; only the
                                        // value is printed, without the field's name.
                                        std::cout << FieldAsShown(document, NativeFromUtf8(request->field),
                                                                  request->names)
                                                  << '\n';
                                        return 0;
                                    }
                                    // The native name is used for the lookup and converted to
                                    // UTF-8 only for printing.
                                    for (const auto& name : items)
                                        std::cout << Utf8FromNative(name) << ": "
                                                  << FieldAsShown(document, name, request->names)
                                                  << '\n';
                                    return 0;
                                });
        };
    },
    /*needsStartup=*/false};

}  // namespace
}  // namespace stowline::cli
