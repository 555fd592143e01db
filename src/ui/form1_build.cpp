// Construction of the main window's controls. Positions are pixels of the
// 120-dpi design the window was drawn in; the window has a fixed size.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "platform/i18n.h"
#include "ui/form1.h"

namespace navk::ui {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(name);
  return w;
}

template <class W>
W* at(W* w, int x, int y, int width, int height) {
  w->setGeometry(x, y, width, height);
  return w;
}

QGroupBox* group(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return at(named(new QGroupBox(QString::fromUtf8(caption), parent), name), x, y, w, h);
}

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h) {
  return at(named(new QLabel(QString::fromUtf8(text), parent), name), x, y, w, h);
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int x, int y, int w, int h) {
  return at(named(new QPushButton(QString::fromUtf8(caption), parent), name), x, y, w, h);
}

void setHint(QWidget* w, const char* hint) { w->setToolTip(QString::fromUtf8(hint)); }

void setTextColour(QWidget* w, const QColor& colour, bool bold) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
  if (bold) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
  }
}

// An edit field with its up/down control to the right of it. Every such field
// is read-only and starts with "0".
struct SpinPair {
  QLineEdit* edit;
  UpDown* updown;
};

SpinPair spin(QWidget* parent, const char* editName, const char* udName, int x, int y, int editWidth, int min,
              int max, int step, int position, bool linked, const char* hint) {
  auto* edit = at(named(new QLineEdit("0", parent), editName), x, y, editWidth, 22);
  edit->setReadOnly(true);
  if (hint) setHint(edit, hint);
  auto* ud = at(named(new UpDown(parent, min, max, step, position), udName), x + editWidth, y, 16, 22);
  if (linked) ud->setAssociate(edit);
  return {edit, ud};
}

QFont fixedPitch(int pixelSize) {
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(pixelSize);
  return f;
}

const QColor kNavy(0, 0, 128);
const QColor kGreenText(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);

}  // namespace

void TForm1::buildControls() {
  setObjectName("Form1");
  QFont windowFont("MS Sans Serif");
  windowFont.setStyleHint(QFont::SansSerif);
  windowFont.setPixelSize(12);
  setFont(windowFont);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kNormalWidth, kClientHeight);

  Chart1 = at(named(new SumChart(this), "Chart1"), 8, 8, 233, 521);
  Chart2 = at(named(new MaxChart(this), "Chart2"), 248, 8, 489, 329);

  buildInfoPanel();
  buildEditors();
  buildSetupColumn();
  buildDongleAndDevice();

  Memo1 = at(named(new ConsoleMemo(this), "Memo1"), 512, 352, 409, 177);
  QFont memoFont = Memo1->font();
  memoFont.setPixelSize(13);
  Memo1->setFont(memoFont);

  lblUpdate = label(this, "lblUpdate", N_("Gerät NICHT trennen!"), 512, 330, 409, 20);
  lblUpdate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(lblUpdate, kRed, true);
  lblUpdate->setAutoFillBackground(true);
  lblUpdate->hide();

  pbAktiv = at(named(new QProgressBar(this), "pbAktiv"), 8, 592, 673, 17);
  pbAktiv->setRange(0, 100);
  pbAktiv->setTextVisible(false);
  pbAktiv->hide();
  pbAktiv->setEnabled(false);

  edComment = at(named(new QLineEdit(QString::fromUtf8(N_("Standardwerte")), this), "edComment"), 8, 616, 673, 24);
  setHint(edComment, N_("Beschreibung zur Einstellung"));

  gbID = group(this, "gbID", N_("ID"), 8, 536, 913, 49);
  edPfadID = at(named(new QLineEdit("ID.txt", gbID), "edPfadID"), 8, 18, 713, 24);
  setHint(edPfadID, N_("Pfad der ID-Datei..."));
  edID = at(named(new QLineEdit("0", gbID), "edID"), 728, 18, 64, 24);
  setHint(edID, N_("ID"));
  bbSendID = button(gbID, "bbSendID", N_("&ID übertragen"), 800, 14, 105, 30);
  bbSendID->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
  setHint(bbSendID, N_("ID und evtl. Parameter ins Gerät übertragen"));
  bbSendID->setEnabled(false);
  gbID->hide();

  lblTypID = label(this, "lblTypID", "???", 8, 590, 673, 20);
  QFont bold = lblTypID->font();
  bold.setBold(true);
  lblTypID->setFont(bold);
  lblTypID->hide();

  gbVersion = group(this, "gbVersion", N_("Version"), 688, 584, 233, 57);
  lblVersion = label(gbVersion, "lblVersion", "V?.?", 8, 26, 44, 20);
  setHint(lblVersion, N_("Gerät Softwareversion"));
  setTextColour(lblVersion, kNavy, true);
  lblWVer = label(gbVersion, "lblWVer", "V?.?x", 54, 26, 44, 20);
  setHint(lblWVer, N_("Benötigte Version des Setup Managers"));
  lblHWID = label(gbVersion, "lblHWID", "HW-ID?", 100, 26, 56, 20);
  setHint(lblHWID, N_("Gerät Hardwareversion"));
  setTextColour(lblHWID, kNavy, true);
  bbReadVersion = button(gbVersion, "bbReadVersion", N_("Version ?"), 158, 20, 68, 30);
  setHint(bbReadVersion, N_("Versionszuordnung auslesen..."));
  bbReadVersion->setEnabled(false);

  bNeuEinmessen = button(this, "bNeuEinmessen", N_("Neu Einmessen"), 936, 656, 145, 33);
  setHint(bNeuEinmessen, N_("Neu Einmessen (auch bei internem Referenz Betrieb)"));
  bNeuEinmessen->setEnabled(false);
  bNeuEinmessen->hide();
  bInfo = button(this, "bInfo", N_("Info"), 936, 704, 145, 33);
  bInfo->setEnabled(false);
  bInfo->hide();
}

void TForm1::buildDongleAndDevice() {
  GroupBox1 = group(this, "GroupBox1", N_("Datei"), 8, 648, 241, 97);
  bbLoad = button(GroupBox1, "bbLoad", N_("Laden"), 8, 22, 108, 64);
  bbLoad->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  setHint(bbLoad, N_("Alle Einstellungen aus Datei laden..."));
  bbSave = button(GroupBox1, "bbSave", N_("Speichern"), 124, 22, 108, 64);
  bbSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  setHint(bbSave, N_("Alle Einstellungen in Datei speichern..."));

  GroupBox3 = group(this, "GroupBox3", N_("Gerät"), 257, 648, 328, 97);
  bbRead = button(GroupBox3, "bbRead", "", 8, 22, 96, 64);
  bbRead->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  bbRead->setIconSize(QSize(32, 32));
  setHint(bbRead, N_("Alle Daten aus dem Gerät auslesen..."));
  bbRead->setEnabled(false);
  sbAbfrage = at(named(new QToolButton(GroupBox3), "sbAbfrage"), 112, 22, 96, 64);
  sbAbfrage->setCheckable(true);
  sbAbfrage->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  sbAbfrage->setIconSize(QSize(32, 32));
  setHint(sbAbfrage, N_("Gerät dauernd auslesen..."));
  sbAbfrage->setEnabled(false);
  bbSend = button(GroupBox3, "bbSend", N_("Übertragen"), 216, 22, 104, 64);
  bbSend->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  setTextColour(bbSend, kRed, false);
  setHint(bbSend, N_("Alle Einstellungen in das Gerät übertragen"));
  bbSend->setEnabled(false);

  gbUpdate = group(this, "gbUpdate", N_("Programm"), 592, 648, 89, 97);
  bbUpdate = at(named(new QToolButton(gbUpdate), "bbUpdate"), 8, 22, 73, 64);
  bbUpdate->setText(QString::fromUtf8(N_("&Update")));
  bbUpdate->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  bbUpdate->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setTextColour(bbUpdate, kBlue, false);
  setHint(bbUpdate, N_("Prgramm flashen..."));
  bbUpdate->setEnabled(false);

  gbDongle = group(this, "gbDongle", N_("Dongle"), 689, 648, 232, 97);
  cbCom = at(named(new QComboBox(gbDongle), "cbCom"), 8, 22, 168, 26);
  cbCom->setEditable(false);
  bbSearchCom = button(gbDongle, "bbSearchCom", "", 184, 20, 40, 30);
  bbSearchCom->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  setHint(bbSearchCom, N_("Suche Ports..."));
  bbConnect = button(gbDongle, "bbConnect", N_("&Verbinden"), 8, 56, 104, 32);
  setTextColour(bbConnect, kGreenText, true);
  setHint(bbConnect, N_("Verbindung zum Gerät aktivieren"));
  bbDisconnect = button(gbDongle, "bbDisconnect", N_("Trennen"), 120, 56, 104, 32);
  setTextColour(bbDisconnect, kRed, true);
  setHint(bbDisconnect, N_("Verbindung zum Gerät trennen"));
}

void TForm1::buildEditors() {
  rgAusgang = named(new RadioGroup(this, QString::fromUtf8(N_("Ausgang")),
                                   {QString::fromUtf8(N_("NO (Schließer)")), QString::fromUtf8(N_("NC (Öffner)"))}, 2),
                    "rgAusgang");
  at(rgAusgang, 248, 344, 257, 49);
  setHint(rgAusgang, N_("Schaltlogik NO=Schließer NC=Öffner)"));
  rgDynamisch = named(new RadioGroup(this, QString::fromUtf8(N_("Auswertung")),
                                     {QString::fromUtf8(N_("Statisch")), QString::fromUtf8(N_("Dynamisch="))}, 1),
                      "rgDynamisch");
  at(rgDynamisch, 248, 400, 257, 129);

  // The time editors sit over the evaluation group but are not part of it:
  // polling locks the group, not them.
  auto dyn = spin(this, "edDynTime", "udDynTime", 248 + 120, 400 + 40, 64, 1, 255, 1, 1, false,
                  N_("Ausgangszeit bei Dynamisch"));
  edDynTime = dyn.edit;
  udDynTime = dyn.updown;
  auto min = spin(this, "edMinTime", "udMinTime", 248 + 120, 400 + 88, 64, 0, 200, 1, 0, false,
                  N_("Mindestzeit für Ausgang Ein"));
  edMinTime = min.edit;
  udMinTime = min.updown;
}

void TForm1::buildSetupColumn() {
  gbSetup = group(this, "gbSetup", N_("Setup"), 936, 8, 145, 249);
  cbZyklen = at(named(new QComboBox(gbSetup), "cbZyklen"), 8, 20, 129, 24);
  cbZyklen->setEditable(true);
  cbZyklen->setInsertPolicy(QComboBox::NoInsert);
  cbZyklen->setMaxVisibleItems(7);
  for (const char* item : {N_("1 Zyklus"), N_("2 Zyklen"), N_("4 Zyklen"), N_("8 Zyklen"), N_("16 Zyklen"),
                           N_("32 Zyklen"), N_("64 Zyklen")}) {
    cbZyklen->addItem(QString::fromUtf8(item));
  }
  cbZyklen->setCurrentIndex(-1);
  setHint(cbZyklen, N_("Anzahl Messzyklen in Folge für die Signalauswertung"));

  struct Channel {
    const char *edMin, *udMin, *hintMin, *edMax, *udMax, *hintMax;
    QLineEdit** editMin;
    UpDown** spinMin;
    QLineEdit** editMax;
    UpDown** spinMax;
  };
  const Channel channels[] = {
      {"edCH0TimeMin", "udCH0TimeMin", N_("CH0 Min Basiszeit"), "edCH0TimeMax", "udCH0TimeMax", N_("CH0 Max Basiszeit"),
       &edCH0TimeMin, &udCH0TimeMin, &edCH0TimeMax, &udCH0TimeMax},
      {"edCH1TimeMin", "udCH1TimeMin", N_("CH1 Min Basiszeit"), "edCH1TimeMax", "udCH1TimeMax", N_("CH1 Max Basiszeit"),
       &edCH1TimeMin, &udCH1TimeMin, &edCH1TimeMax, &udCH1TimeMax},
      {"edCH2TimeMin", "udCH2TimeMin", N_("CH2 Min Basiszeit"), "edCH2TimeMax", "udCH2TimeMax", N_("CH2 Miax Basiszeit"),
       &edCH2TimeMin, &udCH2TimeMin, &edCH2TimeMax, &udCH2TimeMax},
  };
  int y = 52;
  for (const Channel& c : channels) {
    auto lo = spin(gbSetup, c.edMin, c.udMin, 8, y, 44, 0, 255, 1, 0, true, c.hintMin);
    auto hi = spin(gbSetup, c.edMax, c.udMax, 76, y, 44, 0, 255, 1, 0, true, c.hintMax);
    *c.editMin = lo.edit;
    *c.spinMin = lo.updown;
    *c.editMax = hi.edit;
    *c.spinMax = hi.updown;
    y += 28;
  }
  chkIntReferenz = at(named(new QCheckBox(QString::fromUtf8(N_("Referenz intern")), gbSetup), "chkIntReferenz"), 8,
                      138, 129, 20);
  setHint(chkIntReferenz, N_("Kein Einmessen der Potiwerte beim Einschalten (interne Referenzwerte)"));
  QLineEdit** pots[] = {&edPot0, &edPot1, &edPot2};
  const char* potNames[] = {"edPot0", "edPot1", "edPot2"};
  const char* potHints[] = {N_("Poti0 eingemessener Wert bei \"Referenz intern\" Betrieb"),
                            N_("Poti1 eingemessener Wert bei \"Referenz intern\" Betrieb"),
                            N_("Poti2 eingemessener Wert bei \"Referenz intern\" Betrieb")};
  for (int i = 0; i < 3; ++i) {
    *pots[i] = at(named(new QLineEdit("0", gbSetup), potNames[i]), 8 + 44 * i, 164, 40, 22);
    setHint(*pots[i], potHints[i]);
    (*pots[i])->hide();
  }
  chkTempKomp = at(named(new QCheckBox(QString::fromUtf8(N_("Temp.Komp.")), gbSetup), "chkTempKomp"), 8, 200, 129, 20);
  setHint(chkTempKomp, N_("Mit Temperaturkompensation"));
  gbSetup->hide();

  const QFont courier = fixedPitch(12);
  gbLevel = group(this, "gbLevel", N_("Schaltpegel statisch"), 936, 272, 145, 145);
  auto offMax = spin(gbLevel, "edOffsetMax", "udOffsetMax", 8, 20, 44, 0, 255, 1, 0, true,
                     N_("Offset für LevelMax(Offen=Ausschaltwert)"));
  auto slopeMax = spin(gbLevel, "edSteigungMax", "udSteigungMax", 76, 20, 44, 1, 255, 2, 1, false,
                       N_("Steigung für LevelMax(Offen=Ausschaltwert)"));
  edOffsetMax = offMax.edit;
  udOffsetMax = offMax.updown;
  edSteigungMax = slopeMax.edit;
  udSteigungMax = slopeMax.updown;
  lblMax = label(gbLevel, "lblMax", "=?", 8, 44, 133, 18);
  setHint(lblMax, N_("Ausschaltwerte über Einstellpoti"));
  auto offMin = spin(gbLevel, "edOffsetMin", "udOffsetMin", 8, 70, 44, 0, 255, 1, 0, true,
                     N_("Offset für LevelMin(Belegt=Einschaltwert)"));
  auto slopeMin = spin(gbLevel, "edSteigungMin", "udSteigungMin", 76, 70, 44, 1, 255, 2, 1, false,
                       N_("Steigung für LevelMin(Belegt=Einschaltwert)"));
  edOffsetMin = offMin.edit;
  udOffsetMin = offMin.updown;
  edSteigungMin = slopeMin.edit;
  udSteigungMin = slopeMin.updown;
  lblMin = label(gbLevel, "lblMin", "=?", 8, 94, 133, 18);
  setHint(lblMin, N_("Einschaltwerte über Einstellpoti"));
  lblDiff = label(gbLevel, "lblDiff", "=?", 8, 116, 133, 18);
  setHint(lblDiff, N_("Entsprechende Hysterese der Ein/Aus Schaltwerte"));
  for (QLabel* l : {lblMax, lblMin, lblDiff}) l->setFont(courier);
  gbLevel->hide();

  gbLevelDyn = group(this, "gbLevelDyn", N_("Schaltpegel dyn."), 936, 432, 145, 73);
  auto offDyn = spin(gbLevelDyn, "edOffsetDyn", "udOffsetDyn", 8, 20, 44, 0, 255, 1, 0, true,
                     N_("Offset für Dynamisch(=Mindeswert)"));
  auto slopeDyn = spin(gbLevelDyn, "edSteigungDyn", "udSteigungDyn", 76, 20, 44, 1, 255, 2, 1, false,
                       N_("Schaltpegel für Dynamisch"));
  edOffsetDyn = offDyn.edit;
  udOffsetDyn = offDyn.updown;
  edSteigungDyn = slopeDyn.edit;
  udSteigungDyn = slopeDyn.updown;
  lblDyn = label(gbLevelDyn, "lblDyn", "=?", 8, 46, 133, 18);
  lblDyn->setFont(courier);
  setHint(lblDyn, N_("Schaltwerte über Einstellpotibereich"));
  gbLevelDyn->hide();

  gbTempKomp = group(this, "gbTempKomp", N_("Temperatur Komp."), 936, 520, 145, 57);
  auto tk = spin(gbTempKomp, "edTempKomp", "udTempKomp", 8, 24, 113, 0, 255, 1, 0, false,
                 N_("Steigung(Faktor) für Temp.Komp."));
  edTempKomp = tk.edit;
  udTempKomp = tk.updown;

  gbOutTyp = group(this, "gbOutTyp", N_("Ausgang"), 936, 592, 145, 57);
  cbOutTyp = at(named(new QComboBox(gbOutTyp), "cbOutTyp"), 8, 24, 129, 24);
  cbOutTyp->setEditable(true);
  cbOutTyp->setInsertPolicy(QComboBox::NoInsert);
  cbOutTyp->setMaxVisibleItems(4);
  for (const char* item : {N_("Aus"), N_("PNP"), N_("NPN"), N_("Push-Pull")}) cbOutTyp->addItem(QString::fromUtf8(item));
  cbOutTyp->setCurrentIndex(-1);
  setHint(cbOutTyp, N_("Schaltausgangstyp..."));
}

void TForm1::buildInfoPanel() {
  gbInfo = group(this, "gbInfo", N_("Info"), 744, 8, 177, 329);
  struct Line {
    const char* name;
    QLabel** label;
  };
  const Line lines[] = {
      {"lblInfo0", &lblInfo0},   {"lblInfo1", &lblInfo1},   {"lblDAC", &lblDAC},       {"lblInfo5", &lblInfo5},
      {"lblInfo6", &lblInfo6},   {"lblInfo7", &lblInfo7},   {"lblInfo8", &lblInfo8},   {"lblInfo4", &lblInfo4},
      {"lblInfo16", &lblInfo16}, {"lblInfo15", &lblInfo15}, {"lblInfo11", &lblInfo11}, {"lblInfo10", &lblInfo10},
      {"lblInfo13", &lblInfo13}, {"lblInfo12", &lblInfo12}, {"lblCH0", &lblCH0},       {"lblCH1", &lblCH1},
      {"lblCH2", &lblCH2},       {"lblInfo9_0", &lblInfo9_0},
  };
  const QFont courier = fixedPitch(12);
  int y = 18;
  for (const Line& l : lines) {
    *l.label = label(gbInfo, l.name, "?", 8, y, 161, 16);
    (*l.label)->setFont(courier);
    y += 17;
  }
  // On the last line, right of the output state.
  lblSignal = label(gbInfo, "lblSignal", "?", 80, y - 17, 89, 16);
  lblSignal->setFont(courier);
  lblSignal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(lblInfo4, kTeal, false);
  setTextColour(lblInfo16, kBlue, false);
  for (QLabel* l : {lblCH0, lblCH1, lblCH2, lblSignal}) l->setAutoFillBackground(true);
}

}  // namespace navk::ui
