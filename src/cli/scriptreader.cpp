#include "scriptreader.h"

#include "document/plaintextcodec.h"
#include "document/rtfcodec.h"

namespace zarn::cli {

QString editorTextOf(const QByteArray& content)
{
    QString text;
    std::optional<RichDocument> doc;
    if (rtf::isRtf(content))
        doc = rtf::read(content);
    if (doc)
        text = std::move(doc->text);
    else
        text = decodePlainText(content, nullptr);
    return withCrLf({ text });
}

} // namespace zarn::cli
