#include "index/ArchiveIndex.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <unordered_map>

#include "index/IndexPage.h"
#include "files/WholeFile.h"
#include "files/ExistenceChecks.h"
#include "platform/Platform.h"
#include "render/DocumentRecord.h"
#include "platform/Text.h"

namespace stowline {

namespace text = platform::text;
using text::Quoted;

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    return folder + (!folder.empty() && folder.back() == '\\' ? "" : "\\") + name;
}

// The folder's path below the base path; empty for the base path itself.
std::string RelativePath(const std::string& folder, const std::string& base) {
    std::string rest = folder.compare(0, base.size(), base) == 0 ? folder.substr(base.size()) : folder;
    rest.erase(0, rest.find_first_not_of('\\'));
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    return rest;
}

// Writes an index file whole or not at all, through "<name>.new" beside it.
// A name as EqualsNoCase compares it.
std::string UpperAscii(std::string name) {
    for (char& c : name) c = text::AsciiUpper(c);
    return name;
}

// Flushed at once: no deletion waits for an index, and no later flush covers it.
bool Replace(const std::string& path, const std::string& content) {
    PlaceOptions options;
    options.flushNow = true;
    return WriteWholeFile(path, path + ".new", content, options).result == WholeFileResult::Written;
}

// Why a look-up that failed leaves the index as it is.
std::string NotLookedUp(const std::string& path, const LookUp& found) {
    return Quoted(path) + " could not be looked up (" + found.reason + ")";
}

// The text of a data file, empty when there is none. Returns why not when the file may be there
// but cannot be read, or is torn (`firstTornLine` gives where): writing it again would lose what
// earlier runs recorded. `present` says whether the file is there.
std::string ReadStored(const std::string& path, std::size_t (*firstTornLine)(const std::string&), std::string& text,
                       bool& present) {
    text.clear();
    const LookUp file = LookUpFile(path);
    present = file.IsPresent();
    if (file.IsFailed()) return "its data file " + NotLookedUp(path, file);
    if (!present) return {};
    if (std::string why; !platform::ReadFileBytes(path, text, &why))
        return "its data file " + Quoted(path) + " cannot be read (" + why + ")";
    if (const std::size_t line = firstTornLine(text); line != 0)
        return "its data file " + Quoted(path) + " is torn at line " + std::to_string(line) +
               "; it was left as it is, so that no row of it is lost (once it is mended or removed, the next run "
               "writes the index again)";
    return {};
}

// An index page may replace only an index page: a file of that name without the data file
// beside it is something else (a page named so, before indexes were kept). Returns why the
// page may not be written; empty when it may.
std::string PageInTheWay(const std::string& pagePath, bool dataPresent) {
    const LookUp page = LookUpFile(pagePath);
    if (page.IsFailed()) return NotLookedUp(pagePath, page);
    if (page.IsPresent() && !dataPresent)
        return Quoted(pagePath) + " is not an index page (a page of that name is in the way)";
    return {};
}

}  // namespace

void ArchiveIndex::Add(const std::string& viewFolder, const std::string& pagePath, const DocumentRecord& record,
                       std::size_t attachments) noexcept {
    try {
        auto it = std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.path == viewFolder; });
        if (it == folders_.end()) it = folders_.insert(folders_.end(), Folder{viewFolder, {}, {}});
        Folder& folder = *it;
        if (!folder.failure.empty()) return;
        IndexEntry entry;
        entry.file = pagePath.substr(std::min(pagePath.size(), viewFolder.size() + 1));
        entry.key = record.SortKey();
        entry.date = record.dateText;
        entry.from = record.from;
        entry.subject = record.subject;
        entry.attachments = attachments;
        entry.words = LeadingWords(record.body, kSearchWords, kSearchBytes);
        folder.added.push_back(std::move(entry));
    } catch (...) {
        // Out of memory while recording: the folder is left as it is; the run goes on.
        for (auto& folder : folders_)
            if (folder.path == viewFolder) folder.failure = "there was not enough memory to record its pages";
    }
}

std::string ArchiveIndex::WriteFolder(Folder& folder, const std::string& basePath, IndexFolder& summary) {
    const std::string dataPath = Join(folder.path, kIndexDataName);
    const std::string pagePath = Join(folder.path, kIndexPageName);
    if (!folder.failure.empty()) return folder.failure;

    std::string stored;
    bool dataPresent = false;
    if (auto why = ReadStored(dataPath, FirstTornLineOfEntries, stored, dataPresent); !why.empty()) return why;
    if (auto why = PageInTheWay(pagePath, dataPresent); !why.empty()) return why;

    std::vector<IndexEntry> entries = ParseIndexEntries(stored);
    // A page's row is the one its last write gave: the rows of earlier runs and earlier rows of
    // this run for a page of the same name (letters in either case) drop out, looked up by name
    // in one pass. The run's rows move over rather than being copied: with their search words
    // they are the bulk of what the index holds.
    std::unordered_map<std::string, std::size_t> lastRow;
    for (std::size_t i = 0; i < folder.added.size(); ++i) lastRow[UpperAscii(folder.added[i].file)] = i;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const IndexEntry& e) { return lastRow.count(UpperAscii(e.file)) != 0; }),
                  entries.end());
    for (std::size_t i = 0; i < folder.added.size(); ++i)
        if (lastRow.at(UpperAscii(folder.added[i].file)) == i) entries.push_back(std::move(folder.added[i]));
    std::vector<IndexEntry>().swap(folder.added);
    // Pages the user removed drop out; a page that cannot be looked up may still be there, and
    // its row is not dropped on a guess: the index is left as it is.
    std::string unknown;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const IndexEntry& e) {
                                     if (!unknown.empty()) return false;
                                     const std::string page = Join(folder.path, e.file);
                                     const LookUp found = LookUpFile(page);
                                     if (found.IsFailed()) unknown = "the page " + NotLookedUp(page, found);
                                     return found.IsAbsent();
                                 }),
                  entries.end());
    if (!unknown.empty()) return unknown;
    for (const auto& e : entries) {
        if (text::EqualsNoCase(e.file, kIndexPageName))
            return "a page of the archive is named " + Quoted(Join(folder.path, e.file));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.key != b.key ? a.key > b.key : a.file < b.file;
    });

    summary.path = RelativePath(folder.path, basePath);
    summary.pages = entries.size();
    summary.newestKey = entries.empty() ? "" : entries.front().key;
    summary.newestDate = entries.empty() ? "" : entries.front().date;

    std::string home;
    if (!summary.path.empty()) {
        for (char c : summary.path + "\\")
            if (c == '\\') home += "..\\";
    }
    home += kIndexPageName;
    const std::string title = summary.path.empty() ? folder.path : summary.path;
    if (!Replace(dataPath, FormatIndexEntries(entries)))
        return "the file " + Quoted(dataPath) + " could not be written";
    if (!Replace(pagePath, BuildFolderIndexPage(title, home, entries)))
        return "the file " + Quoted(pagePath) + " could not be written";
    return {};
}

std::string ArchiveIndex::WriteBase(const std::string& basePath, const std::vector<IndexFolder>& written) {
    const std::string dataPath = Join(basePath, kFolderDataName);
    const std::string pagePath = Join(basePath, kIndexPageName);
    std::string stored;
    bool dataPresent = false;
    if (auto why = ReadStored(dataPath, FirstTornLineOfFolders, stored, dataPresent); !why.empty()) return why;
    if (auto why = PageInTheWay(pagePath, dataPresent); !why.empty()) return why;

    std::vector<IndexFolder> folders = ParseIndexFolders(stored);
    for (const auto& f : written) {
        folders.erase(std::remove_if(folders.begin(), folders.end(),
                                     [&](const IndexFolder& g) { return text::EqualsNoCase(g.path, f.path); }),
                      folders.end());
        folders.push_back(f);
    }
    // Folders whose index the user removed drop out; one that cannot be looked up is not
    // dropped on a guess: the index is left as it is.
    std::string unknown;
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&](const IndexFolder& f) {
                                     if (f.path.empty()) return true;
                                     if (!unknown.empty()) return false;
                                     const std::string data = Join(Join(basePath, f.path), kIndexDataName);
                                     const LookUp found = LookUpFile(data);
                                     if (found.IsFailed())
                                         unknown = "the folder's data file " + NotLookedUp(data, found);
                                     return found.IsAbsent();
                                 }),
                  folders.end());
    if (!unknown.empty()) return unknown;
    std::stable_sort(folders.begin(), folders.end(),
                     [](const IndexFolder& a, const IndexFolder& b) { return FolderPathLess(a.path, b.path); });
    if (!Replace(dataPath, FormatIndexFolders(folders)))
        return "the file " + Quoted(dataPath) + " could not be written";
    if (!Replace(pagePath, BuildBaseIndexPage(folders)))
        return "the file " + Quoted(pagePath) + " could not be written";
    return {};
}

std::string ArchiveIndex::Write(const std::string& basePath) {
    std::string report;
    const auto fail = [&report](const std::string& where, const std::string& why) {
        if (!report.empty()) report += '\n';
        report += "The index of " + Quoted(where) + " was not written: " + why + ".";
    };
    if (folders_.empty()) return report;
    // One run at a time reads, merges and writes an archive's index: two at once would each
    // write what they read, without the other's rows.
    platform::LockFile lock;
    if (!lock.Acquire(Join(basePath, kIndexLockName), kIndexLockWaitMs)) {
        fail(basePath, "another run was writing it, or its lock file " + Quoted(Join(basePath, kIndexLockName)) +
                           " could not be made");
        return report;
    }
    std::vector<IndexFolder> written;
    for (auto& folder : folders_) {
        // Pages written straight into the base path share its index page with the folder list.
        if (RelativePath(folder.path, basePath).empty()) {
            fail(folder.path, "pages in the base path itself are not indexed");
            continue;
        }
        IndexFolder summary;
        try {
            const std::string why = WriteFolder(folder, basePath, summary);
            if (why.empty())
                written.push_back(summary);
            else
                fail(folder.path, why);
        } catch (const std::exception& e) {
            fail(folder.path, e.what());
        }
    }
    try {
        if (const std::string why = WriteBase(basePath, written); !why.empty()) fail(basePath, why);
    } catch (const std::exception& e) {
        fail(basePath, e.what());
    }
    return report;
}

}  // namespace stowline
