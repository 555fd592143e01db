// The parameter editors: the block shown in the controls and taken back, and
// the derived displays kept up to date by the editors' handlers.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "device/editor_math.h"
#include "platform/i18n.h"
#include "ui/form1.h"

namespace navk::ui {

namespace {
constexpr int kMaxCycleEntry = 6;
constexpr int kDefaultMinTime = 30;    // 150 ms
constexpr int kDefaultTempFactor = 128;  // factor 1

int shownNumber(const QLineEdit* edit) { return edit->text().toInt(); }
}  // namespace

void TForm1::SetFormA() {
  ParameterBlock& b = session_->block;
  const ConfigFields config = decodeConfig(b[addr::kConfig]);
  rgAusgang->setItemIndex(config.outputLogic);
  rgDynamisch->setItemIndex(config.evaluation);
  chkIntReferenz->setChecked(config.internalReference);
  for (QLineEdit* pot : {edPot0, edPot1, edPot2}) pot->setVisible(config.internalReference);
  chkTempKomp->setChecked(config.temperatureCompensation);
  cbOutTyp->setCurrentIndex(config.outputType);

  if (b[addr::kCycle] > kMaxCycleEntry) b[addr::kCycle] = kMaxCycleEntry;
  cbZyklen->setCurrentIndex(b[addr::kCycle]);

  udMinTime->setPosition(b[addr::kQTmin]);
  udMinTimeClick();
  udDynTime->setPosition(b[addr::kDynTime]);
  udDynTimeClick();

  udOffsetMin->setPosition(b[addr::kOffsetMin]);
  udOffsetMax->setPosition(b[addr::kOffsetMax]);
  UpDown* channelTimes[] = {udCH0TimeMin, udCH0TimeMax, udCH1TimeMin, udCH1TimeMax, udCH2TimeMin, udCH2TimeMax};
  for (int i = 0; i < 6; ++i) channelTimes[i]->setPosition(b[static_cast<std::size_t>(addr::kCH0TimeMin + i)]);

  QLineEdit* pots[] = {edPot0, edPot1, edPot2};
  for (int i = 0; i < 3; ++i) pots[i]->setText(QString::number(b[static_cast<std::size_t>(addr::kPot0 + i)]));

  udOffsetDyn->setPosition(b[addr::kOffsetDyn]);

  udSteigungMin->setPosition(b[addr::kSteigungMin]);
  udSteigungMinClick();
  udSteigungMax->setPosition(b[addr::kSteigungMax]);
  udSteigungMaxClick();
  udSteigungDyn->setPosition(b[addr::kSteigungDyn]);
  udSteigungDynClick();

  udTempKomp->setPosition(b[addr::kTempKompFaktor]);
  udTempKompClick();
}

bool TForm1::set_var() {
  ParameterBlock& b = session_->block;
  ConfigFields config;
  config.outputLogic = rgAusgang->itemIndex();
  config.evaluation = rgDynamisch->itemIndex();
  config.internalReference = chkIntReferenz->isChecked();
  config.temperatureCompensation = chkTempKomp->isChecked();
  config.outputType = cbOutTyp->currentIndex();
  b[addr::kConfig] = encodeConfig(config);
  b[addr::kCycle] = static_cast<std::uint8_t>(cbZyklen->currentIndex() & 0xFF);

  const UpDown* positions[] = {udMinTime,    udDynTime,    udOffsetMin,  udOffsetMax,  udCH0TimeMin,
                               udCH0TimeMax, udCH1TimeMin, udCH1TimeMax, udCH2TimeMin, udCH2TimeMax};
  for (int i = 0; i < 10; ++i) b[static_cast<std::size_t>(addr::kQTmin + i)] = static_cast<std::uint8_t>(positions[i]->position());

  QLineEdit* pots[] = {edPot0, edPot1, edPot2};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const int value = pots[i]->text().toInt(&ok, 10);
    if (!ok) {
      const QByteArray text = pots[i]->text().toUtf8();
      dialogs_.error(NAVK_TRF("'%s' ist kein gültiger Integerwert", text.constData()));
      return false;
    }
    b[static_cast<std::size_t>(addr::kPot0 + i)] = static_cast<std::uint8_t>(value & 0xFF);
  }

  const UpDown* tail[] = {udOffsetDyn, udSteigungMin, udSteigungMax, udSteigungDyn, udTempKomp};
  for (int i = 0; i < 5; ++i) b[static_cast<std::size_t>(addr::kOffsetDyn + i)] = static_cast<std::uint8_t>(tail[i]->position());
  return true;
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
  for (QLineEdit* pot : {edPot0, edPot1, edPot2}) pot->setVisible(chkIntReferenz->isChecked());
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
