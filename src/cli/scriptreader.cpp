#include "scriptreader.h"

#include "document/plaintextcodec.h"
#include "document/rtfcodec.h"

namespace zarn::cli {

std::optional<QString> readEditorText(QByteArray content, QString* error)
{
    if (rtf::isRtf(content)) {
        std::optional<QString> text = rtf::readText(content, error);
        content = QByteArray();
        if (!text)
            return std::nullopt;
        // Only '\n' breaks a paragraph there; a CR read from the file stays.
        if (text->contains(u'\n'))
            *text = withCrLf({ *text });
        return text;
    }
    QString text = decodeTextFile(content);
    content = QByteArray();
    return crLfBreaks(std::move(text));
}

QString editorTextOf(const QByteArray& content)
{
    QString error;
    return readEditorText(content, &error).value_or(QString());
}

} // namespace zarn::cli
