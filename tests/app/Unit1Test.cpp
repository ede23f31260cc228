// The main window driven as a user drives it: typing into its fields, clicking its buttons and
// menus, reading its grids and labels. Message boxes and the open dialog go through a fake.
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "FormTest.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "app/Unit2.h"
#include "genetic/Budget.h"
#include "genetic/Evolution.h"
#include "support/Text.h"

namespace {

const QRegularExpression kDuration(QStringLiteral("^\\d+ h \\d+ m \\d+ s \\d+ ms$"));

// The log of a run made without a window.
class LogObserver : public netrel::EvolutionObserver {
 public:
  void OnOperation(const netrel::OperationRecord& operation) override {
    operations.push_back(operation);
  }
  std::vector<netrel::OperationRecord> operations;
};

// The number a label shows after its prefix, e.g. 12 for "RCut: 12".
int CountIn(const QString& caption) { return caption.section(QLatin1Char(' '), -1).toInt(); }

}  // namespace

class Unit1Test : public FormTest {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opensWithItsCaptions_data();
  void opensWithItsCaptions();
  void gridsOpenWithTheirSizes_data();
  void gridsOpenWithTheirSizes();
  void logCaptionsOnOpening();
  void placement_data();
  void placement();
  void defaultsFollowTheLocale_data();
  void defaultsFollowTheLocale();
  void costFieldShowsBudget_data();
  void costFieldShowsBudget();
  void typingKeepsBudgetAndSaysWhy();

  void generatePopulationFillsColumns();
  void largePopulationShownWhole();
  void runLogsEveryOperationAsTheHeadlessRun();
  void sameSeedRepeatsTheRun();
  void iterationsZeroGrowsTheLog();
  void refusedCommandsShowTheirMessage_data();
  void refusedCommandsShowTheirMessage();
  void wrongCostGoesOnWithPreviousBudget();
  void stopEndsTheRunKeepingWhatWasShown();
  void closingDuringARunStopsIt();

  void singleNetworkCommandsNeedANetwork_data();
  void singleNetworkCommandsNeedANetwork();
  void generateThenBackRebuildsTheNetwork();
  void relYesNo_data();
  void relYesNo();
  void countDoesNothingBeforeASavedIndividual();
  void countComparesAfterARun();
  void loadComparesMethods_data();
  void loadComparesMethods();
  void loadUsesTheLocaleSeparator();
  void loadCancelledOrBrokenFile_data();
  void loadCancelledOrBrokenFile();
  void loadReadsEveryFormat_data();
  void loadReadsEveryFormat();
  void loadDrawsTheNetworkWhereItsFilePutsIt();
  void loadFromTheFileMenu();

  void testCommandsShowFromTheViewMenu();
  void menusAndRepresentationWindow();

 private:
  QString Overlap() const;
};

void Unit1Test::initTestCase() {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void Unit1Test::init() {
  file_.clear();
  saveFile_.clear();
  NewForm();
}

void Unit1Test::cleanup() {
  form_.reset();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The first two visible controls of the client area that cover each other, if any.
QString Unit1Test::Overlap() const {
  const QWidget* area = Find<QWidget>(QStringLiteral("ClientArea"));
  QList<QWidget*> shown;
  for (QWidget* w : area->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w->isVisible()) shown.append(w);
  }
  for (int i = 0; i < shown.size(); ++i) {
    for (int j = i + 1; j < shown.size(); ++j) {
      if (shown[i]->geometry().intersects(shown[j]->geometry())) {
        return shown[i]->objectName() + QStringLiteral(" and ") + shown[j]->objectName();
      }
    }
  }
  return QString();
}

// ---------------------------------------------------------------- opening

void Unit1Test::opensWithItsCaptions_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("visible");
  const struct {
    const char* name;
    const char* text;
    bool visible;
  } rows[] = {
      {"Label1", "Number of Vertex", true},
      {"Label2", "Number of Edges", true},
      {"Label9", "Size of Population", true},
      {"Label10", "Mutation Prob.", true},
      {"Label11", "Cost (%)", true},
      {"Label14", "Diameter", true},
      {"Label16", "Tournament", true},
      {"Label17", "Iterations", true},
      {"Label12", "Rels", true},
      {"Label13", "Diams", true},
      {"Label15", "Time: ", true},
      {"Label18", "Time1: ", true},
      {"Label19", "E =", true},
      {"Label20", "Prob:", true},
      {"Label21", "Time2:", true},
      {"Label22", "TimeC1:", true},
      {"Label23", "TimeM1:", true},
      {"Label24", "TimeC2:", true},
      {"Label25", "TimeM2:", true},
      {"Label3", "KAO", false},
      {"Label4", "FO", false},
      {"Label5", "VTMS", false},
      {"Label6", "KAO<-", false},
      {"Label7", "FO<-", false},
      {"Label8", "Rel:", false},
      {"Label26", "DCut: ", false},
      {"Label27", "RCut: ", false},
      {"Label28", "Approved: ", false},
      {"Edit1", "20", true},
      {"Edit2", "35", true},
      {"Edit4", "30", true},
      {"Edit5", "0.005", true},
      {"Edit6", "0.5", true},
      {"Edit7", "5", true},
      {"Edit8", "3", true},
      {"Edit9", "10", true},
      {"Edit3", "0.5", false},
      {"Edit10", "0", false},
      {"Edit11", "0", false},
      {"SeedEdit", "", true},
      {"Button5", "Generate P", true},
      {"Button6", "START GENALG", true},
      {"Button1", "Generate", false},
      {"Button2", "Count", false},
      {"Button3", "Back", false},
      {"Button4", "Rel Y/N", false},
      {"Load", "Load", false},
      {"Stop", "Stop", true},
  };
  for (const auto& r : rows) {
    QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromLatin1(r.text)
                          << r.visible;
  }
}

void Unit1Test::opensWithItsCaptions() {
  QFETCH(QString, name);
  QFETCH(QString, text);
  QFETCH(bool, visible);
  QCOMPARE(form_->windowTitle(), QStringLiteral("Form1"));
  QWidget* w = Find<QWidget>(name);
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) shown = edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
  QCOMPARE(shown, text);
  QCOMPARE(w->isVisible(), visible);
}

void Unit1Test::gridsOpenWithTheirSizes_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("cols");
  QTest::addColumn<int>("rows");
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("visible");
  QTest::newRow("SG1") << "SG1" << 50 << 5 << 30 << false;
  QTest::newRow("SG2") << "SG2" << 100 << 4 << 150 << true;
  QTest::newRow("SG3") << "SG3" << 2 << 3 << 120 << false;
  QTest::newRow("SG4") << "SG4" << 5 << 6 << 150 << true;
  QTest::newRow("SG5") << "SG5" << 2 << 3 << 120 << false;
}

void Unit1Test::gridsOpenWithTheirSizes() {
  QFETCH(QString, name);
  QFETCH(int, cols);
  QFETCH(int, rows);
  QFETCH(int, width);
  QFETCH(bool, visible);
  StringGrid* grid = Grid(name);
  QCOMPARE(grid->columnCount(), cols);
  QCOMPARE(grid->rowCount(), rows);
  QCOMPARE(grid->columnWidth(cols - 1), width);
  QCOMPARE(grid->isVisible(), visible);
  QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void Unit1Test::logCaptionsOnOpening() {
  StringGrid* log = Grid(QStringLiteral("SG4"));
  const QStringList captions = {QString(), QStringLiteral("TimeOrig"), QStringLiteral("TimeCumul"),
                                QStringLiteral("Edges"), QStringLiteral("Rel")};
  for (int row = 0; row < captions.size(); ++row) {
    QCOMPARE(log->Cell(0, row), captions[row]);
    // The fixed column is what the grid's row headers show, so it stays in view.
    QCOMPARE(log->verticalHeaderItem(row)->text(), captions[row]);
  }
  QVERIFY(log->verticalHeader()->isVisible());
  QVERIFY(log->isColumnHidden(0));
  QVERIFY(log->isRowHidden(0));
  // A string grid's header shows no section numbers.
  QCOMPARE(log->horizontalHeaderItem(3)->text(), QString());
}

void Unit1Test::placement_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::newRow("ClientArea") << "ClientArea" << QRect(0, 0, 815, 693);
  QTest::newRow("Edit1") << "Edit1" << QRect(113, 18, 96, 21);
  QTest::newRow("Edit2") << "Edit2" << QRect(113, 48, 96, 21);
  QTest::newRow("Edit4") << "Edit4" << QRect(113, 78, 96, 21);
  QTest::newRow("Edit5") << "Edit5" << QRect(113, 108, 96, 21);
  QTest::newRow("Edit6") << "Edit6" << QRect(113, 135, 96, 21);
  QTest::newRow("Edit7") << "Edit7" << QRect(113, 168, 96, 21);
  QTest::newRow("Edit8") << "Edit8" << QRect(112, 198, 97, 21);
  QTest::newRow("Edit9") << "Edit9" << QRect(113, 225, 97, 21);
  QTest::newRow("Button5") << "Button5" << QRect(734, 184, 67, 25);
  QTest::newRow("Button6") << "Button6" << QRect(36, 263, 169, 73);
  QTest::newRow("SG2") << "SG2" << QRect(288, 232, 513, 121);
  QTest::newRow("SG4") << "SG4" << QRect(25, 491, 776, 182);
  // The views go beside the client area, never over it.
  QTest::newRow("Views") << "Views" << QRect(815, 0, 560, 693);
}

void Unit1Test::placement() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QCOMPARE(Find<QWidget>(name)->geometry(), geometry);
  QCOMPARE(Overlap(), QString());
}

void Unit1Test::defaultsFollowTheLocale_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QString>("mutation");
  QTest::addColumn<QString>("cost");
  QTest::newRow("decimal comma") << "de_DE"
                                 << "0,005"
                                 << "0,5";
  QTest::newRow("decimal point") << "en_GB"
                                 << "0.005"
                                 << "0.5";
}

void Unit1Test::defaultsFollowTheLocale() {
  QFETCH(QString, locale);
  QFETCH(QString, mutation);
  QFETCH(QString, cost);
  QLocale::setDefault(QLocale(locale));
  NewForm();
  QCOMPARE(Edit(QStringLiteral("Edit5"))->text(), mutation);
  QCOMPARE(Edit(QStringLiteral("Edit6"))->text(), cost);
  QCOMPARE(Edit(QStringLiteral("Edit3"))->text(), cost);

  // The defaults convert as they stand, and reals come back in the locale's form.
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 7"));
  const QString rel = Grid(QStringLiteral("SG2"))->Cell(0, 0);
  QVERIFY2(rel.startsWith(QStringLiteral("0") + QLocale().decimalPoint()), qPrintable(rel));
}

void Unit1Test::costFieldShowsBudget_data() {
  QTest::addColumn<QString>("cost");
  QTest::addColumn<QString>("budget");
  QTest::newRow("50 %") << "50"
                        << "E = 112";
  QTest::newRow("default") << "0.5"
                           << "E = 35";
  QTest::newRow("decimal comma") << "0,5"
                                 << "E = 35";
  QTest::newRow("all pairs") << "100"
                             << "E = 190";
  QTest::newRow("negative") << "-10"
                            << "E = 20";
  QTest::newRow("no 100 % check while typing") << "150"
                                               << "E = 267";
}

void Unit1Test::costFieldShowsBudget() {
  QFETCH(QString, cost);
  QFETCH(QString, budget);
  Type(QStringLiteral("Edit6"), cost);
  QCOMPARE(Caption(QStringLiteral("Label19")), budget);
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Status(), QString());
}

void Unit1Test::typingKeepsBudgetAndSaysWhy() {
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));

  Type(QStringLiteral("Edit6"), QString());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));
  QVERIFY2(Status().contains(QStringLiteral("Cost (%)")), qPrintable(Status()));
  QVERIFY2(Status().contains(QStringLiteral("not a number")), qPrintable(Status()));

  Type(QStringLiteral("Edit1"), QStringLiteral("2O"));
  Type(QStringLiteral("Edit6"), QStringLiteral("5"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));
  QVERIFY2(Status().contains(QStringLiteral("Number of Vertex: '2O'")), qPrintable(Status()));

  Type(QStringLiteral("Edit1"), QStringLiteral("20"));
  Type(QStringLiteral("Edit6"), QStringLiteral("5"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 42"));
  QCOMPARE(Status(), QString());
  QCOMPARE(messages_, QStringList());  // never a box while typing
}

// ---------------------------------------------------------------- population and run

void Unit1Test::generatePopulationFillsColumns() {
  Type(QStringLiteral("SeedEdit"), QStringLiteral("3"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 35"));
  StringGrid* population = Grid(QStringLiteral("SG2"));
  for (int c = 0; c < 30; ++c) {
    bool isReal = false, isInt = false;
    const double rel = population->Cell(c, 0).toDouble(&isReal);
    const int diam = population->Cell(c, 1).toInt(&isInt);
    QVERIFY2(isReal && rel > 0 && rel <= 1, qPrintable(population->Cell(c, 0)));
    QVERIFY2(isInt && diam >= 1 && diam <= 5, qPrintable(population->Cell(c, 1)));
  }
  QCOMPARE(population->Cell(30, 0), QString());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
}

void Unit1Test::largePopulationShownWhole() {
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("120"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  QVERIFY(Run(QStringLiteral("Button5")));
  StringGrid* population = Grid(QStringLiteral("SG2"));
  QVERIFY(population->columnCount() >= 120);
  QVERIFY(!population->Cell(119, 0).isEmpty());
  QVERIFY(!population->Cell(119, 1).isEmpty());

  // A smaller population leaves no cells of the larger one in its rows.
  Type(QStringLiteral("Edit4"), QStringLiteral("4"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QVERIFY(!population->Cell(3, 0).isEmpty());
  QCOMPARE(population->Cell(4, 0), QString());
  QCOMPARE(population->Cell(119, 1), QString());
}

void Unit1Test::runLogsEveryOperationAsTheHeadlessRun() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 29"));

  StringGrid* log = Grid(QStringLiteral("SG4"));
  QCOMPARE(log->columnCount(), 6 * 3 * 3);
  for (int k = 1; k <= 36; ++k) {
    const QString header =
        (k % 2 ? QStringLiteral("cr") : QStringLiteral("mut")) + QString::number(k);
    QCOMPARE(log->Cell(k, 0), header);
    QCOMPARE(log->horizontalHeaderItem(k)->text(), header);
    QVERIFY2(kDuration.match(log->Cell(k, 1)).hasMatch(), qPrintable(log->Cell(k, 1)));
    QVERIFY2(kDuration.match(log->Cell(k, 2)).hasMatch(), qPrintable(log->Cell(k, 2)));
  }
  QCOMPARE(log->Cell(37, 0), QString());

  for (const char* label : {"Label26", "Label27", "Label28"}) {
    QVERIFY2(Find<QLabel>(QLatin1String(label))->isVisible(), label);
  }
  const int dcut = CountIn(Caption(QStringLiteral("Label26")));
  const int rcut = CountIn(Caption(QStringLiteral("Label27")));
  const int approved = CountIn(Caption(QStringLiteral("Label28")));
  QCOMPARE(dcut + rcut + approved, 36);
  const struct {
    const char* label;
    const char* prefix;
  } timings[] = {{"Label15", "Time: "},   {"Label18", "Time1: "},  {"Label21", "Time2: "},
                 {"Label22", "TimeC1: "}, {"Label23", "TimeM1: "}, {"Label24", "TimeC2: "},
                 {"Label25", "TimeM2: "}};
  for (const auto& t : timings) {
    const QString caption = Caption(QLatin1String(t.label));
    QVERIFY2(caption.startsWith(QLatin1String(t.prefix)), qPrintable(caption));
    QVERIFY2(kDuration.match(caption.mid(int(strlen(t.prefix)))).hasMatch(), qPrintable(caption));
  }
  StringGrid* population = Grid(QStringLiteral("SG2"));
  for (int c = 0; c < 6; ++c) {
    QVERIFY(!population->Cell(c, 2).isEmpty());
    QVERIFY(population->Cell(c, 3).toInt() <= 6);
  }
  QCOMPARE(Caption(QStringLiteral("Label20")), QStringLiteral("Prob: ") + population->Cell(5, 2));
  QVERIFY(Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  QCOMPARE(Overlap(), QString());

  // The same parameters and seed without a window give the same log.
  netrel::RunState headless;
  headless.VertexCount = 10;
  headless.EdgeCount = 14;
  headless.PopSize = 6;
  headless.MaxDiam = 6;
  headless.TourSize = 2;
  headless.IterCount = 3;
  headless.MutProb = 0.005;
  headless.LinkBudget = netrel::LinkBudgetFormula(10, 14, 50);
  headless.Rng = netrel::MakeRandomSource(7);
  LogObserver observer;
  netrel::RunEvolution(headless, &observer);
  QCOMPARE(int(observer.operations.size()), 36);
  for (const netrel::OperationRecord& op : observer.operations) {
    QCOMPARE(log->Cell(op.Column, 0), QString::fromStdString(op.Header));
    QCOMPARE(log->Cell(op.Column, 3), QString::number(op.Edges));
    QCOMPARE(log->Cell(op.Column, 4), Real(op.Rel));
  }
  QCOMPARE(dcut, int(headless.DCutCount));
  QCOMPARE(rcut, int(headless.RCutCount));
  QCOMPARE(approved, int(headless.ApprovedCount));
  for (int c = 0; c < 6; ++c) {
    QCOMPARE(population->Cell(c, 2), Real(headless.CurPop.Pr[c]));
  }
}

void Unit1Test::sameSeedRepeatsTheRun() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  StringGrid* log = Grid(QStringLiteral("SG4"));
  QStringList first;
  for (int k = 1; k <= 36; ++k) first << log->Cell(k, 3) + QLatin1Char('/') + log->Cell(k, 4);
  QVERIFY(Run(QStringLiteral("Button6")));
  QStringList second;
  for (int k = 1; k <= 36; ++k) second << log->Cell(k, 3) + QLatin1Char('/') + log->Cell(k, 4);
  QCOMPARE(second, first);
}

void Unit1Test::iterationsZeroGrowsTheLog() {
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  Type(QStringLiteral("Edit9"), QStringLiteral("0"));
  QVERIFY(Run(QStringLiteral("Button6")));
  StringGrid* log = Grid(QStringLiteral("SG4"));
  QVERIFY(log->columnCount() >= 7);
  QCOMPARE(log->Cell(1, 0), QStringLiteral("cr1"));
  QCOMPARE(log->Cell(6, 0), QStringLiteral("mut6"));
  QCOMPARE(log->Cell(0, 1), QStringLiteral("TimeOrig"));
  QCOMPARE(CountIn(Caption(QStringLiteral("Label26"))) +
               CountIn(Caption(QStringLiteral("Label27"))) +
               CountIn(Caption(QStringLiteral("Label28"))),
           6);
}

void Unit1Test::refusedCommandsShowTheirMessage_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("population of one")
      << "Button6"
      << "Edit4"
      << "1" << QStringList{"Size of Population: 1 is outside 2..65535"};
  QTest::newRow("cost 150 on a fresh start")
      << "Button6"
      << "Edit6"
      << "150" << QStringList{"Wrong cost (0-100%)", "Cost (%): the link budget E = 0 is below"};
  QTest::newRow("cost 150 on a fresh start, Generate P")
      << "Button5"
      << "Edit6"
      << "150" << QStringList{"Wrong cost (0-100%)", "Cost (%): the link budget E = 0 is below"};
  QTest::newRow("not a number") << "Button6"
                                << "Edit2"
                                << "3a"
                                << QStringList{"Number of Edges: '3a' is not a whole number"};
  QTest::newRow("above 65535") << "Button6"
                               << "Edit9"
                               << "70000" << QStringList{"Iterations: 70000 is outside 0..65535"};
  QTest::newRow("above 65535, Generate P")
      << "Button5"
      << "Edit1"
      << "65536" << QStringList{"Number of Vertex: 65536 is outside"};
  QTest::newRow("real not a number")
      << "Button5"
      << "Edit5"
      << "half" << QStringList{"Mutation Prob.: 'half' is not a number"};
  QTest::newRow("tournament of none") << "Button6"
                                      << "Edit8"
                                      << "0" << QStringList{"Tournament: 0 is outside 1..65535"};
  QTest::newRow("negative seed") << "Button6"
                                 << "SeedEdit"
                                 << "-4" << QStringList{"Seed: -4 is below 0"};
}

void Unit1Test::refusedCommandsShowTheirMessage() {
  QFETCH(QString, button);
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QStringList, expected);
  Preset(field, text);  // no change handler: the budget stays what the window opened with
  QVERIFY(!Run(button));
  QCOMPARE(messages_.size(), expected.size());
  for (int i = 0; i < expected.size(); ++i) {
    QVERIFY2(messages_[i].contains(expected[i]), qPrintable(messages_[i]));
  }
  QVERIFY(!form_->Running());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
  QCOMPARE(Grid(QStringLiteral("SG4"))->Cell(1, 0), QString());
  QCOMPARE(Grid(QStringLiteral("SG2"))->Cell(0, 0), QString());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
}

void Unit1Test::wrongCostGoesOnWithPreviousBudget() {
  SmallRunFields();  // types cost 50: E = 29
  Preset(QStringLiteral("Edit6"), QStringLiteral("100.5"));
  QVERIFY(Run(QStringLiteral("Button6")));
  QCOMPARE(messages_, QStringList{QStringLiteral("Wrong cost (0-100%)")});
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 29"));
  QCOMPARE(Grid(QStringLiteral("SG4"))->Cell(36, 0), QStringLiteral("mut36"));
}

void Unit1Test::stopEndsTheRunKeepingWhatWasShown() {
  Type(QStringLiteral("Edit9"), QStringLiteral("500"));  // 30000 operations: a long run
  Type(QStringLiteral("SeedEdit"), QStringLiteral("5"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("Button6"));
  QVERIFY(form_->Running());
  for (const char* name : {"Button5", "Button6"}) {
    QVERIFY2(!Find<QPushButton>(QLatin1String(name))->isEnabled(), name);
  }
  for (const char* name : {"Edit1", "Edit6", "Edit9", "SeedEdit"}) {
    QVERIFY2(!Edit(QLatin1String(name))->isEnabled(), name);
  }
  QVERIFY(Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());

  StringGrid* log = Grid(QStringLiteral("SG4"));
  QTRY_COMPARE_WITH_TIMEOUT(log->Cell(2, 0), QStringLiteral("mut2"), kCommandTimeoutMs);
  QTRY_VERIFY(Find<QProgressBar>(QStringLiteral("Progress"))->value() > 0);
  QTRY_VERIFY(Caption(QStringLiteral("Label20")).startsWith(QStringLiteral("Prob: ")));
  Click(QStringLiteral("Stop"));
  QVERIFY(ended.wait(kCommandTimeoutMs));
  QCOMPARE(ended.first().first().toBool(), false);

  QCOMPARE(messages_, QStringList());
  QVERIFY2(Status().contains(QStringLiteral("stopped")), qPrintable(Status()));
  int logged = 0;
  while (logged + 1 < log->columnCount() && !log->Cell(logged + 1, 0).isEmpty()) ++logged;
  QVERIFY(logged >= 2 && logged < 30000);
  QCOMPARE(log->Cell(logged, 0),
           (logged % 2 ? QStringLiteral("cr") : QStringLiteral("mut")) + QString::number(logged));
  QVERIFY(!Grid(QStringLiteral("SG2"))->Cell(29, 0).isEmpty());  // the initial population
  QCOMPARE(Caption(QStringLiteral("Label15")), QStringLiteral("Time: "));
  QVERIFY(!Find<QLabel>(QStringLiteral("Label26"))->isVisible());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());

  // The window has its state back.
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));
}

void Unit1Test::closingDuringARunStopsIt() {
  Type(QStringLiteral("Edit9"), QStringLiteral("500"));
  Click(QStringLiteral("Button6"));
  QVERIFY(form_->Running());
  form_->close();
  QVERIFY(!form_->Running());
  QCOMPARE(messages_, QStringList());
}

// ---------------------------------------------------------------- test commands

void Unit1Test::singleNetworkCommandsNeedANetwork_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("expected");
  QTest::newRow("Back") << "Button3"
                        << "Back: there is no network yet";
  QTest::newRow("Rel Y/N") << "Button4"
                           << "Rel Y/N: there is no network yet";
}

void Unit1Test::singleNetworkCommandsNeedANetwork() {
  QFETCH(QString, button);
  QFETCH(QString, expected);
  ShowTestCommands();
  Click(button);
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  StringGrid* network = Grid(QStringLiteral("SG1"));
  for (int row = 0; row < 5; ++row) QCOMPARE(network->Cell(0, row), QString());
  QCOMPARE(Caption(QStringLiteral("Label8")), QStringLiteral("Rel:"));
}

void Unit1Test::generateThenBackRebuildsTheNetwork() {
  ShowTestCommands();
  Type(QStringLiteral("Edit1"), QStringLiteral("5"));
  Type(QStringLiteral("Edit2"), QStringLiteral("6"));
  Click(QStringLiteral("Button1"));
  QCOMPARE(messages_, QStringList());
  StringGrid* network = Grid(QStringLiteral("SG1"));
  auto filled = [network](int row) {
    int n = 0;
    while (n < network->columnCount() && !network->Cell(n, row).isEmpty()) ++n;
    return n;
  };
  QCOMPARE(filled(0), 6);  // Start: n + 1 offsets
  QCOMPARE(network->Cell(0, 0), QStringLiteral("0"));
  QCOMPARE(network->Cell(5, 0), QStringLiteral("12"));
  QCOMPARE(filled(1), 12);  // Adj: two entries per link
  QCOMPARE(filled(2), 10);  // one entry per node pair
  int links = 0;
  for (int c = 0; c < 10; ++c) {
    const QString entry = network->Cell(c, 2);
    QVERIFY2(entry == QStringLiteral("0") || entry == QStringLiteral("0.5"), qPrintable(entry));
    links += entry == QStringLiteral("0.5");
  }
  QCOMPARE(links, 6);

  Click(QStringLiteral("Button3"));
  QCOMPARE(messages_, QStringList());
  for (int c = 0; c < 6; ++c) QCOMPARE(network->Cell(c, 3), network->Cell(c, 0));
  QCOMPARE(filled(4), 12);

  // A smaller network leaves nothing of the larger one in its rows.
  Type(QStringLiteral("Edit1"), QStringLiteral("3"));
  Type(QStringLiteral("Edit2"), QStringLiteral("2"));
  Click(QStringLiteral("Button1"));
  QCOMPARE(filled(0), 4);
  QCOMPARE(filled(1), 4);
  QCOMPARE(filled(2), 3);
}

void Unit1Test::relYesNo_data() {
  QTest::addColumn<QString>("required");
  QTest::addColumn<QString>("verdict");
  // K4 with links at 0.5: 38 of its 64 link states connect all nodes.
  QTest::newRow("exact") << "0"
                         << "Rel: Y 0.59375";
  QTest::newRow("below") << "0.5"
                         << "Rel: Y 0.59375";
  QTest::newRow("reached exactly") << "0.59375"
                                   << "Rel: Y 0.59375";
  QTest::newRow("above") << "0.6"
                         << "Rel: N";
}

void Unit1Test::relYesNo() {
  QFETCH(QString, required);
  QFETCH(QString, verdict);
  ShowTestCommands();
  Type(QStringLiteral("Edit1"), QStringLiteral("4"));
  Type(QStringLiteral("Edit2"), QStringLiteral("6"));
  Click(QStringLiteral("Button1"));
  Type(QStringLiteral("Edit3"), required);
  Click(QStringLiteral("Button4"));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label8")), verdict);
}

void Unit1Test::countDoesNothingBeforeASavedIndividual() {
  ShowTestCommands();
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  form_->Button2Click();
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Grid(QStringLiteral("SG3"))->Cell(0, 0), QString());
}

void Unit1Test::countComparesAfterARun() {
  SmallRunFields();
  // With E = m and half the pairs flipped, mutants break the budget, which saves them.
  Type(QStringLiteral("Edit6"), QStringLiteral("0"));
  Type(QStringLiteral("Edit5"), QStringLiteral("0.5"));
  QVERIFY(Run(QStringLiteral("Button6")));
  ShowTestCommands();
  Click(QStringLiteral("Button2"));
  QCOMPARE(messages_, QStringList());
  StringGrid* comparison = Grid(QStringLiteral("SG3"));
  QCOMPARE(comparison->Cell(0, 0), QStringLiteral("Original"));
  QCOMPARE(comparison->Cell(1, 0), QStringLiteral("Cumulative"));
  for (int col = 0; col < 2; ++col) {
    QVERIFY(comparison->Cell(col, 1).startsWith(QStringLiteral("Time: ")));
    QVERIFY(comparison->Cell(col, 2).startsWith(QStringLiteral("Prob: ")));
  }
}

void Unit1Test::loadComparesMethods_data() {
  QTest::addColumn<QString>("required");
  QTest::addColumn<QString>("original");
  QTest::addColumn<QString>("cumulative");
  QTest::newRow("no required value") << "0"
                                     << "Prob: 0.5"
                                     << "Prob: 0.5";
  // The triangle's reliability is 0.5 less a rounding of its closed form, so a required
  // 0.5 is just out of reach: "at or below" is shown with 0.4.
  QTest::newRow("required reached") << "0.4"
                                    << "Prob: 0.5"
                                    << "Prob: 0.5";
  QTest::newRow("required above") << "0.9"
                                  << "Prob: 0.5"
                                  << "Prob: 0";
}

void Unit1Test::loadComparesMethods() {
  QFETCH(QString, required);
  QFETCH(QString, original);
  QFETCH(QString, cumulative);
  file_ = DataFile("triangle.txt");
  ShowTestCommands();
  Type(QStringLiteral("Edit11"), required);
  Click(QStringLiteral("Load"));
  QCOMPARE(messages_, QStringList());
  StringGrid* comparison = Grid(QStringLiteral("SG5"));
  QCOMPARE(comparison->Cell(0, 0), QStringLiteral("Original"));
  QCOMPARE(comparison->Cell(1, 0), QStringLiteral("Cumulative"));
  for (int col = 0; col < 2; ++col) {
    const QString time = comparison->Cell(col, 1);
    QVERIFY2(time.startsWith(QStringLiteral("Time: ")) && kDuration.match(time.mid(6)).hasMatch(),
             qPrintable(time));
  }
  QCOMPARE(comparison->Cell(0, 2), original);
  QCOMPARE(comparison->Cell(1, 2), cumulative);
}

void Unit1Test::loadUsesTheLocaleSeparator() {
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  NewForm();
  file_ = DataFile("triangle.txt");
  ShowTestCommands();
  Click(QStringLiteral("Load"));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QStringLiteral("Prob: 0,5"));
}

void Unit1Test::loadCancelledOrBrokenFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("expected");
  QTest::newRow("cancelled") << QString() << QString();
  QTest::newRow("neighbour out of range") << DataFile("bad_neighbour.txt") << "bad_neighbour.txt";
  QTest::newRow("missing file") << DataFile("missing.txt") << "missing.txt";
  QTest::newRow("GML syntax") << DataFile("broken.gml")
                              << "broken.gml: Parse error in GML file, line 6";
  QTest::newRow("unknown extension")
      << DataFile("triangle.txt.csv") << "names no network format; name the format, one of graph";
  QTest::newRow("value in the file")
      << DataFile("bad_value.edges") << "bad_value.edges, line 2 (b - c): reliability '0,8'";
}

void Unit1Test::loadCancelledOrBrokenFile() {
  QFETCH(QString, file);
  QFETCH(QString, expected);
  file_ = file;
  ShowTestCommands();
  Click(QStringLiteral("Load"));
  QCOMPARE(messages_.size(), expected.isEmpty() ? 0 : 1);
  if (!expected.isEmpty()) QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 0), QString());
}

void Unit1Test::loadReadsEveryFormat_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("p");
  QTest::addColumn<QString>("attribute");
  QTest::addColumn<double>("reliability");
  QTest::addColumn<QString>("caption");
  // The field's p serves the links the file gives no reliability.
  QTest::newRow("two-line file") << DataFile("k5.txt") << "0.5"
                                 << "" << 0.7109375 << "k5.txt: 5 nodes, 10 links";
  QTest::newRow("Topology Zoo GML") << DataFile("zoo.gml") << "0.5"
                                    << "" << 0.3125
                                    << "zoo.gml: 4 nodes, 4 links, reliability 0.3125 "
                                       "(1 parallel links merged)";
  QTest::newRow("GraphML attribute")
      << DataFile("gephi.graphml") << "0.6"
      << "reliability" << 0.902 * 0.6 << "gephi.graphml: 4 nodes, 4 links";
  QTest::newRow("edge list third column")
      << DataFile("mixed.edges") << "1"
      << "" << 0.9 + 0.8 - 0.72 << "mixed.edges: 3 nodes, 3 links";
  QTest::newRow("Pajek, not connected")
      << DataFile("airports.net") << "0.4"
      << "weight" << 0.0 << "airports.net: 4 nodes, 3 links, reliability 0";
}

void Unit1Test::loadReadsEveryFormat() {
  QFETCH(QString, file);
  QFETCH(QString, p);
  QFETCH(QString, attribute);
  QFETCH(double, reliability);
  QFETCH(QString, caption);
  file_ = file;
  ShowTestCommands();
  Type(QStringLiteral("LinkReliabilityEdit"), p);
  Type(QStringLiteral("LinkAttributeEdit"), attribute);
  Click(QStringLiteral("Load"));
  QCOMPARE(messages_, QStringList());
  const QString shown = Grid(QStringLiteral("SG5"))->Cell(0, 2);
  QVERIFY2(shown.startsWith(QStringLiteral("Prob: ")), qPrintable(shown));
  QVERIFY2(std::abs(shown.mid(6).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() -
                    reliability) < 1e-12,
           qPrintable(shown));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QVERIFY2(view->Caption().startsWith(caption), qPrintable(view->Caption()));
  QCOMPARE(Find<QTabWidget>(QStringLiteral("Views"))->currentWidget()->objectName(),
           QStringLiteral("NetworkPanel"));
  QTRY_VERIFY_WITH_TIMEOUT(Find<NetworkPanel>(QStringLiteral("NetworkPanel"))->CurveComplete(),
                           kCommandTimeoutMs);
}

void Unit1Test::loadDrawsTheNetworkWhereItsFilePutsIt() {
  file_ = DataFile("zoo.gml");
  ShowTestCommands();
  Click(QStringLiteral("Load"));
  QCOMPARE(messages_, QStringList());
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QCOMPARE(view->Nodes(), 4);
  QCOMPARE(view->Links(), 4);
  QCOMPARE(view->NodeName(1), QStringLiteral("Amsterdam"));
  QCOMPARE(view->NodeName(4), QStringLiteral("Customer \"Big\" Site"));
  // Amsterdam lies east of London and north of Paris; the customer site, without a place of
  // its own, sits beside Paris, its only neighbour.
  const QPointF amsterdam = view->NodeCentre(1), london = view->NodeCentre(2),
                paris = view->NodeCentre(3), customer = view->NodeCentre(4);
  QVERIFY(amsterdam.x() > london.x());
  QVERIFY(amsterdam.y() < paris.y());
  QVERIFY(london.y() < paris.y());
  const QPointF aside = customer - paris;
  QVERIFY(aside != QPointF());
  QVERIFY(std::hypot(aside.x(), aside.y()) < std::hypot(paris.x() - london.x(), 0) / 4 + 30);

  // A file without places: the layout of the generated networks, nodes named by number.
  file_ = DataFile("k5.txt");
  Click(QStringLiteral("Load"));
  QCOMPARE(view->NodeName(1), QStringLiteral("1"));
  QCOMPARE(view->Nodes(), 5);
}

void Unit1Test::loadFromTheFileMenu() {
  // The test commands stay hidden: the menu entry reads the file all the same.
  file_ = DataFile("comments.edges");
  Find<QAction>(QStringLiteral("OpenNetwork1"))->trigger();
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QStringLiteral("Prob: ") + Real(0.6286));
  QCOMPARE(Find<NetworkView>(QStringLiteral("NetworkView"))->NodeName(4),
           QStringLiteral("New York"));
}

// ---------------------------------------------------------------- menus

void Unit1Test::testCommandsShowFromTheViewMenu() {
  const int narrow = form_->width();
  auto* show = Find<QAction>(QStringLiteral("ShowTestCommands"));
  QVERIFY(show->isCheckable());
  QVERIFY(!show->isChecked());
  show->trigger();
  for (const char* name : {"Edit3", "Edit10", "Edit11", "Button1", "Button2", "Button3", "Button4",
                           "Load", "SG1", "SG3", "SG5", "Label8"}) {
    QVERIFY2(Find<QWidget>(QLatin1String(name))->isVisible(), name);
  }
  QVERIFY(form_->width() > narrow);
  QCOMPARE(Overlap(), QString());
  show->trigger();
  QVERIFY(!Find<QWidget>(QStringLiteral("SG1"))->isVisible());
  QVERIFY(!Find<QWidget>(QStringLiteral("Label3"))->isVisible());
}

void Unit1Test::menusAndRepresentationWindow() {
  TForm2 form2;
  form_->SetForm2(&form2);
  QCOMPARE(form2.windowTitle(), QStringLiteral("Form2"));
  // Taller than the radio group needs: the text of the selected network goes under it.
  QCOMPARE(form2.size(), QSize(635, 560));
  auto* group = form2.findChild<QGroupBox*>(QStringLiteral("Представление"));
  QVERIFY(group);
  QCOMPARE(group->title(), QStringLiteral("Представление"));
  const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
  QCOMPARE(items.size(), 3);
  QCOMPARE(items[0]->text(), QStringLiteral("Матрица смежности"));
  QCOMPARE(items[1]->text(), QStringLiteral("Список ребер"));
  QCOMPARE(items[2]->text(), QStringLiteral("Скобочное представление"));
  QVERIFY(items[0]->isChecked());

  auto titles = [this](const QString& menu) {
    QStringList texts;
    for (QAction* a : Find<QMenu>(menu)->actions()) texts << a->text();
    return texts;
  };
  QCOMPARE(titles(QStringLiteral("File1")),
           (QStringList{"Load...", "Open network...", "Save best network...", "Export log...", "",
                        "Save convergence chart as PNG...", "Save network drawing as PNG...",
                        "Save reliability curve as PNG...", "", "Exit"}));
  QCOMPARE(titles(QStringLiteral("Tools1")), (QStringList{"Trees", "General GA"}));

  Find<QAction>(QStringLiteral("Load1"))->trigger();
  Find<QAction>(QStringLiteral("GeneralGA1"))->trigger();
  QCOMPARE(messages_, QStringList());
  QVERIFY(!form2.isVisible());
  Find<QAction>(QStringLiteral("rees1"))->trigger();
  QVERIFY(form2.isVisible());
  Find<QAction>(QStringLiteral("Exit1"))->trigger();
  QVERIFY(!form_->isVisible());
}

QTEST_MAIN(Unit1Test)
#include "Unit1Test.moc"
