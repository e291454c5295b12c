/*
 * Tests for the RTF signature, sets the error text when it is absent, and otherwise passes the
 * work to readDocument and writeDocument.
 */
#include "rtfcodec.h"

#include "rtfreader.h"
#include "rtfwriter.h"

namespace zarn::rtf {

bool isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

namespace {

void sayNotRtf(QString* error)
{
    if (error)
        *error = QStringLiteral("The file is not rich text.");
}

} // namespace

std::optional<RichDocument> read(const QByteArray& bytes, QString* error)
{
    if (!isRtf(bytes)) {
        sayNotRtf(error);
        return std::nullopt;
    }
    return readDocument(bytes, true, error);
}

std::optional<QString> readText(const QByteArray& bytes, QString* error)
{
    if (!isRtf(bytes)) {
        sayNotRtf(error);
        return std::nullopt;
    }
    // With false no runs are collected, so the document comes back with its text alone, which is
    // then moved out.
    auto doc = readDocument(bytes, false, error);
    if (!doc)
        return std::nullopt;
    return std::move(doc->text);
}

QByteArray write(const RichDocument& doc, const RichFormat& defaults)
{
    return writeDocument(doc, defaults);
}

} // namespace zarn::rtf
