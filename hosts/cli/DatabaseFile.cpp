#include "DatabaseFile.h"

#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "sim/dxl/Dxl.h"
#include "sim/mail/MailboxDatabase.h"

namespace stowline::cli {

namespace fs = std::filesystem;

bool IsMailbox(const std::string& path) {
    std::error_code ec;
    // A directory is a mailbox without reading anything; if is_directory fails, ec is set and the
    // extension and content checks still decide.
    if (fs::is_directory(path, ec)) return true;
    std::string ext = fs::path(path).extension().string();
    // Lowercased, so ".DXL" or ".Xml" also match the two XML extensions below.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dxl" || ext == ".xml") return false;
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    std::string start(head, static_cast<std::size_t>(in.gcount()));
    // Drops a UTF-8 byte order mark, so an XML file that begins with one is still recognised by
    // its '<'.
    if (start.compare(0, 3, "\xEF\xBB\xBF") == 0) start.erase(0, 3);
    const std::size_t first = start.find_first_not_of(" \t\r\n");
    // XML only when the first non-blank character of the first 64 bytes is '<'; an empty or
    // unreadable file reads nothing, gives npos and counts as a mailbox. Example: "  <?xml" finds
    // '<' and returns false.
    return first == std::string::npos || start[first] != '<';
}

sim::Database* OpenDatabase(const std::string& command, const std::string& path, std::ostream& err) {
    std::string error;
    sim::Database* db = nullptr;
    if (IsMailbox(path)) {
        std::vector<std::string> problems;
        db = sim::mail::OpenMailboxDatabase(path, problems, error);
        // Unreadable messages do not fail the open; each one is reported and left out of the
        // database.
        for (const std::string& problem : problems) err << "skipped " << problem << '\n';
    } else {
        db = sim::dxl::LoadDatabase(path, error);
    }
    if (!db) err << "stowline " << command << ": " << error << '\n';
    return db;
}

bool SaveDatabaseHoldingSignals(const sim::Database& db, const std::string& file, std::string& error,
                                bool& interrupted) {
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    // The mask in force before is kept, so it can be put back unchanged once the save is over.
    pthread_sigmask(SIG_BLOCK, &held, &before);
    const bool saved = sim::dxl::SaveDatabase(db, file, error);
    sigset_t pending;
    // Signals that came while blocked stay pending; each one found is consumed with sigwait, so
    // lifting the block cannot deliver it.
    sigpending(&pending);
    interrupted = false;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (!sigismember(&pending, signal)) continue;
        interrupted = true;
        // Taken here, so that it does not end the process before the caller has said what was saved.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        int taken = 0;
        sigwait(&one, &taken);
    }
    // Restored only after the pending signals are taken; restoring first would deliver them here.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return saved;
}

std::optional<sim::Note> DocumentOf(const sim::Database& db, NOTEID id) {
    // A note held in memory wins over the source, so changes made during the run are seen.
    if (auto it = db.notes.find(id); it != db.notes.end()) return it->second;
    sim::Note note;
    std::string error;
    // Otherwise the source builds the note on demand; a failed build's message is dropped and the
    // result is empty.
    if (db.source && db.source->Has(id) && db.source->Build(id, note, error)) return note;
    return std::nullopt;
}

}  // namespace stowline::cli
