// The rich-text reader and the page over arbitrary records: the input is the Body's value after
// its type word, as a damaged or hostile note may hold it (records of any signature and length,
// pictures cut short, links to anywhere), archived with deletion armed and checked as in the
// mail target.
#include <cstddef>
#include <cstdint>

#include "ArchiveHarness.h"
#include "sim/Builder.h"
#include "sim/Engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    sim::Database& db = sim::CreateDatabase("mail.nsf");
    sim::DocumentBuilder doc = sim::AddDocument(db);
    doc.Text("Subject", "Rich").Text("Form", "Memo").Raw("Body", TYPE_COMPOSITE, sim::Bytes(data, data + size));
    fuzz::ArchiveAndCheck(db, {doc.Id()}, true);
    sim::Reset();
    return 0;
}
