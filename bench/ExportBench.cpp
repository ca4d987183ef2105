// Archives N generated mail documents (subject, names, date, a body of a few paragraphs and,
// for every fourth, an attachment) from a view into a fresh folder and prints how long the
// run took. The stand-in holds the whole mailbox; the run itself holds one document at a time.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "export/ExportJob.h"
#include "export/RunExport.h"
#include "sim/Builder.h"
#include "sim/Engine.h"
#include "sim/Time.h"

// Peak resident memory so far in kB (Linux), to tell the run's own growth from the mailbox's.
long PeakKb() {
    // Each status line looks like "VmHWM:   12345 kB"; stol skips the blanks after the six-letter
    // label and stops at " kB", so 12345 is returned.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    // No VmHWM line, as where /proc is absent, gives -1, which is printed as it is.
    return -1;
}

// Builds a database of generated documents listed in one folder, runs the export over that folder
// once with the chosen options, and reports the time, peak memory and any problems found. Exit
// status is 0 only when the run succeeded, the index reported no error and CheckClean found
// nothing; 1 otherwise, and 2 when the scratch folder cannot be prepared.
int main(int argc, char** argv) {
    CLI::App app{"Export run benchmark"};
    unsigned documents = 200;
    bool armed = false;
    bool index = false;
    bool keep = false;
    unsigned bodyWords = 0;
    unsigned existing = 0;
    std::string parent = std::filesystem::temp_directory_path().string();
    app.add_option("-n,--documents", documents, "documents to generate and archive");
    app.add_flag("--delete", armed, "arm deletion");
    app.add_flag("--index", index, "keep the archive's index (WriteIndex)");
    app.add_flag("--keep", keep, "keep the archive and print where it is");
    app.add_option("--body-words", bodyWords,
                   "a body of this many made-up words (a few letters each, mostly different) instead of "
                   "the same sentence in every paragraph");
    app.add_option("--existing", existing,
                   "empty files put into the archive folder before the run, as in a folder archived into "
                   "for years");
    app.add_option("--folder", parent, "where the run's own scratch folder is made (and removed again)");
    CLI11_PARSE(app, argc, argv);

    // A folder of the run's own, so that nothing the user keeps there is ever removed.
    const std::string folder =
        (std::filesystem::path(parent) / ("stowline-export-bench-" + std::to_string(::getpid()))).string();
    // create_directories returns false for a path that already exists, so a folder left by an
    // earlier process with the same pid stops the run instead of being mixed with this one's pages
    // or removed.
    if (!std::filesystem::create_directories(folder)) {
        std::fprintf(stderr, "export_bench: %s exists already\n", folder.c_str());
        return 2;
    }

    if (existing > 0) std::filesystem::create_directory(folder + "/Inbox");  // where the pages go
    for (unsigned i = 0; i < existing; ++i) {
        const std::string name = folder + "/Inbox/Earlier page " + std::to_string(i) + ".htm";
        // A file that cannot be made returns 2 and leaves the scratch folder in place.
        if (!std::ofstream(name)) {
            std::fprintf(stderr, "export_bench: cannot make %s\n", name.c_str());
            return 2;
        }
    }

    sim::Reset();
    sim::Database& db = sim::CreateDatabase("bench.nsf");
    std::vector<NOTEID> ids;
    ids.reserve(documents);
    const std::string attachment(20000, 'a');
    std::minstd_rand rng(1);  // the same made-up words on every run
    for (unsigned i = 0; i < documents; ++i) {
        sim::RichText body;
        if (bodyWords == 0) {
            for (int p = 0; p < 8; ++p)
                body.Paragraph("Paragraph " + std::to_string(p) + " of message " + std::to_string(i) +
                               ": the quarterly figures are attached, please review them before Friday.");
        } else {
            std::string text;
            for (unsigned w = 0; w < bodyWords; ++w) {
                if (!text.empty()) text += ' ';
                // Each word gets 3 + rng() % 8 letters, so 3 to 10; a draw of 5 gives 8 letters,
                // each one of a to z.
                for (unsigned letters = 3 + rng() % 8; letters > 0; --letters)
                    text += static_cast<char>('a' + rng() % 26);
            }
            body.Paragraph(text);
        }
        // Posting times step 60 seconds per document, so document i is posted i minutes after
        // document 0.
        auto doc = sim::AddDocument(db)
                       .Text("Form", "Memo")
                       .Text("Subject", "Status report " + std::to_string(i))
                       .Text("From", "CN=Ann Lee/O=Corp")
                       .TextList("SendTo", {"CN=Bob Roe/O=Corp", "carl@example.com"})
                       .Time("PostedDate", sim::TimeDateFromUnix(1078495623 + 60 * i))
                       .Rich("Body", body);
        // Documents 0, 4, 8 and so on get a 20000-byte attachment; with the default 200 documents
        // that is 50 of them.
        if (i % 4 == 0) doc.Attachment("figures.xls", sim::Bytes(attachment.begin(), attachment.end()));
        ids.push_back(doc.Id());
    }
    // Every generated document is an entry of this one folder, which the job finds through
    // ViewName ($Inbox).
    sim::AddFolder(db, "Inbox|($Inbox)").Entries(ids);

    // BasePath is given with backslashes, as the fuzz harness gives C:\Archive\Base; /tmp/x
    // becomes \tmp\x.
    std::string base = folder;
    for (char& c : base)
        if (c == '/') c = '\\';
    const DBHANDLE handle = sim::ClientDbHandle(db);
    stowline::ExportJob job;
    job.DatabaseHandle = handle;
    job.BasePath = base;
    job.ViewName = "($Inbox)";
    job.ExcludedFolders.Add("($Inbox)", "Inbox");
    job.TextFileNameEvalString = "Left(Text(\"Subject\"),30) + \" \" + UNID";
    // Detached files are named by the same formula as the pages: up to 30 subject characters, a
    // space, then the UNID.
    job.DetachMethodEvalString = job.TextFileNameEvalString;
    job.WriteIndex = index;
    // Deletion takes both the flag and the armed guard; without --delete neither is set and
    // nothing is deleted.
    if (armed) {
        job.DelMsgAfterArc = true;
        job.DeleteGuard = stowline::kDeleteGuardArmed;
    }

    const long peakBefore = PeakKb();
    const auto start = std::chrono::steady_clock::now();
    // Only the export run is timed; generating the documents happens before the clock starts.
    const bool ok = stowline::RunExport(job);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    sim::ReleaseClientHandle(handle);

    std::printf("documents %u, result %s, %.3f s, %.0f documents/s\n", documents, ok ? "true" : "false",
                elapsed.count(), documents / elapsed.count());
    std::printf("peak memory before the run %ld kB, after it %ld kB\n", peakBefore, PeakKb());
    if (!ok) std::printf("reason: %s\n", job.ErrorText.c_str());
    if (!job.IndexErrorText.empty()) std::printf("index: %s\n", job.IndexErrorText.c_str());
    const auto problems = sim::CheckClean();
    if (!problems.empty()) std::printf("stand-in not clean:\n%s\n", sim::DescribeProblems(problems).c_str());
    if (keep)
        std::printf("archive kept in %s\n", folder.c_str());
    else
        std::filesystem::remove_all(folder);
    return ok && job.IndexErrorText.empty() && problems.empty() ? 0 : 1;
}
