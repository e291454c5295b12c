/*
 * Asks the program's modal questions through Qt widget dialogs and turns what the user does into
 * the plain answer types of the Prompter interface. Each question builds its dialog, runs it to
 * the end and then reads the result, so a caller blocks until the user has answered. In the file,
 * font, colour and text questions a cancel becomes nullopt, while a message box reports the button
 * that closed it. The one state the questions share is the parent widget, which may be null and
 * which setParent can change between questions.
 */
#include "qtprompter.h"

#include "document/charformat.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

namespace zarn {

namespace {

QMessageBox::Icon iconFor(MsgStyle style)
{
    switch (style) {
    case MsgStyle::OkInformation:
        return QMessageBox::Information;
    case MsgStyle::YesNoCancelWarning:
    case MsgStyle::YesNoDefaultNo:
        return QMessageBox::Warning;
    case MsgStyle::YesNo:
        return QMessageBox::Question;
    case MsgStyle::OkCancelCritical:
        return QMessageBox::Critical;
    // Ok and YesNoCancel come here and show no icon.
    default:
        return QMessageBox::NoIcon;
    }
}

MsgAnswer answerFor(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Ok:
        return MsgAnswer::Ok;
    // Takes in Cancel itself and also NoButton, which the box gives when no button was clicked.
    default:
        return MsgAnswer::Cancel;
    }
}

} // namespace

MsgAnswer QtPrompter::message(const QString& prompt, MsgStyle style, const QString& title)
{
    QMessageBox box(iconFor(style), title, prompt, QMessageBox::NoButton, m_parent);
    // A style fixes three things together: the buttons, the one Enter presses and the one Escape
    // or closing the window stands for. A new style needs a case here as well as in iconFor.
    switch (style) {
    case MsgStyle::Ok:
    case MsgStyle::OkInformation:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case MsgStyle::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgStyle::YesNoCancelWarning:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgStyle::OkCancelCritical:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MsgStyle::YesNo:
    case MsgStyle::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(style == MsgStyle::YesNo ? QMessageBox::Yes : QMessageBox::No);
        // With no Cancel button, Escape has to mean No: a dismissed YesNo box comes back as
        // MsgAnswer::No.
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    box.setAccessibleName(title);
    box.setAccessibleDescription(prompt);
    box.exec();
    return answerFor(box.standardButton(box.clickedButton()));
}

QStringList QtPrompter::nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Taken as a wildcard, "*.*" would ask for a dot in the name.
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        QString label = parts[i];
        const qsizetype paren = label.lastIndexOf(QLatin1String(" ("));
        // The label's own bracket goes, since the pattern is added in brackets below. A label that
        // is nothing but a bracket is kept.
        if (paren > 0 && label.endsWith(QLatin1Char(')')))
            label.truncate(paren);
        // Both values go in with one arg call, so a "%2" inside a label is not filled in.
        out << QStringLiteral("%1 (%2)").arg(label, pattern);
    }
    return out;
}

std::optional<FileDialogAnswer> QtPrompter::fileDialog(const FileDialogRequest& request)
{
    QFileDialog dlg(m_parent);
    // Set before the other properties, as Qt asks for this option.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setWindowTitle(request.save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    const QStringList filters = nameFilters(request.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The index counts from 1. With two filters, 0 becomes 1 and 5 becomes 2; the emptiness
        // test above keeps the upper bound from falling below 1.
        const int index = std::clamp(request.filterIndex, 1, int(filters.size()));
        dlg.selectNameFilter(filters[index - 1]);
    }
    if (!request.fileName.isEmpty())
        dlg.selectFile(request.fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    const int chosen = int(filters.indexOf(dlg.selectedNameFilter()));
    // Back to counting from 1. Without a match, as when the request had no filters, the caller's
    // index is returned unchanged.
    return FileDialogAnswer { dlg.selectedFiles().first(), chosen >= 0 ? chosen + 1 : request.filterIndex };
}

QFont QtPrompter::dialogFont(const FontChoice& preset)
{
    QFont f(preset.name);
    // Qt rejects a point size of zero or less, so such a preset keeps the default size.
    if (preset.size > 0)
        f.setPointSizeF(preset.size);
    f.setBold(preset.bold);
    f.setItalic(preset.italic);
    // The dialog lists only installed faces: show the one the text is drawn in.
    const QString family = QFontInfo(f).family();
    f.setFamily(family);
    // Left to itself the dialog takes the family's first style it half
    // matches, "Oblique" or "Condensed Italic" for upright text: name the
    // family's own style of that slant and nearest weight, the plainest
    // (shortest) name among equals.
    const int weight = preset.bold ? QFont::Bold : QFont::Normal;
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::italic(family, style) != preset.italic)
            continue;
        // For bold text, "Bold" and "Condensed Bold" both at weight 700 have distance 0, and the
        // shorter "Bold" wins whichever is listed first.
        const int distance = std::abs(QFontDatabase::weight(family, style) - weight);
        if (best.isEmpty() || distance < bestDistance
            || (distance == bestDistance && style.size() < best.size())) {
            best = style;
            bestDistance = distance;
        }
    }
    // When the family has no style of the wanted slant, the bold and italic flags set above are
    // left to decide.
    if (!best.isEmpty())
        f.setStyleName(best);
    return f;
}

std::optional<FontChoice> QtPrompter::chooseFont(const FontChoice& preset)
{
    QFontDialog dlg(m_parent);
    dlg.setOption(QFontDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QStringLiteral("Font"));
    dlg.setCurrentFont(dialogFont(preset));
    // Read back from the dialog, not taken from the preset, as this is what the answer is compared
    // with.
    const QFont shown = dlg.currentFont();
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // What the user left as shown keeps the preset's value, so OK without a
    // change changes nothing, even for a face that is not installed.
    const QFont f = dlg.selectedFont();
    FontChoice chosen = preset;
    // Each property is compared by itself: if a missing face is shown as a substitute and the user
    // only changes 10 to 12 points, the answer has the preset's name and size 12.
    if (f.family() != shown.family())
        chosen.name = f.family();
    if (f.pointSizeF() != shown.pointSizeF())
        chosen.size = f.pointSizeF();
    if (f.bold() != shown.bold())
        chosen.bold = f.bold();
    if (f.italic() != shown.italic())
        chosen.italic = f.italic();
    return chosen;
}

std::optional<ColorValue> QtPrompter::chooseColor(ColorValue preset)
{
    const QColor c = QColorDialog::getColor(
        toQColor(preset), m_parent, QStringLiteral("Color"), QColorDialog::DontUseNativeDialog);
    // An invalid colour is how getColor reports a cancel.
    if (!c.isValid())
        return std::nullopt;
    return toColorValue(c);
}

void QtPrompter::beep()
{
    QApplication::beep();
}

std::optional<QString> QtPrompter::inputBox(
    const QString& prompt, const QString& title, const QString& preset)
{
    QInputDialog dlg(m_parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(preset);
    dlg.setAccessibleName(title);
    dlg.setAccessibleDescription(prompt);
    // Only a cancel gives nullopt; OK on an emptied box returns an empty string, which callers can
    // tell apart.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

} // namespace zarn
