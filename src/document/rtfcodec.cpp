#include "rtfcodec.h"

#include "rtfreader.h"
#include "rtfwriter.h"

namespace zarn::rtf {

bool isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

std::optional<RichDocument> read(const QByteArray& bytes, QString* error)
{
    if (!isRtf(bytes)) {
        if (error)
            *error = QStringLiteral("The file is not rich text.");
        return std::nullopt;
    }
    return readDocument(bytes);
}

QByteArray write(const RichDocument& doc, const RichFormat& defaults)
{
    return writeDocument(doc, defaults);
}

} // namespace zarn::rtf
