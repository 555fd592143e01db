// The window's parameter editors are built and read from kParameters: their
// names, ranges and steps are the table's, and every value of every byte
// comes back from the controls as the control holds it.
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "form_fixture.h"
#include "ui/parameter_editors.h"

namespace navk::test {
namespace {

using ParameterEditorsTest = FormFixture;

TEST_F(ParameterEditorsTest, EveryControlCarriesItsParametersNameAndRange) {
  start("adapters=0");
  for (const ParameterInfo& p : kParameters) {
    if (!p.control) continue;
    SCOPED_TRACE(p.control);
    switch (p.encoding) {
      case Encoding::CycleCount: {
        const auto* list = form->findChild<QComboBox*>(p.control);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->count(), p.max - p.min + 1) << "one entry per value";
        break;
      }
      case Encoding::PotText:
        EXPECT_TRUE(form->findChild<QLineEdit*>(p.control));
        break;
      default: {
        const auto* updown = form->findChild<ui::UpDown*>(p.control);
        ASSERT_TRUE(updown);
        EXPECT_EQ(updown->minimum(), p.min);
        EXPECT_EQ(updown->maximum(), p.max);
        EXPECT_EQ(updown->step(), p.step);
      }
    }
  }
  // The Config byte's controls are named by the window's table.
  for (const ui::ParameterEditor& e : ui::kParameterEditors) {
    if (e.name) {
      EXPECT_TRUE(form->findChild<QWidget*>(e.name)) << e.name;
    }
  }
}

// What the block holds after one byte is shown and taken back: the value
// itself where the control can hold it, else the nearest the control holds.
int takenBack(const ParameterInfo& p, int shown) {
  switch (p.encoding) {
    case Encoding::Carried:
    case Encoding::PotText: return shown;
    case Encoding::ConfigBits: return shown & ~0x30;  // bits 4 and 5 are not used
    default: return std::clamp(shown, p.min, p.max);
  }
}

TEST_F(ParameterEditorsTest, EveryValueOfEveryByteComesBackAsItsControlHoldsIt) {
  start("adapters=0");
  ParameterBlock base{};
  for (const ParameterInfo& p : kParameters) base[static_cast<std::size_t>(p.address)] = static_cast<std::uint8_t>(p.min);
  for (const ParameterInfo& p : kParameters) {
    for (int value = 0; value <= 255; ++value) {
      ParameterBlock shown = base;
      shown[static_cast<std::size_t>(p.address)] = static_cast<std::uint8_t>(value);
      form->session().block = shown;
      form->SetFormA();
      ASSERT_TRUE(form->set_var());
      ParameterBlock expected = base;
      expected[static_cast<std::size_t>(p.address)] = static_cast<std::uint8_t>(takenBack(p, value));
      ASSERT_EQ(form->session().block, expected) << "address " << p.address << ", value " << value;
    }
    form->Memo1->clear();  // the level warnings pile up
  }
}

}  // namespace
}  // namespace navk::test
