/*
 * Turns a document snapshot into the bytes of a recovery copy and back. stream() sends a blank
 * header, the fields and the rich text to a sink while it counts and checksums the payload, then
 * returns the real header; write() collects the same pieces in a buffer and puts that header in
 * front. Reading goes through readCopy(), which checks the header, length and checksum before it
 * decodes a field. The order of fields in headFields() and readCopy() must stay the same.
 */
#include "recoverycopy.h"

#include "document/rtfcodec.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>
#include <array>
#include <cstring>

namespace zarn::recoverycopy {

namespace {

constexpr char kMagic[8] = { '\x89', 'Z', 'R', 'C', '\r', '\n', '\x1a', '\n' };
constexpr quint32 kVersion = 1;
// The offsets follow from the field sizes: 8 bytes of magic and 4 of version put the length at 12,
// its 8 bytes put the CRC at 20, and the CRC's 4 end the header at 24.
constexpr int kLengthAt = 12;
constexpr int kCrcAt = 20;

// Eight tables, so the loop takes eight bytes a step.
using CrcTables = std::array<std::array<quint32, 256>, 8>;

constexpr CrcTables makeCrcTables()
{
    CrcTables t {};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // Entry t[s][i] is the effect of byte i with s zero bytes after it, which lets crc32() look up
    // eight bytes separately and combine them with XOR.
    for (quint32 i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

void setError(QString* error, const char* reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
}

// The fields before the rich text.
QByteArray headFields(
    const DocumentSnapshot& s, const QString& fileName, const QDateTime& savedAt, int caretOffset)
{
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    // Pinned so that the encoding does not change with the Qt in use; readCopy() sets the same
    // version.
    out.setVersion(QDataStream::Qt_6_0);
    // The fields carry no tags, so a change in their order or width makes older copies unreadable
    // and calls for a new kVersion.
    out << fileName << qint64(savedAt.toMSecsSinceEpoch()) << qint32(caretOffset)
        << quint8(s.plainFormat.encoding) << s.plainFormat.bom << quint8(s.plainFormat.lineBreak)
        << s.defaults.fontName << s.defaults.pointSize;
    return head;
}

// Runs of the colour layer cut where the fonts change, in the writer's form.
void mergedRuns(const DocumentSnapshot& s, qsizetype textSize, const rtf::RunVisitor& visit)
{
    const FormatRuns& formats = s.formats;
    int index = 0;
    RichFormat current = formats.runCount() > 0 ? formats.runFormat(0) : RichFormat {};
    // The last font run goes on to the end, should the list be short.
    auto endOf = [&](int i) { return i + 1 < formats.runCount() ? formats.runEnd(i) : int(textSize); };
    int fontEnd = endOf(0);
    // index, current and fontEnd carry over from call to call, so the ranges must come in
    // ascending order. With ten characters, red up to 6 and a font change at 4, the visits are 0
    // to 4 and 4 to 6 in red, then 6 to 10 without colour.
    auto cut = [&](int from, int to, std::optional<ColorValue> color) {
        while (from < to) {
            while (from >= fontEnd && index + 1 < formats.runCount()) {
                current = formats.runFormat(++index);
                fontEnd = endOf(index);
            }
            // Taking at least one character a pass keeps the loop from standing still, whatever
            // the font runs say.
            const int end = std::min(to, std::max(fontEnd, from + 1));
            // The colour layer decides; a colour in the font run is overwritten.
            current.color = color;
            visit(from, end, current);
            from = end;
        }
    };
    // The layer may be shorter or longer than the text: it is cut at the text's end, and text
    // beyond it gets no colour.
    const int colored = std::min(s.colors.size(), int(textSize));
    s.colors.forEachRun(
        0, colored, [&](const LayerRun& run) { cut(run.start, run.start + run.length, run.color); });
    cut(colored, int(textSize), std::nullopt);
}

std::optional<RecoveryCopy> readCopy(const QByteArray& bytes, bool withDocument, QString* error)
{
    if (bytes.size() < kHeaderSize) {
        setError(error, "cut short in its header");
        return std::nullopt;
    }
    if (std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0) {
        setError(error, "not a recovery copy");
        return std::nullopt;
    }
    const auto* header = reinterpret_cast<const uchar*>(bytes.constData());
    if (qFromLittleEndian<quint32>(header + sizeof kMagic) != kVersion) {
        setError(error, "written by another version");
        return std::nullopt;
    }
    const quint64 length = qFromLittleEndian<quint64>(header + kLengthAt);
    const quint64 present = quint64(bytes.size() - kHeaderSize);
    // A file of 924 bytes has 900 of payload; if its header says 1000, it is cut short.
    if (length != present) {
        setError(error, length > present ? "cut short" : "longer than its header says");
        return std::nullopt;
    }
    const QByteArrayView payload(bytes.constData() + kHeaderSize, qsizetype(length));
    if (crc32(payload) != qFromLittleEndian<quint32>(header + kCrcAt)) {
        setError(error, "checksum does not match");
        return std::nullopt;
    }
    // Borrows the caller's bytes without copying, so nothing that outlives this call may keep a
    // reference to them.
    const QByteArray raw = QByteArray::fromRawData(payload.data(), payload.size());
    QDataStream in(raw);
    in.setVersion(QDataStream::Qt_6_0);
    RecoveryCopy copy;
    qint64 msecs = 0;
    qint32 caret = 0;
    quint8 encoding = 0;
    quint8 lineBreak = 0;
    in >> copy.fileName >> msecs >> caret >> encoding >> copy.plainFormat.bom >> lineBreak
        >> copy.defaults.fontName >> copy.defaults.pointSize;
    // The casts below accept any number, so the ranges are checked here. Utf32Be and Cr stand as
    // the highest values; an enumerator added after either must move its limit.
    if (in.status() != QDataStream::Ok || encoding > quint8(PlainTextFormat::Encoding::Utf32Be)
        || lineBreak > quint8(PlainTextFormat::LineBreak::Cr) || caret < 0) {
        setError(error, "its fields cannot be read");
        return std::nullopt;
    }
    copy.savedAt = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    copy.caret = caret;
    copy.plainFormat.encoding = PlainTextFormat::Encoding(encoding);
    copy.plainFormat.lineBreak = PlainTextFormat::LineBreak(lineBreak);
    // The checksum has covered the rich text by now, so a header read also vouches that the copy
    // is whole.
    if (!withDocument)
        return copy;
    // The rich text has no length of its own: it starts where the fields end and takes the rest of
    // the payload.
    const qsizetype at = qsizetype(in.device()->pos());
    QString rtfError;
    auto doc = rtf::read(QByteArray::fromRawData(payload.data() + at, payload.size() - at), &rtfError);
    if (!doc) {
        if (error)
            *error = rtfError;
        return std::nullopt;
    }
    copy.document = std::move(*doc);
    return copy;
}

} // namespace

quint32 crc32(QByteArrayView bytes, quint32 crc)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype n = bytes.size();
    // Inverting on entry and again on return lets a result be passed back in as `crc` for the next
    // piece, starting from 0.
    crc = ~crc;
    for (; n >= 8; p += 8, n -= 8) {
        // Read as little-endian on every machine, so the first byte is always the low one. It uses
        // table 7 because seven bytes follow it in the step.
        const quint32 lo = qFromLittleEndian<quint32>(p) ^ crc;
        const quint32 hi = qFromLittleEndian<quint32>(p + 4);
        crc = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24]
            ^ kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
    }
    // The last zero to seven bytes: 19 bytes take two steps of eight and three of these.
    for (; n > 0; ++p, --n)
        crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<Header> stream(DocumentSnapshot& snapshot, const QString& fileName, const QDateTime& savedAt,
    const Sink& sink, const std::function<bool()>& keepGoing)
{
    QString& text = snapshot.text;
    const int caret = std::clamp(snapshot.caret, 0, int(text.size()));
    int breaksBefore = 0;
    // The writer makes a paragraph of '\n' only.
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i] == u'\u2029') {
            units[i] = u'\n';
            // Each break is one unit here but two in the CR LF offsets the copy stores. With a
            // break at 2 and the caret at 4, the stored caret is 5. Breaks that are already '\n'
            // are not counted, so the snapshot must not have been streamed before.
            breaksBefore += i < caret;
        }
    }
    quint64 length = 0;
    quint32 crc = 0;
    // All payload bytes have to pass through here, or the header's length and CRC would not match
    // them.
    const auto payload = [&](QByteArrayView piece) {
        length += quint64(piece.size());
        crc = crc32(piece, crc);
        return sink(piece) && (!keepGoing || keepGoing());
    };
    Header header {};
    QByteArray head(kHeaderSize, '\0');
    // Goes straight to the sink, since the header is no part of the length or the checksum.
    if (!sink(head))
        return std::nullopt;
    head = headFields(snapshot, fileName, savedAt, caret + breaksBefore);
    if (!payload(head))
        return std::nullopt;
    const auto runs = [&](const rtf::RunVisitor& visit) { mergedRuns(snapshot, text.size(), visit); };
    if (!rtf::writeRuns(text, runs, snapshot.defaults, payload))
        return std::nullopt;
    auto* h = reinterpret_cast<uchar*>(header.data());
    std::memcpy(h, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(kVersion, h + sizeof kMagic);
    qToLittleEndian<quint64>(length, h + kLengthAt);
    qToLittleEndian<quint32>(crc, h + kCrcAt);
    return header;
}

std::optional<QByteArray> write(DocumentSnapshot& snapshot, const QString& fileName, const QDateTime& savedAt,
    const std::function<bool()>& keepGoing)
{
    QByteArray out;
    // A first guess to spare regrowth, not a limit: 10,000 characters reserve 19,096 bytes.
    out.reserve(snapshot.text.size() + snapshot.text.size() / 2 + 4096);
    const auto header = stream(
        snapshot, fileName, savedAt,
        [&out](QByteArrayView piece) {
            out.append(piece);
            return true;
        },
        keepGoing);
    if (!header)
        return std::nullopt;
    // The buffer begins with the blank header stream() sent first, so this overwrites only that.
    std::memcpy(out.data(), header->data(), header->size());
    return out;
}

std::optional<RecoveryCopy> read(const QByteArray& bytes, QString* error)
{
    return readCopy(bytes, true, error);
}

std::optional<RecoveryCopy> readHeader(const QByteArray& bytes, QString* error)
{
    // Needs the whole file all the same: the header bytes alone would fail the length check.
    return readCopy(bytes, false, error);
}

} // namespace zarn::recoverycopy
