#pragma once

#include "document/formatruns.h"
#include "document/plaintextcodec.h"
#include "document/richdocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace zarn {

// A recovery copy as read back: what brings the unsaved work back.
struct RecoveryCopy {
    QString fileName; // the document's file; empty for an unnamed document
    QDateTime savedAt; // UTC, to the millisecond
    int caret = 0; // an offset of the CR LF text, as SelStart
    PlainTextFormat plainFormat;
    RichFormat defaults; // the default font: name and point size
    RichDocument document; // '\n' breaks; colours and fonts in its runs
};

// The file: a 24-byte header (magic, version, payload length and a CRC-32
// of the payload, little-endian) and the payload: the fields above, then
// the document as our rich text. The rich-text reader takes a truncated
// file for a short one, so the header alone tells a torn copy from a whole
// one.
namespace recoverycopy {

constexpr int kHeaderSize = 24;

using Header = std::array<char, kHeaderSize>;
// Takes the copy's bytes piece by piece; false stops the writing.
using Sink = std::function<bool(QByteArrayView piece)>;

// The copy streamed to `sink` in pieces of about a megabyte: kHeaderSize
// bytes that only hold the header's place, then the payload. Returns the
// header, which needs the whole payload, for the caller to write over its
// place. The snapshot's text is left in the writer's form (a '\n' for each
// break), which spares a copy of it. Nothing when the sink or `keepGoing`,
// asked between pieces, says no.
std::optional<Header> stream(DocumentSnapshot& snapshot, const QString& fileName, const QDateTime& savedAt,
    const Sink& sink, const std::function<bool()>& keepGoing = {});

// The copy's bytes in one buffer, as stream() gives them.
std::optional<QByteArray> write(DocumentSnapshot& snapshot, const QString& fileName, const QDateTime& savedAt,
    const std::function<bool()>& keepGoing = {});

// A whole copy, or nothing and why ("cut short", "checksum does not
// match", "not a recovery copy", ...).
std::optional<RecoveryCopy> read(const QByteArray& bytes, QString* error = nullptr);

// read's checks and every field but the document, whose rich text is not
// parsed: enough for the question at start.
std::optional<RecoveryCopy> readHeader(const QByteArray& bytes, QString* error = nullptr);

// The CRC-32 of zip and PNG; `crc` carries on from earlier bytes.
quint32 crc32(QByteArrayView bytes, quint32 crc = 0);

} // namespace recoverycopy

} // namespace zarn
