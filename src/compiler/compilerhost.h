#pragma once

#include <QString>

namespace zarn {

class ScriptDocument;

// What the compile command needs of the main window.
class CompilerHost {
public:
    virtual ~CompilerHost() = default;
    virtual const ScriptDocument& document() const = 0;
    // The document's path; empty for a document never saved.
    virtual QString activeFileName() const = 0;
    // The ticks of "Add Notes to Compiled Output" and "Add Cr/Lf Between Commands".
    virtual bool compileAddNotes() const = 0;
    virtual bool compileLineFeeds() const = 0;
};

} // namespace zarn
