// Rich-text records in canonical form, written byte by byte from the documented layouts, for
// tests that need a record the stand-in's builder does not write.
#pragma once

#include <string>

#include <notesapi/notesapi.h>
#include <notesapi/ods.h>

#include "sim/Model.h"

namespace cdrecords {

using sim::Bytes;

inline void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<BYTE>(v));
    b.push_back(static_cast<BYTE>(v >> 8));
}
inline void Put32(Bytes& b, unsigned long v) {
    Put16(b, static_cast<unsigned>(v & 0xFFFF));
    Put16(b, static_cast<unsigned>(v >> 16));
}
inline void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// Records in canonical form, each header counting itself.
inline Bytes Bsig(WORD sig, const Bytes& body) {
    Bytes r{static_cast<BYTE>(sig), static_cast<BYTE>(2 + body.size())};
    r.insert(r.end(), body.begin(), body.end());
    return r;
}
inline Bytes Wsig(WORD sig, const Bytes& body) {
    Bytes r;
    Put16(r, sig);
    Put16(r, static_cast<unsigned>(4 + body.size()));
    r.insert(r.end(), body.begin(), body.end());
    return r;
}
inline Bytes Lsig(WORD sig, const Bytes& body) {
    Bytes r;
    Put16(r, sig);
    Put32(r, 6 + body.size());
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

inline Bytes Graphic() { return Lsig(SIG_CD_GRAPHIC, Bytes(ods::kCdGraphicLength - ods::kLsigLength, 0)); }
inline Bytes ImageHeader(WORD type, unsigned long size, unsigned long segments) {
    Bytes b;
    Put16(b, type);
    Put16(b, 16);
    Put16(b, 16);
    Put32(b, size);
    Put32(b, segments);
    Put32(b, 0);
    Put32(b, 0);
    return Lsig(SIG_CD_IMAGEHEADER, b);
}
// The record after a BMP-typed CDIMAGEHEADER of no length that gives a Notes 9 PNG's real type.
inline Bytes ImageHeader2(WORD type, unsigned long size, unsigned long segments) {
    Bytes b;
    Put16(b, type);
    Put32(b, size);
    Put32(b, segments);
    Put32(b, 0);
    Put32(b, 0);
    return Bsig(SIG_CD_IMAGEHEADER2, b);
}
inline Bytes TableLabel(const std::string& label) {
    Bytes b;
    Append(b, label);
    b.resize(ods::kCdTableLabelTextLength + 8, 0);
    return Wsig(SIG_CD_TABLELABEL, b);
}
inline Bytes ImageSegment(const std::string& data) {
    Bytes b;
    Put16(b, static_cast<unsigned>(data.size()));
    Put16(b, static_cast<unsigned>(data.size() + (data.size() & 1)));
    Append(b, data);
    if (data.size() & 1) b.push_back(0);
    return Lsig(SIG_CD_IMAGESEGMENT, b);
}
// `after`: what the record holds past its data, as a signed hotspot holds its signature.
inline Bytes HotspotBegin(WORD type, unsigned long flags, const std::string& data, const std::string& after = "") {
    Bytes b;
    Put16(b, type);
    Put32(b, flags);
    Put16(b, static_cast<unsigned>(data.size()));
    Append(b, data);
    Append(b, after);
    return Wsig(SIG_CD_V4HOTSPOTBEGIN, b);
}
inline Bytes Text(const std::string& run) {
    Bytes b(4, 0);  // the FONTID
    Append(b, run);
    return Wsig(SIG_CD_TEXT, b);
}
inline Bytes HotspotEnd() { return Bsig(SIG_CD_V4HOTSPOTEND, {}); }
inline Bytes UrlBegin(const std::string& url) {
    return HotspotBegin(HOTSPOTREC_TYPE_HOTLINK,
                        HOTSPOTREC_RUNFLAG_BEGIN | HOTSPOTREC_RUNFLAG_NOBORDER | HOTSPOTREC_RUNFLAG_INOTES,
                        url + std::string(1, '\0'));
}
inline Bytes Cell(BYTE row, BYTE column) { return Bsig(SIG_CD_TABLECELL, Bytes{row, column, 0, 0, 0, 0}); }
inline Bytes BitmapHeader() { return Lsig(SIG_CD_BITMAPHEADER, Bytes(30, 0)); }

}  // namespace cdrecords
