#pragma once

#include "app/filewatch.h"
#include "app/recoverystore.h"
#include "app/redostack.h"
#include "app/undoring.h"
#include "document/scriptdocument.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <chrono>
#include <memory>
#include <optional>

namespace zarn {

// The file open in the window: its name and kind, whether it has unsaved
// changes, its undo history and what Undo took back, the copies of its
// unsaved work and the watch on its file. The window wires it to the view
// and asks the questions around it.
class OpenFile : public QObject {
    Q_OBJECT
public:
    OpenFile(ScriptDocument& document, const FileWatch::Options& watchOptions, QObject* parent = nullptr);
    ~OpenFile() override;

    // The full path of the document's file; empty for one never saved.
    const QString& name() const { return m_name; }
    // A name ending in ".rtf" (lower case) is rich text, any other plain.
    static bool isRichTextName(const QString& name);
    bool isRichText() const;
    // Whether a font or attribute set on the text is a change to save: a
    // named plain-text document drops formats when it is saved.
    bool keepsFormatting() const;
    // "Zarn Edit", or "Zarn Edit - " and the name.
    QString caption() const;

    bool changed() const { return m_changed; }
    // The flag's one writer. Changed (again) schedules a copy of the work;
    // clean deletes this run's copy.
    void setChanged(bool on);

    // The document becomes another. Each says why it failed and leaves the
    // document as it was; a plain-text file takes `plainLook`.
    // Open, a recent file, the command line: named, clean, watched, and a
    // history of its own.
    FileResult open(const QString& path, const PlainLook& plainLook);
    // The watch's reload of the same file: one step Undo takes back.
    FileResult reload(const PlainLook& plainLook);
    // New: empty, unnamed, clean, unwatched, a history of its own.
    void startNew();
    // Writes the document to `path`, rich or plain by that name; the
    // document is then named `path`, clean and watched there.
    FileResult save(const QString& path);

    // The undo history: recorded from the end of start-up on.
    const UndoRing& undoRing() const { return m_undo; }
    const RedoStack& redoStack() const { return m_redo; }
    // Empties the history, and records changes from now on.
    void startHistory();
    // Whether the next change goes into the history.
    void setRecordUndo(bool on) { m_recordUndo = on; }
    // Back to the newest earlier entry of the history that is not empty,
    // and forward again; what they put back takes `look`.
    void undo(const PlainLook& look);
    void redo(const PlainLook& look);

    // Copies of unsaved work in `folder`; before this, none are kept.
    RecoveryKeeper& startRecovery(
        const QString& folder, std::chrono::milliseconds pause, std::chrono::milliseconds longest);
    RecoveryKeeper* recovery() const { return m_recovery.get(); } // null when off
    // Offers each copy no running editor holds, newest first, by message
    // box; a recovered one becomes the document, changed. Its caret; none
    // when nothing was recovered.
    std::optional<int> offerRecovery();
    // The work was given up (a clean close): this run's copy goes.
    void discardRecovery();

    FileWatch& fileWatch() const { return *m_watch; }

signals:
    void captionChanged(const QString& caption);

private:
    void onTextChange(const DocumentChange& change);
    void noteUnsaved();
    void becomeFile(const QString& path);
    void clearHistory();
    // Puts a step's text back in place, in its colours and fonts if it has
    // them, else in the regular colour and the editor font.
    void restoreText(const RedoStack::Step& step, const PlainLook& look);
    QTextCharFormat fontFormat(const RichFormat& format) const;
    bool restore(const RecoveryOffer& offer, int* caret);
    void reportUnreadable(const RecoveryOffer& offer);
    static QString documentName(const RecoveryOffer& offer);

    ScriptDocument& m_document;
    QString m_name;
    bool m_changed = false;
    UndoRing m_undo;
    RedoStack m_redo; // what Undo took back
    bool m_recording = false; // start-up is over
    bool m_recordUndo = false;
    bool m_restoring = false; // an undo or redo is changing the text
    std::unique_ptr<RecoveryKeeper> m_recovery;
    FileWatch* m_watch = nullptr;
};

} // namespace zarn
