#pragma once

#include <QStringView>
#include <vector>

namespace zarn {

// The separators Qt's document holds where the text has none: a line too
// long to be laid out at every key is shown as blocks of bounded length.
// Kept as their view positions (Qt's), sorted; a position of the text is a
// view position less the soft breaks before it.
class SoftBreaks {
public:
    // A line is cut only when it is longer than this, into blocks of about
    // kPiece; a block that grows past kLongest is cut again.
    static constexpr int kLongest = 8192;
    static constexpr int kPiece = 4096;

    bool empty() const { return m_at.empty(); }
    int count() const { return int(m_at.size()); }
    const std::vector<int>& viewPositions() const { return m_at; }

    // Soft breaks at view positions before `view`.
    int before(int view) const;
    bool isSoft(int view) const;
    int toRaw(int view) const { return view - before(view); }
    // The view position of a position of the text; at a soft break, the end
    // of the block above (`after` false) or the start of the one below.
    int toView(int raw, bool after) const;

    // Qt replaced [position, position + removed) of the view with `added`
    // characters that hold no soft break: those inside go, later ones move.
    // Returns how many went.
    int edited(int position, int removed, int added);
    // The view positions of the soft breaks in [position, position + length).
    std::vector<int> within(int position, int length) const;
    // One inserted into the view at `view` (a separator of ours), or
    // removed from there.
    void inserted(int view);
    void removed(int view);
    // Soft breaks put back where they are now (sorted), moving nothing.
    void reinstate(const std::vector<int>& viewPositions);
    void assign(std::vector<int> viewPositions) { m_at = std::move(viewPositions); }
    void clear() { m_at.clear(); }

    // Where a text of raw lines is cut: positions of the text (a break
    // before each), ascending. Only lines longer than kLongest are cut.
    static std::vector<int> cutsFor(QStringView raw);
    // Where to cut [from, to) of `raw` (one line, no break inside) so that
    // no piece is longer than kPiece: prefers the place after a space, never
    // splits a surrogate pair or leaves a piece empty.
    static void cutLine(QStringView raw, int from, int to, std::vector<int>& cuts);

private:
    std::vector<int> m_at;
};

} // namespace zarn
