#pragma once

// RIS, the tagged reference format most reference tools read and write: records of "TY  - JOUR"
// lines ending in "ER  - ". Written from and read into CSL-JSON items; the tags are TY, ID, AU (A1),
// ED (A2), TI (T1), T2/JO (JF, JA, BT), PY (Y1, DA), VL, IS, SP/EP, PB, CY, SN, DO, UR, KW, AB (N2),
// and L1 (the files of an entry, read for import).

#include "data/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmo {

// A member of a CSL item as text: a string as it is, a whole number written out; else empty.
[[nodiscard]] QString cslField(const Json &csl, const char *key);

// One record, lines ending in CR LF as the format asks; `key` goes into ID when not empty.
[[nodiscard]] QString risRecord(const Json &csl, const QString &key = {});

struct ParsedReference
{
    Json csl = Json::object();
    QStringList files; // as written in the entry
};

struct RisParse
{
    QList<ParsedReference> items;
    QList<std::pair<int, QString>> errors; // entry number (from 1) and error code
};

// Reads every record; a byte-order mark, CR LF or LF line ends, lower-case tags and lines that
// continue the previous tag's value are accepted. A record without TY or without its ER is reported
// ("ris_missing_type", "ris_unterminated") and the others still read.
[[nodiscard]] RisParse parseRis(const QString &text);

// Whether text reads as RIS (its first record's tag line).
[[nodiscard]] bool looksLikeRis(const QString &text);

} // namespace velmo
