#pragma once

#include <QStringView>

// Which bracer the view shows with its partner while the caret moves: the
// bracer and pairing of the matcher (only the bracer's own pair is counted,
// nothing is skipped), over the raw text with bounded scans.
namespace zarn::bracers {

constexpr bool isBracer(char16_t c)
{
    return c == u'{' || c == u'}' || c == u'(' || c == u')';
}

// How far a scan may look from the bracer, in characters, in either direction.
constexpr int kPartnerScanLimit = 1 << 20;

struct PartnerScan {
    enum class Kind {
        None, // no bracer beside the caret, or its scan passed the limit
        Pair, // `bracer` and its `partner`
        Unmatched, // the scan reached the edge of the text without a partner
    };
    Kind kind = Kind::None;
    int bracer = -1;
    int partner = -1; // only for Pair

    friend bool operator==(const PartnerScan&, const PartnerScan&) = default;
};

// The bracer just after `caret` (an index into `text`), else the one just
// before it, and its partner. A scan examines at most `limit` characters
// besides the bracer; a partner `limit` characters away is still found.
PartnerScan scanPartner(QStringView text, int caret, int limit = kPartnerScanLimit);
// The same over a text held in two pieces back to back (as a gap buffer
// holds it, read without joining them); indices run on from front to back.
PartnerScan scanPartner(QStringView front, QStringView back, int caret, int limit = kPartnerScanLimit);

} // namespace zarn::bracers
