// The parameter editors: the block shown in the controls and taken back, and
// the derived displays kept up to date by the editors' handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <ranges>
#include <utility>
#include <variant>

#include "device/editor_math.h"
#include "platform/i18n.h"
#include "ui/form1.h"
#include "ui/parameter_editors.h"

namespace navk::ui {

namespace {
constexpr int kDefaultMinTime = 30;    // 150 ms
constexpr int kDefaultTempFactor = 128;  // factor 1

int shownNumber(const QLineEdit* edit) { return edit->text().toInt(); }

// A byte is told by its settings key when its editor cannot hold it; a byte
// without a key must fit any editor.
static_assert(std::ranges::all_of(kParameters,
                                  [](const ParameterInfo& p) { return p.key || (p.min == 0 && p.max == 255); }),
              "a parameter whose range is narrower than a byte needs a settings key to be named by");

// The rows of the window's table that edit the byte at this address.
auto editorsOf(int address) {
  return kParameterEditors | std::views::filter([address](const ParameterEditor& e) { return e.address == address; });
}
}  // namespace

void TForm1::SetFormA() {
  // The first showing is the block the program stored itself, shown while the
  // window is built and before its language is chosen; only blocks that come
  // in later, from a file or the device, are the operator's to hear about.
  const bool tellHeldValues = std::exchange(blockShownBefore_, true);
  for (const ParameterInfo& p : kParameters) {
    std::uint8_t& byte = session_->block[static_cast<std::size_t>(p.address)];
    const std::uint8_t read = byte;
    const int held = heldValue(p, byte);
    const ConfigFields config = decodeConfig(byte);  // read by the Config byte's controls only
    QString shown = QString::number(held);            // the editor's own text when it has one
    for (const ParameterEditor& e : editorsOf(p.address)) {
      std::visit(Overloaded{
                     [&](const Spinner& s) {
                       (this->*s.updown)->setPosition(held);
                       if (!s.linked && s.onClick) (this->*s.onClick)();
                       shown = (this->*s.edit)->text();
                     },
                     [&](const PotField& f) { (this->*f.edit)->setText(QString::number(byte)); },
                     [&](const ChoiceList& l) {
                       if (l.field) {
                         (this->*l.combo)->setCurrentIndex(config.*l.field);
                         return;
                       }
                       // The list cannot show more entries than it has; the
                       // block takes the entry shown.
                       byte = static_cast<std::uint8_t>(held);
                       (this->*l.combo)->setCurrentIndex(held);
                       shown = (this->*l.combo)->currentText();
                     },
                     [&](const RadioChoice& r) { (this->*r.radios)->setItemIndex(config.*r.field); },
                     [&](const CheckBox& c) {
                       (this->*c.box)->setChecked(config.*c.field);
                       if (c.onClick) (this->*c.onClick)();
                     },
                 },
                 e.control);
    }
    if (tellHeldValues && held != read) tellHeldValue(p, read, held, shown);
  }
}

void TForm1::tellHeldValue(const ParameterInfo& p, int read, int held, const QString& shown) {
  // The number is what a send or save writes; the editor's text, where it
  // shows something else (a time, a list entry), says what it means.
  QString value = QString::number(held);
  if (shown != value) value += " (" + shown + ")";
  console_->append(NAVK_TRF("Einstellung %s=%d liegt nicht im Bereich %d-%d, angezeigt wird %s!", p.key, read, p.min,
                            p.max, value.toUtf8().constData()));
}

bool TForm1::set_var() {
  for (const ParameterInfo& p : kParameters) {
    std::uint8_t& byte = session_->block[static_cast<std::size_t>(p.address)];
    ConfigFields config;
    for (const ParameterEditor& e : editorsOf(p.address)) {
      const bool taken = std::visit(
          Overloaded{
              [&](const Spinner& s) {
                byte = static_cast<std::uint8_t>((this->*s.updown)->position());
                return true;
              },
              [&](const PotField& f) {
                const QString text = (this->*f.edit)->text();
                bool ok = false;
                const int value = text.toInt(&ok, 10);
                if (!ok) {
                  dialogs_.error(NAVK_TRF("'%s' ist kein gültiger Integerwert", text.toUtf8().constData()));
                  return false;
                }
                // Stored modulo 256, 300 would reach the device as 44.
                if (value < p.min || value > p.max) {
                  dialogs_.error(NAVK_TRF("'%s' liegt nicht im Bereich %d-%d", text.toUtf8().constData(), p.min, p.max));
                  return false;
                }
                byte = static_cast<std::uint8_t>(value);
                return true;
              },
              [&](const ChoiceList& l) {
                const int index = (this->*l.combo)->currentIndex();
                if (l.field) {
                  config.*l.field = index;
                } else {
                  byte = static_cast<std::uint8_t>(index & 0xFF);
                }
                return true;
              },
              [&](const RadioChoice& r) {
                config.*r.field = (this->*r.radios)->itemIndex();
                return true;
              },
              [&](const CheckBox& c) {
                config.*c.field = (this->*c.box)->isChecked();
                return true;
              },
          },
          e.control);
      if (!taken) return false;
    }
    if (p.encoding == Encoding::ConfigBits) byte = encodeConfig(config);
  }
  return true;
}

void TForm1::connectParameterEditors() {
  for (const ParameterEditor& e : kParameterEditors) {
    if (const auto* s = std::get_if<Spinner>(&e.control)) {
      if (s->onClick) connect(this->*s->updown, &UpDown::clicked, this, s->onClick);
      if (s->onDoubleClick) (this->*s->edit)->installEventFilter(this);
    } else if (const auto* c = std::get_if<CheckBox>(&e.control); c && c->onClick) {
      connect(this->*c->box, &QCheckBox::clicked, this, c->onClick);
    }
  }
}

void TForm1::parameterEditorDoubleClicked(QObject* watched) {
  for (const ParameterEditor& e : kParameterEditors) {
    const auto* s = std::get_if<Spinner>(&e.control);
    if (s && s->onDoubleClick && watched == this->*s->edit) (this->*s->onDoubleClick)();
  }
}

void TForm1::udMinTimeClick() { edMinTime->setText(QString::fromStdString(minTimeText(udMinTime->position()))); }

void TForm1::edMinTimeDblClick() {
  udMinTime->setPosition(udMinTime->position() != 0 ? 0 : kDefaultMinTime);
  udMinTimeClick();
}

void TForm1::udDynTimeClick() { edDynTime->setText(QString::fromStdString(dynTimeText(udDynTime->position()))); }

void TForm1::udOffsetMinClick() {
  if (offsetsImplausible(udOffsetMin->position(), udOffsetMax->position())) {
    console_->append(navk::tr("Offset-Min muss immer grösser als Offset-Max sein !!!"));
  }
  UpdateLevelStatic();
}

void TForm1::udSteigungMinClick() {
  edSteigungMin->setText(QString::number(decodeSlope(udSteigungMin->position())));
  UpdateLevelStatic();
}

void TForm1::udSteigungMaxClick() {
  edSteigungMax->setText(QString::number(decodeSlope(udSteigungMax->position())));
  UpdateLevelStatic();
}

void TForm1::udSteigungDynClick() {
  edSteigungDyn->setText(QString::number(decodeSlope(udSteigungDyn->position())));
  UpdateLevelDyn();
}

void TForm1::udOffsetDynClick() { UpdateLevelDyn(); }

void TForm1::UpdateLevelStatic() {
  const StaticLevels levels = staticLevels(udOffsetMin->position(), shownNumber(edSteigungMin), udOffsetMax->position(),
                                           shownNumber(edSteigungMax));
  lblMax->setText(QString::fromStdString(levels.max));
  lblMin->setText(QString::fromStdString(levels.min));
  lblDiff->setText(QString::fromStdString(levels.diff));
  if (levels.overlap) console_->append(navk::tr("Min(Einschaltwert) muss immer grösser als Max(Ausschaltwert) sein !!!"));
}

void TForm1::UpdateLevelDyn() {
  lblDyn->setText(QString::fromStdString(dynamicLevelText(udOffsetDyn->position(), shownNumber(edSteigungDyn))));
}

void TForm1::chkIntReferenzClick() {
  for (const ParameterEditor& e : kParameterEditors) {
    if (const auto* f = std::get_if<PotField>(&e.control)) (this->*f->edit)->setVisible(chkIntReferenz->isChecked());
  }
}

void TForm1::udTempKompClick() {
  const QString separator = QLocale().decimalPoint();
  const char sep = separator.isEmpty() ? '.' : separator.at(0).toLatin1();
  edTempKomp->setText(QString::fromStdString(tempFactorText(udTempKomp->position(), sep ? sep : '.')));
}

void TForm1::edTempKompDblClick() {
  udTempKomp->setPosition(udTempKomp->position() != 0 ? 0 : kDefaultTempFactor);
  udTempKompClick();
}

}  // namespace navk::ui
