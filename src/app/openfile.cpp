#include "openfile.h"

#include "platform/prompter.h"

#include <QFileInfo>
#include <QTextCharFormat>

namespace zarn {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

OpenFile::OpenFile(ScriptDocument& document, const FileWatch::Options& watchOptions, QObject* parent)
    : QObject(parent)
    , m_document(document)
    , m_watch(new FileWatch(watchOptions, this))
{
    connect(&m_document, &ScriptDocument::changed, this, &OpenFile::onTextChange);
    // Once the document is changed, the Change before each key has told the
    // recovery copies already.
    connect(&m_document, &ScriptDocument::UserEdited, this, [this] {
        if (!m_changed)
            setChanged(true);
    });
}

OpenFile::~OpenFile() = default;

bool OpenFile::isRichTextName(const QString& name)
{
    return name.endsWith(QLatin1String(".rtf"));
}

bool OpenFile::isRichText() const
{
    return isRichTextName(QFileInfo(m_name).fileName());
}

bool OpenFile::keepsFormatting() const
{
    return m_name.isEmpty() || isRichText();
}

QString OpenFile::caption() const
{
    return m_name.isEmpty() ? QStringLiteral("Zarn Edit") : QStringLiteral("Zarn Edit - ") + m_name;
}

void OpenFile::setChanged(bool on)
{
    m_changed = on;
    if (on)
        noteUnsaved();
    else
        discardRecovery();
}

void OpenFile::noteUnsaved()
{
    if (m_recovery && m_changed)
        m_recovery->documentEdited(m_document.length());
}

void OpenFile::discardRecovery()
{
    if (m_recovery)
        m_recovery->discard();
}

// ---- the document becomes another -------------------------------------------

void OpenFile::becomeFile(const QString& path)
{
    m_name = path;
    emit captionChanged(caption());
    setChanged(false);
    m_watch->watch(path, FileIdentity::of(path));
}

FileResult OpenFile::open(const QString& path, const PlainLook& plainLook)
{
    const std::optional<PlainLook> look
        = isRichTextName(QFileInfo(path).fileName()) ? std::nullopt : std::optional(plainLook);
    const FileResult r = m_document.loadFile(path, look);
    if (!r.ok)
        return r;
    becomeFile(path);
    clearHistory();
    return r;
}

FileResult OpenFile::reload(const PlainLook& plainLook)
{
    // One undo takes it back: the text as it is must be in the history for
    // that, which right after the start it is not.
    const QString raw = m_document.rawText();
    if (m_undo.entry(1, raw) != raw)
        m_undo.record({});
    const std::optional<PlainLook> look = isRichText() ? std::nullopt : std::optional(plainLook);
    const FileResult r = m_document.loadFile(m_name, look);
    if (r.ok)
        becomeFile(m_name);
    return r;
}

void OpenFile::startNew()
{
    m_document.newDocument();
    m_name.clear();
    emit captionChanged(caption());
    setChanged(false);
    m_watch->stop();
    clearHistory();
}

FileResult OpenFile::save(const QString& path)
{
    const SaveType type = isRichTextName(QFileInfo(path).fileName()) ? SaveType::Rich : SaveType::Plain;
    const FileResult r = m_document.saveFile(path, type);
    if (!r.ok)
        return r;
    // The work is safe: no copy is needed.
    setChanged(false);
    if (m_watch->path() == path)
        m_watch->recordOwnSave(FileIdentity::of(path));
    else
        m_watch->watch(path, FileIdentity::of(path));
    m_name = path;
    emit captionChanged(caption());
    return r;
}

// Another file's history would put its text back over this one, and a Save
// would then write it here. The text as it is becomes the one entry, so an
// undo after the first change comes back to it and no further.
void OpenFile::clearHistory()
{
    m_undo.clear();
    m_redo.clear();
    if (m_recording)
        m_undo.record({});
}

// ---- undo history -------------------------------------------------------------

void OpenFile::startHistory()
{
    m_undo.clear();
    m_redo.clear();
    m_recordUndo = true;
    m_recording = true;
}

void OpenFile::onTextChange(const DocumentChange& change)
{
    if (!m_recording)
        return;
    // Redo applies to the text as the undos left it, and to nothing else. An
    // undo or redo has told the copies already, as it marked the document.
    if (!m_restoring) {
        m_redo.clear();
        noteUnsaved();
    }
    if (m_recordUndo)
        m_undo.record(*change.edits);
    else
        m_undo.track(*change.edits);
}

void OpenFile::undo(const PlainLook& look)
{
    m_recordUndo = false;
    const QString raw = m_document.rawText();
    for (int k = 2; k <= UndoRing::kEntries; ++k) {
        const QString entry = m_undo.entry(k, raw);
        if (entry.isEmpty())
            continue;
        // Only the difference goes back, as one edit: the text around it
        // keeps its colours and fonts.
        const TextEdit e = minimalEdit(raw, entry);
        if (!e.removed.isEmpty() || e.added > 0) {
            RedoStack::Step back { e.position, int(e.removed.size()), entry.mid(e.position, e.added), {},
                {} };
            RedoStack::Step again { e.position, e.added, e.removed, {}, {} };
            // Where colours and fonts are saved they are the user's work:
            // both ways keep them.
            if (keepsFormatting()) {
                ColorLayer colors = m_document.colors();
                FormatRuns fonts = m_document.formatRuns();
                again.colors = colors.runs(e.position, int(e.removed.size()));
                again.fonts = fonts.runs(e.position, int(e.removed.size()));
                m_undo.entryFormats(k, colors, fonts);
                back.colors = colors.runs(e.position, e.added);
                back.fonts = fonts.runs(e.position, e.added);
                for (LayerRun& r : again.colors)
                    r.start -= e.position;
                for (LayerRun& r : back.colors)
                    r.start -= e.position;
            }
            restoreText(back, look);
            m_redo.push(std::move(again));
        }
        m_undo.shiftUp();
        return;
    }
}

void OpenFile::redo(const PlainLook& look)
{
    const std::optional<RedoStack::Step> step = m_redo.pop();
    if (!step)
        return;
    // The history moves on as for a recorded change; recording stays off.
    m_recordUndo = true;
    restoreText(*step, look);
    m_recordUndo = false;
}

void OpenFile::restoreText(const RedoStack::Step& step, const PlainLook& look)
{
    const int from = m_document.toOffset(step.position);
    const int to = m_document.toOffset(step.position + step.length);
    QString text = step.text;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Without colours of its own, what comes back is regular text.
    QTextCharFormat font;
    font.setFontFamilies(QStringList { look.fontName });
    if (look.pointSize > 0)
        font.setFontPointSize(look.pointSize);
    if (!step.fonts.empty())
        font = fontFormat(step.fonts.front().format);
    m_document.setNextEditColor(step.colors.empty() ? look.color : step.colors.front().color);
    // The text changes: closing now must ask, and a copy of it is due.
    setChanged(true);
    m_restoring = true;
    m_document.replace(from, to - from, text, &font);
    m_restoring = false;
    for (size_t i = 1; i < step.colors.size(); ++i)
        m_document.recolor(step.position + step.colors[i].start, step.colors[i].length, step.colors[i].color);
    for (size_t i = 1; i < step.fonts.size(); ++i) {
        const int start = m_document.toOffset(step.position + step.fonts[i].start);
        const int end = m_document.toOffset(step.position + step.fonts[i].start + step.fonts[i].length);
        m_document.mergeFormat(start, end - start, fontFormat(step.fonts[i].format));
    }
}

QTextCharFormat OpenFile::fontFormat(const RichFormat& f) const
{
    // Every property set, so a merge leaves none of the text's own behind.
    const QFont base = m_document.defaultFont();
    QTextCharFormat cf;
    cf.setFontFamilies(QStringList { f.fontName.isEmpty() ? base.family() : f.fontName });
    cf.setFontPointSize(f.pointSize > 0 ? f.pointSize : base.pointSizeF());
    cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    cf.setFontItalic(f.italic);
    cf.setFontUnderline(f.underline);
    return cf;
}

// ---- copies of unsaved work -----------------------------------------------------

RecoveryKeeper& OpenFile::startRecovery(
    const QString& folder, std::chrono::milliseconds pause, std::chrono::milliseconds longest)
{
    m_recovery = std::make_unique<RecoveryKeeper>(
        [this](DocumentSnapshot spare) -> std::optional<RecoveryJob> {
            if (!m_changed)
                return std::nullopt;
            return RecoveryJob { m_document.recoverySnapshot(std::move(spare)), m_name };
        },
        folder);
    m_recovery->setIntervals(pause, longest);
    return *m_recovery;
}

QString OpenFile::documentName(const RecoveryOffer& offer)
{
    return offer.fileName.isEmpty() ? QStringLiteral("an unnamed document") : offer.fileName;
}

std::optional<int> OpenFile::offerRecovery()
{
    if (!m_recovery)
        return std::nullopt;
    RecoveryStore& store = m_recovery->store();
    std::optional<int> caret;
    for (const RecoveryOffer& offer : store.offerable()) {
        // One document at a time: the rest wait for a later start.
        if (caret) {
            store.release(offer);
            continue;
        }
        if (offer.damaged()) {
            reportUnreadable(offer);
            continue;
        }
        const MsgAnswer a
            = MsgBox(QStringLiteral("Zarn Edit was not closed properly. Recover the unsaved work in") + kCrLf
                    + documentName(offer) + kCrLf + QStringLiteral("saved at ")
                    + offer.savedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    + QLatin1Char('?') + (offer.lockFailed ? kCrLf + kCrLf + offer.lockNote() : QString()),
                MsgStyle::YesNoCancel);
        int recovered = 0;
        if (a == MsgAnswer::Yes) {
            if (restore(offer, &recovered))
                caret = recovered;
        } else if (a == MsgAnswer::No) {
            store.remove(offer);
        } else {
            store.release(offer);
        }
    }
    return caret;
}

bool OpenFile::restore(const RecoveryOffer& offer, int* caret)
{
    RecoveryStore& store = m_recovery->store();
    const std::optional<RecoveryCopy> copy = store.open(offer);
    if (!copy) {
        reportUnreadable(offer);
        return false;
    }
    m_document.restoreRecovered(copy->document, copy->plainFormat, copy->defaults);
    m_name = copy->fileName;
    emit captionChanged(caption());
    // Changes by others from now on are still seen.
    if (m_name.isEmpty())
        m_watch->stop();
    else
        m_watch->watch(m_name, FileIdentity::of(m_name));
    clearHistory();
    *caret = copy->caret;
    // The copy is this run's now, kept until a fresh one is written.
    store.adopt(offer);
    setChanged(true);
    return true;
}

void OpenFile::reportUnreadable(const RecoveryOffer& offer)
{
    const QString kept = m_recovery->store().setAside(offer);
    MsgBox(QStringLiteral("The unsaved work in") + kCrLf + documentName(offer) + kCrLf
            + QStringLiteral("could not be read. It is kept in") + kCrLf + kept + QLatin1Char('.'),
        MsgStyle::Ok, QStringLiteral("eep!"));
}

} // namespace zarn
