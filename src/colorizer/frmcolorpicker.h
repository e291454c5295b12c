#pragma once

#include "document/colorvalue.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace zarn {

class ColorPickerHost;
class ColorSample;

// The modeless colour dialog: one sample per slot of the colour scheme on the
// current background; picks stay here until Save installs them in the host.
class frmColorPicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSlots = 8;

    frmColorPicker(ColorPickerHost& host, QWidget* parent = nullptr);

    // Loads the host's scheme into the samples, discarding unsaved picks,
    // then shows the dialog modeless and brings it forward.
    void openPicker();
    // vPickedColors(i) = color, and the command sample's caption from the
    // host's command character. An i outside 0..7 is ignored.
    void ColorPickerSetup(int i, ColorValue color);
    // Asks the chooser for a new colour of slot `index`, preset to the
    // sample's colour; a cancelled chooser changes nothing.
    void pick(int index);

    void cmdSave_Click();
    void cmdCancel_Click();

    // Slot i of the colours being edited.
    ColorValue pickedColor(int i) const { return vPickedColors[size_t(i)]; }
    const std::array<ColorValue, kSlots>& pickedColors() const { return vPickedColors; }
    // lblColor(5) is the background swatch.
    ColorSample* lblColor(int i) const { return m_lblColor[size_t(i)]; }
    QLabel* Label6() const { return m_label6; }
    QPushButton* cmdSave() const { return m_cmdSave; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }

private:
    void buildSamples();
    void buildLayout();
    void setCommandCaption();

    ColorPickerHost& m_host;
    std::array<ColorValue, kSlots> vPickedColors {};
    // Owned by the dialog as their Qt parent.
    std::array<ColorSample*, kSlots> m_lblColor {};
    QLabel* m_label6 = nullptr;
    QPushButton* m_cmdSave = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace zarn
