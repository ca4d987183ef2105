// NSFNoteExtractFile, which writes an attachment's bytes through the real file system refusing
// what Windows refuses, and NSFNoteExtractWithCallback, which hands them to the caller.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <notesapi/ods.h>

#include "Calls.h"
#include "State.h"
#include "Unicode.h"
#include "sim/Lmbcs.h"
#include "sim/Status.h"
#include "sim/Engine.h"

#ifndef _WIN32
#include "platform/posix/HostPath.h"
#endif

using namespace sim;
using namespace sim::detail;

namespace {

// The host path for a native Windows path, or "" when Windows would refuse it.
std::string HostPathFor(const std::string& native) {
#ifdef _WIN32
    return native;  // Windows applies its own rules
#else
    const auto mapped = platform::posix::ResolveHostPath(native);
    if (mapped.error != platform::winpath::PathError::None || mapped.components.empty()) return {};
    return mapped.path;
#endif
}

// The file name (LMBCS, as the C API reference gives NSFNoteExtractFile's FileName) in the
// native code page the file functions read.
std::string NativeFileName(const char* lmbcs) {
#ifdef _WIN32
    // The ANSI file functions read the process's ANSI code page, OSTranslate's native one.
    std::string native;
    NativeEncoder encoder;
    for (char32_t c : DecodeLmbcs(lmbcs)) encoder.Append(native, c);
    return native;
#else
    return LmbcsToNative(lmbcs);  // the drive map reads native names as Windows-1252
#endif
}

}  // namespace

namespace {

// The bytes of the file attachment whose $FILE item `bhItem` is, decrypted with `key` where the
// object is sealed; a status where the reference's functions fail.
STATUS AttachedBytes(NOTEHANDLE hNote, BLOCKID bhItem, ENCRYPTION_KEY* key, const char* function, const Bytes*& bytes) {
    OpenNote* note = LookupNote(hNote, function);
    if (!note) return ERR_SIM_INVALID_HANDLE;
    const int index = ItemIndexOf(hNote, bhItem, function);
    if (index < 0) return ERR_SIM_BAD_ARGUMENT;
    const Item& item = note->copy.items[index];
    // The value is a type word and a FILEOBJECT in canonical form, with no pad bytes on any
    // platform (HCL C API user guide, "Domino Canonical Format").
    constexpr size_t kHeader = 2 + ods::kFileObjectLength;
    if (item.Type() != TYPE_OBJECT || item.value.size() < kHeader) return ERR_DATATYPE;
    const FILEOBJECT fo = ods::ReadFileObject(item.value.data() + 2);
    if ((fo.Header.ObjectType & 0x0FFF) != OBJECT_FILE) return ERR_DATATYPE;
    const DWORD rrv = fo.Header.RRV;
    auto obj = note->copy.objects.find(rrv);
    if (obj == note->copy.objects.end()) return ERR_SIM_OBJECT_MISSING;
    if (obj->second.encrypted) {
        // "ERR_NOEXTRACT_ENCRYPTED - You must supply the decryption key in order to extract
        // this file" (NSFNoteExtractFile, NSFNoteExtractWithCallback).
        if (!key) return ERR_SIM_ATTACH_ENCRYPTED;
        const ENCRYPTION_KEY expected = KeyFor(note->copy.sealKey);
        // Field by field: ENCRYPTION_KEY is naturally aligned on 64-bit Windows (the toolkit's
        // global.h packs structures on x86 only), so a pad byte follows Byte1 that nobody sets.
        if (key->Byte1 != expected.Byte1 || key->Word1 != expected.Word1 ||
            std::memcmp(key->Text, expected.Text, sizeof expected.Text) != 0)
            return ERR_SIM_NO_KEY;
    }
    bytes = &obj->second.bytes();
    return NOERROR;
}

// The most bytes one call of an extraction callback is given (SetExtractCallbackPiece).
size_t gCallbackPiece = 16384;

}  // namespace

void sim::SetExtractCallbackPiece(size_t bytes) { gCallbackPiece = bytes == 0 ? 16384 : bytes; }

NOTESAPI_FN STATUS LNPUBLIC NSFNoteExtractFile(NOTEHANDLE hNote, BLOCKID bhItem, const char* FileName,
                                               ENCRYPTION_KEY* DecryptionKey) {
    SIM_ENTER_STATUS(NSFNoteExtractFile, NoteIdOf(hNote));
    if (!FileName) return ERR_SIM_BAD_ARGUMENT;
    const Bytes* data = nullptr;
    if (const STATUS status = AttachedBytes(hNote, bhItem, DecryptionKey, "NSFNoteExtractFile", data)) return status;
    const std::string host = HostPathFor(NativeFileName(FileName));
    if (host.empty()) return ERR_SIM_FILE_CREATE;
    std::FILE* f = std::fopen(host.c_str(), "wb");
    if (!f) return ERR_SIM_FILE_CREATE;
    std::setvbuf(f, nullptr, _IONBF, 0);  // written in one call: a buffer would only be a copy
    const bool written = data->empty() || std::fwrite(data->data(), 1, data->size(), f) == data->size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(host.c_str());  // no partial file is left looking like a good one
        return ERR_SIM_FILE_WRITE;
    }
#ifndef _WIN32
    platform::posix::NoteCreated(host);  // the next name looked up in its folder sees it
#endif
    return NOERROR;
}

// NSFNoteExtractWithCallback (C API reference): "The user defined call back function will be
// called however many times necessary with a pointer to the file data and the number of bytes
// returned." How large each piece is the reference leaves open (SetExtractCallbackPiece). A
// callback that returns an error ends the extraction with that error: the reference's sample
// returns its write's failure through it, and domino-jna's JNI glue passes ERR_CANCEL from its
// callback back as the call's result.
NOTESAPI_FN STATUS LNPUBLIC NSFNoteExtractWithCallback(NOTEHANDLE hNote, BLOCKID bhItem, ENCRYPTION_KEY* DecryptionKey,
                                                       WORD wFlags, NOTEEXTRACTCALLBACK pNoteExtractCallback,
                                                       void* pParam) {
    SIM_ENTER_STATUS(NSFNoteExtractWithCallback, NoteIdOf(hNote));
    (void)wFlags;  // NTEXT_xxx: the stand-in stores flat files, uncompressed
    if (!pNoteExtractCallback) return ERR_SIM_BAD_ARGUMENT;
    const Bytes* data = nullptr;
    if (const STATUS status = AttachedBytes(hNote, bhItem, DecryptionKey, "NSFNoteExtractWithCallback", data))
        return status;
    for (size_t at = 0; at < data->size(); at += gCallbackPiece) {
        const size_t piece = std::min(gCallbackPiece, data->size() - at);
        if (const STATUS status = pNoteExtractCallback(data->data() + at, static_cast<DWORD>(piece), pParam))
            return status;
    }
    return NOERROR;
}
