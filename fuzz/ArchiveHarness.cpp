#include "ArchiveHarness.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "export/ExportJob.h"
#include "export/RunExport.h"
#include "platform/posix/FileOps.h"
#include "platform/posix/PosixUi.h"
#include "sim/Engine.h"
#include "sim/Time.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;
namespace posix = platform::posix;

// The drive is nested so that a name climbing out of it a few levels still lands in the scratch
// tree, where the final scan sees it.
fs::path scratch, drive, base;

// Where a path lies, judged by its place, not by whether the file system can resolve it: its
// folder is resolved (links followed), its name is taken as it stands. A path that cannot be
// resolved, such as one with a name longer than the host holds, is a failure of its own.
enum class Place { Inside, Outside, Unresolvable };

Place Where(const char* path, std::string& why) {
    const fs::path p = fs::absolute(path).lexically_normal();
    const fs::path name = p.filename();
    if (name.native().size() > NAME_MAX) {
        why = "name too long (" + std::to_string(name.native().size()) + " bytes)";
        return Place::Unresolvable;
    }
    std::error_code ec;
    fs::path folder = fs::weakly_canonical(p.parent_path(), ec);
    if (ec) {
        why = ec.message();
        return Place::Unresolvable;
    }
    const fs::path resolved =
        name.empty() || name == "." || name == ".." ? (folder / name).lexically_normal() : folder / name;
    const auto rel = resolved.lexically_relative(base);
    return !rel.empty() && *rel.begin() != ".." ? Place::Inside : Place::Outside;
}

void Watch(const char* what, const char* path) {
    std::string why;
    switch (Where(path, why)) {
        case Place::Inside: return;
        case Place::Outside: Fail(std::string(what) + " outside the base path: " + path);
        case Place::Unresolvable: Fail(std::string(what) + " at a path that cannot be resolved (" + why + "): " + path);
    }
}

const posix::FileOps kWatched{
    [](const char* path, int flags, mode_t mode) {
        if (flags & O_CREAT) Watch("file created", path);
        return posix::RealFileOps().open(path, flags, mode);
    },
    posix::RealFileOps().write,
    posix::RealFileOps().read,
    posix::RealFileOps().close,
    [](const char* path, mode_t mode) {
        Watch("folder created", path);
        return posix::RealFileOps().mkdir(path, mode);
    },
    posix::RealFileOps().stat,
    posix::RealFileOps().futimens,  // an open file's: its creation was watched
    posix::RealFileOps().opendir,
    posix::RealFileOps().closedir,
    [](const char* from, const char* to) {
        Watch("file moved", to);
        return posix::RealFileOps().rename(from, to);
    },
    [](const char* path) {
        Watch("file removed", path);
        return posix::RealFileOps().unlink(path);
    },
    [](const char* from, const char* to) {
        Watch("file moved", to);
        return posix::RealFileOps().renameNew(from, to);
    },
    posix::RealFileOps().fsync,
    posix::RealFileOps().syncfs,
    posix::RealFileOps().fstat,
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The page builder's own markup: these tags, attributes only where the builder writes them.
void CheckPage(const fs::path& path) {
    static const std::set<std::string> tags = {"html", "head", "title", "body", "table", "tr",  "td",
                                               "font", "a",    "br",    "img",  "i",     "div", "b"};
    const std::string page = ReadFile(path);
    for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
        const bool closing = at + 1 < page.size() && page[at + 1] == '/';
        std::size_t end = at + (closing ? 2 : 1);
        const std::size_t name = end;
        while (end < page.size() && std::isalpha(static_cast<unsigned char>(page[end]))) ++end;
        const std::string tag = page.substr(name, end - name);
        if (!tags.count(tag)) Fail("markup <" + tag + "> in page " + path.string());
        const std::size_t close = page.find('>', at);
        if (close == std::string::npos) Fail("unclosed tag in page " + path.string());
        const std::string inside = page.substr(at, close - at);
        if (inside.find('<', 1) != std::string::npos) Fail("'<' inside a tag in page " + path.string());
        if (closing) {
            if (close != end) Fail("closing tag with more in page " + path.string() + ": " + inside);
        } else if (tag == "a") {
            // <a href="...">: the link's quotes hold the whole value.
            static const std::regex link(R"(<a href="[^"<>]*")");
            if (!std::regex_match(inside, link)) Fail("link with markup in page " + path.string() + ": " + inside);
            // A link from a mail leads to the web, to mail, to Notes or into the archive, never to a script.
            static const std::regex script(R"(<a href="\s*(javascript|vbscript|data):)", std::regex::icase);
            if (std::regex_search(inside, script)) Fail("script link in page " + path.string() + ": " + inside);
        } else if (tag == "i") {
            // A popup's text: its quotes hold the whole title.
            static const std::regex popup(R"(<i title="[^"<>]*")");
            if (!std::regex_match(inside, popup)) Fail("popup with markup in page " + path.string() + ": " + inside);
        } else if (tag == "img") {
            static const std::regex picture(R"(<img src="[^"<>:]*" alt="")");
            if (!std::regex_match(inside, picture))
                Fail("picture with markup in page " + path.string() + ": " + inside);
        } else if (static const std::regex event(R"(\son[a-z]*\s*=)", std::regex::icase);
                   std::regex_search(inside, event)) {
            Fail("event attribute in page " + path.string() + ": " + inside);
        }
    }
}

}  // namespace

void Fail(const std::string& why) {
    std::fprintf(stderr, "fuzz check failed: %s\n", why.c_str());
    std::fflush(stderr);
    std::abort();
}

const std::filesystem::path& ScratchFolder() { return scratch; }

void BeginInput() {
    if (scratch.empty()) {
        // STOWLINE_FUZZ_SCRATCH names the folder where a check wants the same paths on every run:
        // a path's letters take the code's branches (case folding among them) as any input does.
        if (const char* fixed = std::getenv("STOWLINE_FUZZ_SCRATCH"); fixed && *fixed) {
            scratch = fixed;
            std::error_code ec;
            fs::remove_all(scratch, ec);
            if (!fs::create_directories(scratch, ec)) Fail("no scratch folder");
        } else {
            std::string tmpl = (fs::temp_directory_path() / "stowline-fuzz-XXXXXX").string();
            if (!mkdtemp(tmpl.data())) Fail("no scratch folder");
            scratch = tmpl;
        }
        drive = scratch / "1/2/3/4/5/6/7/8/drive";
        base = drive / "Archive/Base";
        fs::create_directories(drive);
        setenv("STOWLINE_DRIVE_C", drive.c_str(), 1);
        setenv("STOWLINE_REGISTRY", (scratch / "registry.reg").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(scratch, ec);
        });
    }
    std::error_code ec;
    fs::remove_all(drive / "Archive", ec);
    fs::create_directories(base);
    sim::Reset();
    // Notes made now are dated alike on every run: the dates' code takes the same branches.
    sim::SetCurrentTime(1078495623);  // 2004-03-05 14:07:03 UTC
    posix::ResetUi();
}

void ArchiveAndCheck(sim::Database& db, const std::vector<NOTEID>& documents, bool armed) {
    const DBHANDLE handle = sim::ClientDbHandle(db);
    const DHANDLE table = sim::ClientIdTable(documents);
    {
        stowline::ExportJob job;
        job.DatabaseHandle = handle;
        job.SourceMode = stowline::kSourceSelection;
        job.SelectedNotes = table;
        job.BasePath = "C:\\Archive\\Base";
        job.ViewName = "($Inbox)";
        job.TextFileNameEvalString = "Text(\"Subject\")";
        job.DetachMethodEvalString = "Text(\"Subject\")";
        job.ExcludedFolders.Add("($Inbox)", "Inbox");
        if (armed) {
            job.DelMsgAfterArc = true;
            job.DeleteGuard = stowline::kDeleteGuardArmed;
        }
        posix::ScopedFileOps restore;
        posix::Ops() = kWatched;
        stowline::RunExport(job);
    }
    sim::ReleaseClientHandle(table);
    sim::ReleaseClientHandle(handle);
    const auto problems = sim::CheckClean();
    if (!problems.empty()) Fail("stand-in not clean: " + sim::DescribeProblems(problems));

    std::size_t pages = 0;
    for (const auto& e : fs::recursive_directory_iterator(scratch)) {
        if (!e.is_regular_file()) continue;
        Watch("file", e.path().c_str());
        // Pages lie in the view's folder; below it are the sender's files, whatever their names.
        if (e.path().parent_path() == base / "Inbox" && e.path().extension() == ".htm") {
            ++pages;
            CheckPage(e.path());
        }
    }
    std::size_t deleted = 0;
    for (NOTEID id : documents) deleted += db.FindNote(id) == nullptr || db.FindNote(id)->deleted;
    if (deleted > pages) Fail(std::to_string(deleted) + " document(s) deleted, " + std::to_string(pages) + " page(s)");
}

}  // namespace fuzz
