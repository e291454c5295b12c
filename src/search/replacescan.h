#pragma once

#include "document/memorybudget.h"

#include <QString>
#include <QStringView>
#include <vector>

// The matching rules of the Replace dialog, without any widget.
namespace zarn::search {

// One replacement in offsets of the text before any of them is made.
struct Replacement {
    int start = 0;
    int length = 0;
    QString text;
};

// Every replacement Replace All makes, sorted and non-overlapping: the scan
// restarts after each match, so inserted text is never searched again.
std::vector<Replacement> replaceAllPlan(
    QStringView text, QStringView what, QStringView with, bool caseInsensitive);

// The offset just after the last inserted text once `plan` is applied; -1
// for an empty plan.
int replaceAllCaret(const std::vector<Replacement>& plan);

// The text's size once `matches` windows of `what` become `with`: worked
// out before any is replaced, since the result may not fit.
memorybudget::TextSize replaceAllResult(
    QStringView text, qsizetype matches, QStringView what, QStringView with);

// "not enough memory" when that result is over the editor's 1 GiB or does
// not fit in `limits`; else empty.
QString replaceAllRefusal(const memorybudget::TextSize& result, const memorybudget::Limits& limits);

// The first window at or after `from` holding `what`, or -1.
qsizetype nextWindow(QStringView text, QStringView what, qsizetype from, bool caseInsensitive);
// The last window at or before `from` holding `what`, or -1.
qsizetype previousWindow(QStringView text, QStringView what, qsizetype from, bool caseInsensitive);

} // namespace zarn::search
