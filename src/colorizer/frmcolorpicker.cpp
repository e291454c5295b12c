/*
 * Runs the colour dialog's editing cycle between the host's scheme and two local copies, the
 * colours held by the samples and the array vPickedColors. openPicker loads both copies from the
 * host, pick updates both once the chooser returns a colour, and cmdSave_Click hands both back.
 * The constructor has to build the samples before the layout, because the layout places and chains
 * widgets that must already exist. Slot numbers serve as indexes throughout, and the background
 * slot takes a separate path wherever it is drawn or picked.
 */
#include "colorizer/frmcolorpicker.h"

#include "colorizer/colorpickerhost.h"
#include "colorizer/colorsample.h"
#include "colorizer/colorscan.h"
#include "platform/prompter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace zarn {

namespace {

using colorizer::Slot;

constexpr int kBackground = int(Slot::Background);
constexpr int kCommand = int(Slot::Command);

// Checked before the casts to size_t below, where -1 would turn into a huge index instead of
// failing.
constexpr bool isSlot(int i)
{
    return i >= 0 && i < frmColorPicker::kSlots;
}

// The sample lines from top to bottom; the background swatch comes after them.
constexpr std::array<Slot, 7> kLineOrder
    = { Slot::Regular, Slot::Command, Slot::Proc, Slot::Var, Slot::Bracer, Slot::Notation, Slot::Operator };

// The switch has no default, so a compiler can warn when a new slot gets no case here.
QString fixedCaption(Slot s)
{
    switch (s) {
    case Slot::Regular:
        return QStringLiteral(" Standard Text Color \"abc 123\"");
    case Slot::Proc:
        return QStringLiteral(" Procedure Color \"@Len()\"");
    case Slot::Var:
        return QStringLiteral(" Variable Color \"$SomeVar\"");
    case Slot::Bracer:
        return QStringLiteral(" Bracer/Seperator Color \"{};\"");
    case Slot::Notation:
        return QStringLiteral(" ZarnSC Notation Color \"/~ /* /&\"");
    case Slot::Operator:
        return QStringLiteral(" Operator Color \"<>!=\"");
    case Slot::Command: // set from the command character at every setup
    case Slot::Background: // the swatch has no caption
        break;
    }
    return {};
}

} // namespace

frmColorPicker::frmColorPicker(ColorPickerHost& host, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Zarn Edit - Colors"));
    setModal(false);
    buildSamples();
    buildLayout();
    connect(m_cmdSave, &QPushButton::clicked, this, &frmColorPicker::cmdSave_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmColorPicker::cmdCancel_Click);
}

void frmColorPicker::buildSamples()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < kSlots; ++i) {
        auto* sample = new ColorSample(this);
        sample->setObjectName(QStringLiteral("lblColor%1").arg(i));
        // i is captured by value, so each sample still reports its own slot after the loop has
        // ended.
        connect(sample, &ColorSample::pressed, this, [this, i] { pick(i); });
        m_lblColor[size_t(i)] = sample;
        if (i == kBackground)
            continue;
        sample->setFont(fixed);
        sample->setCaption(fixedCaption(Slot(i)));
        sample->setMargin(2);
        sample->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    m_label6 = new QLabel(QStringLiteral("BackGround Color"), this);
    m_label6->setObjectName(QStringLiteral("Label6"));
    ColorSample* swatch = m_lblColor[kBackground];
    // The swatch has no caption; the label beside it names it.
    swatch->setAccessibleName(m_label6->text());
    // The square follows the label's height and so the font: a label 16 pixels high gives a side
    // of 24. The label therefore has to exist first.
    const int side = m_label6->sizeHint().height() + 8;
    swatch->setFixedSize(side, side);
    // The loop left the command sample with an empty caption, since fixedCaption has none for it.
    setCommandCaption();
}

void frmColorPicker::buildLayout()
{
    m_cmdSave = new QPushButton(QStringLiteral("Save"), this);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter triggers Cancel unless the focused widget takes the key itself.
    m_cmdCancel->setDefault(true);

    auto* rows = new QVBoxLayout(this);
    // Fixed to its contents: a long command character widens the dialog
    // instead of being cut off.
    rows->setSizeConstraint(QLayout::SetFixedSize);
    rows->setSpacing(2);
    for (const Slot s : kLineOrder)
        rows->addWidget(m_lblColor[size_t(s)]);

    auto* background = new QHBoxLayout;
    background->addWidget(m_lblColor[kBackground]);
    background->addWidget(m_label6);
    background->addStretch();
    rows->addSpacing(6);
    rows->addLayout(background);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdSave);
    buttons->addWidget(m_cmdCancel);
    rows->addSpacing(6);
    rows->addLayout(buttons);

    // Tab order follows the lines as shown, not the slot numbers. setTabOrder links two widgets at
    // a time, so the pairs must be chained in sequence. kLineOrder is not empty, so previous is
    // set after the loop.
    QWidget* previous = nullptr;
    for (const Slot s : kLineOrder) {
        QWidget* line = m_lblColor[size_t(s)];
        if (previous)
            setTabOrder(previous, line);
        previous = line;
    }
    setTabOrder(previous, m_lblColor[kBackground]);
    setTabOrder(m_lblColor[kBackground], m_cmdSave);
    setTabOrder(m_cmdSave, m_cmdCancel);
}

void frmColorPicker::openPicker()
{
    // Read ahead of the loop, because slots 0 to 4 need it as their backdrop before the loop
    // reaches slot 5.
    const ColorValue background = m_host.colorSlot(kBackground);
    for (int k = 0; k < kSlots; ++k) {
        const ColorValue color = m_host.colorSlot(k);
        m_lblColor[size_t(k)]->setForeColor(color);
        m_lblColor[size_t(k)]->setBackColor(background);
        ColorPickerSetup(k, color);
    }
    // Fit a changed command caption now, not after the next event round.
    layout()->activate();
    show();
    raise();
    activateWindow();
}

void frmColorPicker::ColorPickerSetup(int i, ColorValue color)
{
    if (!isSlot(i))
        return;
    vPickedColors[size_t(i)] = color;
    setCommandCaption();
}

// Rebuilt at each setup, as the host's command character can differ from the last time. With "/"
// the caption reads "Command Color: /action".
void frmColorPicker::setCommandCaption()
{
    m_lblColor[kCommand]->setCaption(
        QStringLiteral("Command Color: ") + m_host.commandCharacter() + QStringLiteral("action"));
}

void frmColorPicker::pick(int index)
{
    if (!isSlot(index))
        return;
    ColorSample* sample = m_lblColor[size_t(index)];
    const bool swatch = index == kBackground;
    const std::optional<ColorValue> chosen
        = prompter().chooseColor(swatch ? sample->backColor() : sample->foreColor());
    if (!chosen)
        return; // the chooser was cancelled: its answer would be the preset
    if (!swatch) {
        sample->setForeColor(*chosen);
        vPickedColors[size_t(index)] = sample->foreColor();
        return;
    }
    // The foreground is set as well because cmdSave_Click reads foreColor from all eight samples.
    // Without it, Save would pass the previous background for slot 5.
    sample->setForeColor(*chosen);
    for (ColorSample* each : m_lblColor)
        each->setBackColor(*chosen);
    vPickedColors[kBackground] = sample->backColor();
}

void frmColorPicker::cmdSave_Click()
{
    // The host receives the scheme twice, slot by slot from the samples and then as the whole
    // array, before accept closes the dialog.
    for (int n = 0; n < kSlots; ++n)
        m_host.SetColorArray(n, m_lblColor[size_t(n)]->foreColor());
    m_host.StoreColors(vPickedColors);
    accept();
}

void frmColorPicker::cmdCancel_Click()
{
    // Nothing needs undoing: picks changed just the samples and vPickedColors, and the next
    // openPicker reloads both.
    reject();
}

} // namespace zarn
