#include "scriptreader.h"

#include "platform/plaintextcodec.h"
#include "platform/rtfcodec.h"

namespace zarn::cli {

namespace {

// Built in one pass: QString::replace shifts the tail for each batch of
// matches, which took most of a run on a large script.
QString withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.count(u'\n'));
    qsizetype from = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', from)) {
        out.append(QStringView(text).sliced(from, lf - from));
        out.append(u"\r\n");
        from = lf + 1;
    }
    out.append(QStringView(text).sliced(from));
    return out;
}

} // namespace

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
    return withCrLf(text);
}

} // namespace zarn::cli
