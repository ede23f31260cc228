// The main window driven as a user drives it: typing into its fields, clicking its buttons and
// menus, reading its grids and labels. Message boxes and the open dialog go through a fake.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "FormTest.h"
#include "app/Charts.h"
#include "app/Format.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "app/Unit2.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "graph/GraphFile.h"
#include "reliability/internal/NetworkReliability.h"
#include "support/Text.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace {

double ProbIn(const QString& cell) { return cell.mid(int(strlen("Prob: "))).toDouble(); }

// A duration as the window writes it: microseconds, milliseconds or seconds to three decimals,
// then minutes and seconds, with the hours in front from an hour on.
const QRegularExpression kDuration(
    QStringLiteral("^(\\d+ µs|\\d+\\.\\d{3} ms|\\d+\\.\\d{3} s|(\\d+ h )?\\d+ min \\d+ s)$"));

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

// Visible widgets of one layout that cover each other or stick out of their parent, if any.
QString Overlaps(const QWidget* root) {
  QList<QWidget*> parents = root->findChildren<QWidget*>();
  parents << const_cast<QWidget*>(root);
  for (const QWidget* parent : parents) {
    if (!parent->isVisible() || !parent->layout()) continue;
    QList<const QWidget*> shown;
    for (const QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (w->isVisible() && !w->isWindow() && parent->layout()->indexOf(w) >= 0) shown << w;
    }
    for (int i = 0; i < shown.size(); ++i) {
      if (!parent->rect().contains(shown[i]->geometry())) {
        return shown[i]->objectName() + QStringLiteral(" outside ") + parent->objectName();
      }
      for (int j = i + 1; j < shown.size(); ++j) {
        if (shown[i]->geometry().intersects(shown[j]->geometry())) {
          return QStringLiteral("%1 (%2) and %3 in %4")
              .arg(shown[i]->objectName(), shown[i]->metaObject()->className(),
                   shown[j]->objectName(), parent->objectName());
        }
      }
    }
  }
  return QString();
}

}  // namespace

class Unit1Test : public FormTest {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void opensWithItsCaptions_data();
  void opensWithItsCaptions();
  void fieldsSayWhatTheyTake();
  void layoutFitsWithoutOverlap_data();
  void layoutFitsWithoutOverlap();
  void enlargingGrowsTheGridsAndViews();
  void tabReachesTheGridsAndLeavesThem();
  void tabLeavesWhatIsShown_data();
  void tabLeavesWhatIsShown();
  void everyMnemonicHasOneOwner();
  void longStatusTextsKeepTheirRoom();
  void testCommandsFitBesideTheViews();
  void defaultsFollowTheLocale_data();
  void defaultsFollowTheLocale();
  void costFieldShowsBudget_data();
  void costFieldShowsBudget();
  void budgetFollowsNodesAndLinks();
  void typingSaysWhyTheBudgetIsUnknown();
  void fieldsRememberedBetweenSessions();

  void generatePopulationFillsColumns();
  void largePopulationShownWhole();
  void runLogsEveryOperationAsTheHeadlessRun();
  void sameSeedRepeatsTheRun();
  void iterationsZeroGrowsTheLog();
  void refusedCommandsShowTheirMessage_data();
  void refusedCommandsShowTheirMessage();
  void costAbove100TakesEveryPair();
  void designControlsReachTheRun();
  void unreachableDiameterSaysWhichFields();
  void constructedPopulationIsNoticedOnce();
  void aRunDrawsItsBestDesign();

  void stopAndCloseEndLongCommands_data();
  void stopAndCloseEndLongCommands();
  void closingAsksFirst();
  void loadDrawsAtOnceAndAStopKeepsTheDrawing();
  void stopEndsTheRunKeepingWhatWasShown();
  void aNewRunClearsTheLastOnesFigures();

  void singleNetworkCommandsNeedANetwork_data();
  void singleNetworkCommandsNeedANetwork();
  void generateThenBackRebuildsTheNetwork();
  void failedGenerateLeavesNoNetwork();
  void relYesNo_data();
  void relYesNo();
  void countDoesNothingBeforeASavedIndividual();
  void countComparesAfterARun();
  void loadComparesMethods_data();
  void loadComparesMethods();
  void loadUsesTheLocaleSeparator();
  void loadOffersAnEstimateBeyondExactReach();
  void loadShowsCertifiedBounds_data();
  void loadShowsCertifiedBounds();
  void loadCancelledOrBrokenFile_data();
  void loadCancelledOrBrokenFile();
  void loadJoinsTheTerminals_data();
  void loadJoinsTheTerminals();
  void badTerminalsLeaveTheLastResult_data();
  void badTerminalsLeaveTheLastResult();
  void terminalsOfAnotherFileAreCheckedOnceRead();
  void loadReadsEveryFormat_data();
  void loadReadsEveryFormat();
  void loadDrawsTheNetworkWhereItsFilePutsIt();
  void loadFromTheFileMenu();

  void testCommandsShowFromTheViewMenu();
  void menusAndRepresentationWindow();

 private:
  // Starts a long command and waits until it is under way.
  void StartSlow(const QString& command);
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
      {"Label15", "Time: ", true},
      {"Label18", "Time1: ", true},
      {"Label19", "E = 35", true},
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
      {"LinkPEdit", "0.5", true},
      {"Edit3", "0.5", false},
      {"Edit10", "0", false},
      {"Edit11", "0", false},
      {"SeedEdit", "", true},
      {"Button5", "Generate P", true},
      {"Button6", "START GENALG", true},
      {"DesignSearchButton", "DESIGN SEARCH", true},
      {"SearchResult", "", false},
      {"Button1", "Generate", false},
      {"Button2", "Count", false},
      {"Button3", "Back", false},
      {"Button4", "Rel Y/N", false},
      {"Load", "Load", false},
      {"Stop", "Stop", true},
      {"CompareCheck", "Compare methods", true},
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
  QCOMPARE(form_->windowTitle(), QStringLiteral("netrel: reliable network design"));
  QWidget* w = Find<QWidget>(name);
  QString shown;
  if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) shown = edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
  QCOMPARE(shown.remove(QLatin1Char('&')), text);
  QCOMPARE(w->isVisible(), visible);
}

void Unit1Test::fieldsSayWhatTheyTake() {
  // Every field of the design and of the test commands has a tooltip with its range.
  for (QLineEdit* edit : form_->findChildren<QLineEdit*>()) {
    if (edit->objectName().isEmpty() || edit->objectName().startsWith(QLatin1String("qt_"))) {
      continue;
    }
    QVERIFY2(!edit->toolTip().isEmpty(), qPrintable(edit->objectName()));
  }
  for (const char* name : {"Edit1", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9",
                           "LinkPEdit", "Edit3", "Edit10", "Edit11"}) {
    QVERIFY2(Edit(QLatin1String(name))->toolTip().contains(QStringLiteral("..")), name);
  }
  // Alt and a letter reach the design's fields.
  QCOMPARE(Find<QLabel>(QStringLiteral("Label1"))->buddy(), Edit(QStringLiteral("Edit1")));
  QVERIFY(Find<QLabel>(QStringLiteral("Label1"))->text().contains(QLatin1Char('&')));
  // The grids name their rows.
  auto* population = Find<QTableView>(QStringLiteral("SG2"));
  QCOMPARE(population->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("Rels"));
  QCOMPARE(population->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("Diams"));
  QCOMPARE(population->model()->columnCount(), 100);
  QCOMPARE(population->editTriggers(), QAbstractItemView::NoEditTriggers);
  auto* log = Find<QTableView>(QStringLiteral("SG4"));
  QCOMPARE(log->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("TimeOrig"));
  QCOMPARE(log->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("Rel"));
  QCOMPARE(log->model()->columnCount(), 0);
}

void Unit1Test::layoutFitsWithoutOverlap_data() {
  QTest::addColumn<QSize>("size");
  QTest::addColumn<bool>("tests");
  QTest::newRow("default size") << QSize() << false;
  QTest::newRow("1280 x 800") << QSize(1280, 800) << false;
  QTest::newRow("800 x 600") << QSize(800, 600) << false;
  QTest::newRow("800 x 600, test commands") << QSize(800, 600) << true;
  QTest::newRow("1280 x 800, test commands") << QSize(1280, 800) << true;
  QTest::newRow("1600 x 1200, test commands") << QSize(1600, 1200) << true;
  QTest::newRow("smallest") << QSize(1, 1) << false;
  QTest::newRow("smallest, test commands") << QSize(1, 1) << true;
}

void Unit1Test::layoutFitsWithoutOverlap() {
  QFETCH(QSize, size);
  QFETCH(bool, tests);
  if (tests) ShowTestCommands();
  if (size.isValid()) form_->resize(size);
  QTest::qWait(50);
  // The window never needs more than an 800 x 600 screen.
  QVERIFY2(form_->minimumSizeHint().width() <= 800 && form_->minimumSizeHint().height() <= 600,
           qPrintable(QStringLiteral("%1 x %2")
                          .arg(form_->minimumSizeHint().width())
                          .arg(form_->minimumSizeHint().height())));
  if (!size.isValid()) {
    QVERIFY(form_->width() <= 1280 && form_->height() <= 800);
  }
  QCOMPARE(Overlaps(form_.get()), QString());
  for (const char* name :
       {"Button5", "Button6", "DesignSearchButton", "Stop", "SG2", "SG4", "Views"}) {
    QWidget* w = Find<QWidget>(QLatin1String(name));
    QVERIFY2(w->isVisible() && w->width() > 0 && w->height() > 0, name);
  }
}

void Unit1Test::enlargingGrowsTheGridsAndViews() {
  form_->resize(1280, 800);
  QTest::qWait(50);
  const QSize grid = Find<QWidget>(QStringLiteral("SG2"))->size();
  const QSize log = Find<QWidget>(QStringLiteral("SG4"))->size();
  const QSize views = Find<QWidget>(QStringLiteral("Views"))->size();
  form_->resize(1600, 1200);
  QTest::qWait(50);
  QVERIFY(Find<QWidget>(QStringLiteral("SG2"))->width() > grid.width());
  QVERIFY(Find<QWidget>(QStringLiteral("SG4"))->width() > log.width());
  QVERIFY(Find<QWidget>(QStringLiteral("Views"))->width() > views.width());
  QVERIFY(Find<QWidget>(QStringLiteral("Views"))->height() > views.height());
}

void Unit1Test::tabReachesTheGridsAndLeavesThem() {
  // Both grids hold cells, so a grid that took Tab for its own would keep the focus.
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  Edit(QStringLiteral("Edit1"))->setFocus();
  QStringList order;
  for (int i = 0; i < 120; ++i) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    order << focused->objectName();
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  for (const char* grid : {"SG2", "SG4"}) {
    const int at = order.indexOf(QLatin1String(grid));
    QVERIFY2(at >= 0, qPrintable(grid + QStringLiteral(" never reached: ") + order.join(' ')));
    QVERIFY2(order[at + 1] != QLatin1String(grid), qPrintable(order.join(' ')));
  }
}

void Unit1Test::tabLeavesWhatIsShown_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<bool>("tests");
  QTest::newRow("fresh start") << false << false;
  QTest::newRow("fresh start, test commands shown") << false << true;
  QTest::newRow("loaded network") << true << true;
}

// Focus passing through every control, the population grid included, changes nothing shown:
// only a click or a key that selects draws another network.
void Unit1Test::tabLeavesWhatIsShown() {
  QFETCH(bool, load);
  QFETCH(bool, tests);
  if (tests) ShowTestCommands();
  if (load) {
    file_ = DataFile("petersen.txt");
    QVERIFY(Run(QStringLiteral("Load")));
    QVERIFY(WaitForCurve());
  }
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  auto* curve = Find<NetworkPanel>(QStringLiteral("NetworkPanel"))->Curve();
  const QString caption = view->Caption();
  const QString message = view->Message();
  const int nodes = view->Nodes();
  const QString title = curve->chart()->title();
  const int points = curve->Drawn().size();
  QVERIFY(load ? caption.startsWith(QStringLiteral("petersen.txt: 10 nodes")) : nodes == 0);
  Edit(QStringLiteral("LinkPEdit"))->setFocus();
  QStringList order;
  for (int i = 0; i < 150; ++i) {
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    order << focused->objectName();
    QTest::keyClick(focused, Qt::Key_Tab);
    const QString where = QStringLiteral("Tab %1, from %2").arg(i + 1).arg(order.last());
    QVERIFY2(view->Caption() == caption, qPrintable(where + ": " + view->Caption()));
    QVERIFY2(view->Message() == message, qPrintable(where + ": " + view->Message()));
    QVERIFY2(view->Nodes() == nodes, qPrintable(where));
    QVERIFY2(curve->chart()->title() == title, qPrintable(where));
    QVERIFY2(curve->Drawn().size() == points, qPrintable(where));
  }
  QVERIFY2(order.contains(QStringLiteral("SG2")), qPrintable(order.join(' ')));
  // A key that selects still draws what it selects: here a population not built yet.
  auto* grid = Find<QTableView>(QStringLiteral("SG2"));
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Right);
  QCOMPARE(view->Message(), QStringLiteral("This population is not there yet"));
}

namespace {

// The letter after '&' in text, lower case; none for no mnemonic or a "&&".
QChar Mnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return {};
}

}  // namespace

// Alt and a letter reaches one control: the menus' titles first, then every label's buddy
// and every button of the window, the test commands' dock included; within a menu, one
// action per letter.
void Unit1Test::everyMnemonicHasOneOwner() {
  QMap<QChar, QStringList> owners;
  const auto own = [&owners](const QString& text, const QString& who) {
    if (const QChar letter = Mnemonic(text); !letter.isNull()) owners[letter] << who;
  };
  for (QAction* menu : form_->menuBar()->actions()) {
    own(menu->text(), QStringLiteral("menu ") + menu->text());
    QMap<QChar, QStringList> inMenu;
    for (QAction* action : menu->menu()->actions()) {
      if (const QChar letter = Mnemonic(action->text()); !letter.isNull()) {
        inMenu[letter] << action->text();
      }
    }
    for (const QStringList& actions : inMenu) {
      QVERIFY2(actions.size() == 1, qPrintable(menu->text() + ": " + actions.join(", ")));
    }
  }
  for (QLabel* label : form_->findChildren<QLabel*>()) {
    if (label->buddy()) own(label->text(), QStringLiteral("label ") + label->text());
  }
  for (QAbstractButton* button : form_->findChildren<QAbstractButton*>()) {
    own(button->text(), QStringLiteral("button ") + button->text());
  }
  QVERIFY(owners.size() > 10);  // the collection found the window's controls
  for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
    QVERIFY2(it.value().size() == 1,
             qPrintable(QStringLiteral("Alt+%1: ").arg(it.key()) + it.value().join(", ")));
  }
  // Alt+N is the Network menu's: it never takes the focus to Mutation Prob.
  QCOMPARE(Mnemonic(Find<QMenu>(QStringLiteral("Network1"))->title()), QLatin1Char('n'));
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  Edit(QStringLiteral("Edit1"))->setFocus();
  QTest::keyClick(form_.get(), Qt::Key_N, Qt::AltModifier);
  QVERIFY(QApplication::focusWidget() != Edit(QStringLiteral("Edit5")));
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// Texts longer than the status bar leave each label its room: the run's name never takes the
// status line's, and the results' lines wrap instead of being cut.
void Unit1Test::longStatusTextsKeepTheirRoom() {
  form_->resize(800, 600);
  SmallRunFields();
  Type(QStringLiteral("SeedEdit"), QStringLiteral("18446744073709551615"));
  QVERIFY(Run(QStringLiteral("Button6")));
  auto* status = Find<QLabel>(QStringLiteral("StatusLine"));
  auto* run = Find<QLabel>(QStringLiteral("RunLabel"));
  const QString longText = QStringLiteral(
      "The best design (reliability 0.99858212345, length "
      "8997 km) was saved to /a/rather/long/folder/name/"
      "of/the/user/best-design-over-the-sites.gml");
  status->setText(longText);
  QTest::qWait(0);
  QApplication::processEvents();
  const int bar = form_->statusBar()->width();
  QVERIFY2(run->width() <= bar * 0.45 + 1, qPrintable(QString::number(run->width())));
  QVERIFY2(status->width() >= bar / 2, qPrintable(QString::number(status->width())));
  // Whole in the tooltips.
  QVERIFY(run->toolTip().startsWith(RunName()));
  // The facts of the run wrap to as many lines as they need.
  auto* facts = Find<QLabel>(QStringLiteral("RunFacts"));
  QVERIFY(facts->text().contains(QStringLiteral("18446744073709551615")));
  QTRY_VERIFY2(facts->height() >= facts->heightForWidth(facts->width()),
               qPrintable(QStringLiteral("%1 < %2")
                              .arg(facts->height())
                              .arg(facts->heightForWidth(facts->width()))));
  QVERIFY(facts->heightForWidth(facts->width()) > facts->fontMetrics().height());
}

void Unit1Test::testCommandsFitBesideTheViews() {
  form_->resize(1280, 800);
  ShowTestCommands();
  QTest::qWait(50);
  QVERIFY(Find<QWidget>(QStringLiteral("TestPanel"))->isVisible());
  QVERIFY2(form_->width() <= 1280, qPrintable(QString::number(form_->width())));
  QCOMPARE(Overlaps(form_.get()), QString());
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
  QCOMPARE(Edit(QStringLiteral("LinkPEdit"))->text(), cost);

  // The defaults convert as they stand, and reals come back in the locale's form.
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 7"));
  const QString rel = Population()->Cell(0, 0);
  QVERIFY2(rel.startsWith(QStringLiteral("0") + QLocale().decimalPoint()), qPrintable(rel));
}

void Unit1Test::costFieldShowsBudget_data() {
  QTest::addColumn<QString>("cost");
  QTest::addColumn<QString>("budget");
  QTest::addColumn<QString>("status");
  QTest::newRow("50 %") << "50"
                        << "E = 112" << QString();
  QTest::newRow("default") << "0.5"
                           << "E = 35" << QString();
  QTest::newRow("decimal comma") << "0,5"
                                 << "E = 35" << QString();
  QTest::newRow("all pairs") << "100"
                             << "E = 190" << QString();
  QTest::newRow("negative") << "-10"
                            << "E = 20" << QString();
  // Never more links than node pairs, and the status line says so at once.
  QTest::newRow("above 100") << "150"
                             << "E = 190"
                             << "Cost (%): 150 is above 100, so the link budget is every node "
                                "pair: E = 190";
}

void Unit1Test::costFieldShowsBudget() {
  QFETCH(QString, cost);
  QFETCH(QString, budget);
  QFETCH(QString, status);
  Type(QStringLiteral("Edit6"), cost);
  QCOMPARE(Caption(QStringLiteral("Label19")), budget);
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Status(), status);
}

void Unit1Test::budgetFollowsNodesAndLinks() {
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));
  Type(QStringLiteral("Edit1"), QStringLiteral("10"));  // 45 pairs: 35 + 5
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 40"));
  Type(QStringLiteral("Edit2"), QStringLiteral("15"));  // 15 + 15
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 30"));
}

void Unit1Test::typingSaysWhyTheBudgetIsUnknown() {
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));

  // A field on its way to a number shows no budget of other fields: E is unknown, and the
  // status line says why, without a box in the way of the typing.
  Type(QStringLiteral("Edit6"), QString());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = ?"));
  QVERIFY2(Status().contains(QStringLiteral("Cost (%)")), qPrintable(Status()));

  Type(QStringLiteral("Edit6"), QStringLiteral("5"));
  Type(QStringLiteral("Edit1"), QStringLiteral("2O"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = ?"));
  QVERIFY2(Status().contains(QStringLiteral("Number of Vertex: '2O'")), qPrintable(Status()));

  Type(QStringLiteral("Edit1"), QStringLiteral("20"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 42"));
  QCOMPARE(Status(), QString());
  QCOMPARE(messages_, QStringList());  // never a box while typing
}

void Unit1Test::fieldsRememberedBetweenSessions() {
  Type(QStringLiteral("Edit1"), QStringLiteral("12"));
  Type(QStringLiteral("Edit6"), QStringLiteral("40"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("99"));
  Type(QStringLiteral("Edit11"), QStringLiteral("0.25"));
  Find<QCheckBox>(QStringLiteral("CompareCheck"))->setChecked(false);
  auto* method = Find<QComboBox>(QStringLiteral("DesignMethodBox"));
  method->setCurrentIndex(method->findText(QStringLiteral("frontier")));
  form_->close();

  NewForm(true);
  QCOMPARE(Edit(QStringLiteral("Edit1"))->text(), QStringLiteral("12"));
  QCOMPARE(Edit(QStringLiteral("Edit6"))->text(), QStringLiteral("40"));
  // A fixed seed would repeat every later run without a word: the field starts at the clock.
  QCOMPARE(Edit(QStringLiteral("SeedEdit"))->text(), QString());
  QCOMPARE(Edit(QStringLiteral("Edit11"))->text(), QStringLiteral("0.25"));
  QVERIFY(!Find<QCheckBox>(QStringLiteral("CompareCheck"))->isChecked());
  QCOMPARE(Find<QComboBox>(QStringLiteral("DesignMethodBox"))->currentText(),
           QStringLiteral("frontier"));
  // The budget is that of the remembered fields: 12 nodes, 66 pairs, 35 + 40 % of 31.
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 47"));

  // A window that was not closed keeps nothing.
  Type(QStringLiteral("Edit1"), QStringLiteral("14"));
  NewForm(true);
  QCOMPARE(Edit(QStringLiteral("Edit1"))->text(), QStringLiteral("12"));
}

// ---------------------------------------------------------------- population and run

void Unit1Test::generatePopulationFillsColumns() {
  Type(QStringLiteral("SeedEdit"), QStringLiteral("3"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 35"));
  PopulationModel* population = Population();
  for (int c = 0; c < 30; ++c) {
    bool isReal = false, isInt = false;
    const double rel = population->Cell(c, 0).toDouble(&isReal);
    const int diam = population->Cell(c, 1).toInt(&isInt);
    QVERIFY2(isReal && rel > 0 && rel <= 1, qPrintable(population->Cell(c, 0)));
    QVERIFY2(isInt && diam >= 1 && diam <= 5, qPrintable(population->Cell(c, 1)));
    // Reliabilities to 17 significant digits.
    QCOMPARE(population->Cell(c, 0), Rel17(population->Population(false)->Pr[c]));
  }
  QCOMPARE(population->Cell(30, 0), QString());
  // The best individual stands out.
  const int best = population->Best(false);
  QVERIFY(best >= 0);
  const QModelIndex bestCell = population->index(0, best);
  QVERIFY(population->data(bestCell, Qt::FontRole).value<QFont>().bold());
  QVERIFY(!population->data(population->index(0, (best + 1) % 30), Qt::FontRole).isValid());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
  QVERIFY2(RunName().startsWith(QStringLiteral("Run 1: Generate P, 20 nodes, 35 links, seed 3")),
           qPrintable(RunName()));
  QVERIFY2(RunName().contains(QStringLiteral("finished")), qPrintable(RunName()));
}

void Unit1Test::largePopulationShownWhole() {
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("120"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  QVERIFY(Run(QStringLiteral("Button5")));
  PopulationModel* population = Population();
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

  LogModel* log = Log();
  QCOMPARE(log->columnCount(), 36);
  for (int k = 1; k <= 36; ++k) {
    const QString header =
        (k % 2 ? QStringLiteral("cr") : QStringLiteral("mut")) + QString::number(k);
    QCOMPARE(log->Cell(k, 0), header);
    QCOMPARE(log->headerData(k - 1, Qt::Horizontal, Qt::DisplayRole).toString(), header);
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
  // The window says that the evaluation times are summed over the threads.
  QVERIFY(Find<QLabel>(QStringLiteral("Label18"))->toolTip().contains(QStringLiteral("threads")));
  QVERIFY(Caption(QStringLiteral("TimesNote")).contains(QStringLiteral("summed over all threads")));
  PopulationModel* population = Population();
  for (int c = 0; c < 6; ++c) {
    QVERIFY(!population->Cell(c, 2).isEmpty());
    QVERIFY(population->Cell(c, 3).toInt() <= 6);
  }
  QCOMPARE(Caption(QStringLiteral("Label20")), QStringLiteral("Prob: ") + population->Cell(5, 2));
  // Prob is the last child placed; the best of the final population is stated beside it.
  int best = 0;
  for (int c = 1; c < 6; ++c) {
    if (population->Cell(c, 2).toDouble() > population->Cell(best, 2).toDouble()) best = c;
  }
  QCOMPARE(Caption(QStringLiteral("BestLabel")),
           QStringLiteral("Best: %1, individual %2")
               .arg(QString::number(population->Cell(best, 2).toDouble(), 'g', 6))
               .arg(best + 1));
  const QString facts = Caption(QStringLiteral("RunFacts"));
  for (const char* fact : {"Seed 7", "p = 0.5", "method factoring", "10 nodes", "14 links",
                           "population 6", "3 generations"}) {
    QVERIFY2(facts.contains(QLatin1String(fact)), qPrintable(facts));
  }

  // The same parameters and seed without a window give the same log.
  netrel::RunSettings headless;
  headless.VertexCount = 10;
  headless.EdgeCount = 14;
  headless.PopSize = 6;
  headless.MaxDiam = 6;
  headless.TourSize = 2;
  headless.IterCount = 3;
  headless.MutProb = 0.005;
  headless.Cost = 50;
  headless.Seed = 7;
  LogObserver observer;
  netrel::RunState state;
  netrel::RunEvolution(netrel::CheckRunSettings(headless), state, &observer);
  QCOMPARE(int(observer.operations.size()), 36);
  for (const netrel::OperationRecord& op : observer.operations) {
    QCOMPARE(log->Cell(op.Column, 0), QString::fromStdString(op.Header));
    QCOMPARE(log->Cell(op.Column, 3), QString::number(op.Edges));
    QCOMPARE(log->Cell(op.Column, 4), Rel17(op.Rel));
  }
  QCOMPARE(dcut, int(state.DCutCount));
  QCOMPARE(rcut, int(state.RCutCount));
  QCOMPARE(approved, int(state.ApprovedCount));
  for (int c = 0; c < 6; ++c) QCOMPARE(population->Cell(c, 2), Rel17(state.CurPop.Pr[c]));
}

void Unit1Test::sameSeedRepeatsTheRun() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QStringList first;
  for (int k = 1; k <= 36; ++k) first << Log()->Cell(k, 3) + QLatin1Char('/') + Log()->Cell(k, 4);
  QVERIFY(Run(QStringLiteral("Button6")));
  QStringList second;
  for (int k = 1; k <= 36; ++k) {
    second << Log()->Cell(k, 3) + QLatin1Char('/') + Log()->Cell(k, 4);
  }
  QCOMPARE(second, first);
  QVERIFY2(RunName().startsWith(QStringLiteral("Run 2: START GENALG")), qPrintable(RunName()));

  // A seed from the clock is named, and typed in it repeats that run.
  Type(QStringLiteral("SeedEdit"), QString());
  QVERIFY(Run(QStringLiteral("Button6")));
  const QRegularExpressionMatch drawn =
      QRegularExpression(QStringLiteral("seed (\\d+) from the clock")).match(RunName());
  QVERIFY2(drawn.hasMatch(), qPrintable(RunName()));
  QVERIFY2(
      Caption(QStringLiteral("RunFacts")).startsWith(QStringLiteral("Seed ") + drawn.captured(1)),
      qPrintable(Caption(QStringLiteral("RunFacts"))));
  QStringList clock;
  for (int k = 1; k <= 36; ++k) clock << Log()->Cell(k, 3) + QLatin1Char('/') + Log()->Cell(k, 4);
  Type(QStringLiteral("SeedEdit"), drawn.captured(1));
  QVERIFY(Run(QStringLiteral("Button6")));
  QStringList repeated;
  for (int k = 1; k <= 36; ++k) {
    repeated << Log()->Cell(k, 3) + QLatin1Char('/') + Log()->Cell(k, 4);
  }
  QCOMPARE(repeated, clock);
}

void Unit1Test::iterationsZeroGrowsTheLog() {
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  Type(QStringLiteral("Edit9"), QStringLiteral("0"));
  QVERIFY(Run(QStringLiteral("Button6")));
  QCOMPARE(Log()->columnCount(), 6);
  QCOMPARE(Log()->Cell(1, 0), QStringLiteral("cr1"));
  QCOMPARE(Log()->Cell(6, 0), QStringLiteral("mut6"));
  QCOMPARE(CountIn(Caption(QStringLiteral("Label26"))) +
               CountIn(Caption(QStringLiteral("Label27"))) +
               CountIn(Caption(QStringLiteral("Label28"))),
           6);
}

void Unit1Test::refusedCommandsShowTheirMessage_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("population of one") << "Button6"
                                     << "Edit4"
                                     << "1"
                                     << "Size of Population: 1 is outside 2..65535";
  QTest::newRow("not a number") << "Button6"
                                << "Edit2"
                                << "3a"
                                << "Number of Edges: '3a' is not a whole number";
  QTest::newRow("above 65535") << "Button6"
                               << "Edit9"
                               << "70000"
                               << "Iterations: 70000 is outside 0..65535";
  QTest::newRow("above 65535, Generate P") << "Button5"
                                           << "Edit1"
                                           << "65536"
                                           << "Number of Vertex: 65536 is outside";
  QTest::newRow("real not a number") << "Button5"
                                     << "Edit5"
                                     << "half"
                                     << "Mutation Prob.: 'half' is not a number";
  QTest::newRow("tournament of none") << "Button6"
                                      << "Edit8"
                                      << "0"
                                      << "Tournament: 0 is outside 1..";
  QTest::newRow("tournament above the population") << "Button6"
                                                   << "Edit8"
                                                   << "31"
                                                   << "Tournament: 31 is outside 1..30";
  QTest::newRow("negative seed") << "Button6"
                                 << "SeedEdit"
                                 << "-4"
                                 << "Seed: -4 is outside";
  QTest::newRow("link reliability above 1") << "Button6"
                                            << "LinkPEdit"
                                            << "1.5"
                                            << "Link reliability: 1.5 is outside 0..1";
}

void Unit1Test::refusedCommandsShowTheirMessage() {
  QFETCH(QString, button);
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  Preset(field, text);  // no change handler: the window as it opened
  QVERIFY(!Run(button));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  QVERIFY(!form_->Running());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
  QCOMPARE(Log()->columnCount(), 0);
  QCOMPARE(Population()->Cell(0, 0), QString());
  QCOMPARE(RunName(), QString());  // no command ran
}

void Unit1Test::costAbove100TakesEveryPair() {
  SmallRunFields();  // 10 nodes: 45 pairs
  Preset(QStringLiteral("Edit6"), QStringLiteral("150"));
  QVERIFY(Run(QStringLiteral("Button6")));
  QCOMPARE(messages_, QStringList{QStringLiteral(
                          "Cost (%): 150 is above 100, so the link budget is every node pair: "
                          "E = 45")});
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 45"));
  QCOMPARE(Log()->Cell(36, 0), QStringLiteral("mut36"));
  for (int k = 1; k <= 36; ++k) QVERIFY(Log()->Cell(k, 3).toInt() <= 45);
}

void Unit1Test::designControlsReachTheRun() {
  // The same population at a higher link reliability is more reliable, individual by
  // individual: the field reaches the run.
  Type(QStringLiteral("Edit1"), QStringLiteral("8"));
  Type(QStringLiteral("Edit2"), QStringLiteral("10"));
  Type(QStringLiteral("Edit4"), QStringLiteral("4"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("11"));
  QVERIFY(Run(QStringLiteral("Button5")));
  const netrel::PopPrDiam atHalf = *Population()->Population(false);
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  auto* method = Find<QComboBox>(QStringLiteral("DesignMethodBox"));
  QCOMPARE(method->currentText(), QStringLiteral("factoring"));
  method->setCurrentIndex(method->findText(QStringLiteral("frontier")));
  QVERIFY(Run(QStringLiteral("Button5")));
  const netrel::PopPrDiam& atNine = *Population()->Population(false);
  QCOMPARE(atNine.Diam, atHalf.Diam);
  for (std::size_t i = 0; i < atHalf.Pr.size(); ++i) QVERIFY(atNine.Pr[i] > atHalf.Pr[i]);

  // Without comparing methods the run gives the same verdicts and reliabilities.
  SmallRunFields();
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.5"));
  QVERIFY(Run(QStringLiteral("Button6")));
  QStringList compared;
  for (int k = 1; k <= 36; ++k)
    compared << Log()->Cell(k, 3) + QLatin1Char('/') + Log()->Cell(k, 4);
  auto* compare = Find<QCheckBox>(QStringLiteral("CompareCheck"));
  QVERIFY(compare->isChecked());
  QVERIFY(!compare->toolTip().isEmpty());
  compare->setChecked(false);
  QVERIFY(Run(QStringLiteral("Button6")));
  // A mutant that its check turned down has no value in design mode: the check stopped short
  // of it. Every other operation logs the same links and reliability.
  QStringList single;
  for (int k = 1; k <= 36; ++k) {
    const QString rel = Log()->Cell(k, 4);
    const bool turnedDown = rel == QLatin1String("not computed");
    if (turnedDown) QVERIFY2(Log()->Cell(k, 0).startsWith(QLatin1String("mut")), qPrintable(rel));
    single << Log()->Cell(k, 3) + QLatin1Char('/') +
                  (turnedDown ? compared[k - 1].section('/', 1) : rel);
  }
  QCOMPARE(single, compared);
}

// The answer of a run is its best design: selected in the grid and drawn with its curve, as
// a run over sites does; the convergence of the run stays in view beside it.
void Unit1Test::aRunDrawsItsBestDesign() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  const netrel::PopPrDiam* final = Population()->Population(true);
  QVERIFY(final);
  const std::size_t best = netrel::BestIndividual(*final);
  auto* grid = Find<QTableView>(QStringLiteral("SG2"));
  QCOMPARE(grid->currentIndex().row(), PopulationModel::kFinalRel);
  QCOMPARE(grid->currentIndex().column(), static_cast<int>(best));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QVERIFY2(
      view->Caption().startsWith(QStringLiteral("Final population, individual %1: ").arg(best + 1)),
      qPrintable(view->Caption()));
  QVERIFY2(view->Caption().contains(Rel17(final->Pr[best])), qPrintable(view->Caption()));
  QVERIFY(WaitForCurve());
  QCOMPARE(Find<QTabWidget>(QStringLiteral("Views"))->currentWidget()->objectName(),
           QStringLiteral("ConvergenceChart"));
}

void Unit1Test::unreachableDiameterSaysWhichFields() {
  // A network of 30 nodes and 29 links never has a hop diameter of 1, which takes every pair
  // linked: the population cannot be drawn nor built, and the message names the fields to
  // change.
  Type(QStringLiteral("Edit1"), QStringLiteral("30"));
  Type(QStringLiteral("Edit2"), QStringLiteral("29"));
  Type(QStringLiteral("Edit4"), QStringLiteral("2"));
  Type(QStringLiteral("Edit7"), QStringLiteral("1"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("Button5"));
  // The tries are counted while it searches.
  QTRY_VERIFY_WITH_TIMEOUT(
      Find<QProgressBar>(QStringLiteral("Progress"))->format().contains(QStringLiteral("tries")),
      kCommandTimeoutMs);
  QVERIFY(ended.wait(kCommandTimeoutMs));
  QCOMPARE(ended.first().first().toBool(), false);
  QCOMPARE(messages_.size(), 1);
  for (const char* words :
       {"Diameter", "Number of Vertex 30", "Number of Edges 29", "Diameter 1"}) {
    QVERIFY2(messages_[0].contains(QLatin1String(words)), qPrintable(messages_[0]));
  }
  QVERIFY2(RunName().contains(QStringLiteral("failed")), qPrintable(RunName()));
}

void Unit1Test::constructedPopulationIsNoticedOnce() {
  // 30 nodes and 34 links: a random network this sparse almost never has a hop diameter of
  // 4, while a spanning tree within 2 links of a centre always has; the individuals are
  // built that way once the random draws give up, and the run says so once.
  Type(QStringLiteral("Edit1"), QStringLiteral("30"));
  Type(QStringLiteral("Edit2"), QStringLiteral("34"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  Type(QStringLiteral("Edit7"), QStringLiteral("4"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("5"));
  QStringList progressTexts;
  auto* progress = Find<QProgressBar>(QStringLiteral("Progress"));
  connect(progress, &QProgressBar::valueChanged, this, [&] { progressTexts << progress->text(); });
  QVERIFY(Run(QStringLiteral("Button5")));
  const QString notice = Caption(QStringLiteral("RunNotice"));
  QVERIFY2(notice.startsWith(QStringLiteral("Diameter: no random network")), qPrintable(notice));
  QVERIFY2(!notice.contains(QLatin1Char('\n')), qPrintable(notice));  // said once
  QVERIFY(Find<QLabel>(QStringLiteral("RunNotice"))->isVisibleTo(form_.get()));
  QVERIFY2(progressTexts.filter(QStringLiteral("built to meet the diameter")).size() > 0,
           qPrintable(progressTexts.join(QLatin1Char('|'))));
  // Every individual keeps within the limit.
  for (int i = 0; i < 3; ++i) {
    QVERIFY(Population()->Population(false)->Diam[i] <= 4);
  }
  // A run that needs no construction says nothing.
  Type(QStringLiteral("Edit7"), QStringLiteral("30"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(Caption(QStringLiteral("RunNotice")), QString());
  QVERIFY(!Find<QLabel>(QStringLiteral("RunNotice"))->isVisibleTo(form_.get()));
}

// ---------------------------------------------------------------- long commands end

void Unit1Test::StartSlow(const QString& command) {
  if (command == QLatin1String("Load")) {
    // Factoring on a 10 x 10 grid takes minutes.
    file_ = DataFile("grid10x10.txt");
    ShowTestCommands();
    auto* method = Find<QComboBox>(QStringLiteral("MethodBox"));
    method->setCurrentIndex(method->findText(QStringLiteral("factoring")));
    Click(QStringLiteral("Load"));
    QVERIFY(form_->Running());
    return;
  }
  // 40 nodes and 70 links: every exact evaluation of the initial population takes long.
  Type(QStringLiteral("Edit1"), QStringLiteral("40"));
  Type(QStringLiteral("Edit2"), QStringLiteral("70"));
  Type(QStringLiteral("Edit7"), QStringLiteral("8"));
  Click(command);
  QVERIFY(form_->Running());
  QTRY_VERIFY_WITH_TIMEOUT(Find<QProgressBar>(QStringLiteral("Progress"))
                               ->format()
                               .contains(QStringLiteral("Initial population: reliability")),
                           kCommandTimeoutMs);
}

void Unit1Test::stopAndCloseEndLongCommands_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("close");
  for (const char* command : {"Button5", "Button6", "Load"}) {
    QTest::addRow("%s, Stop", command) << command << false;
    QTest::addRow("%s, close", command) << command << true;
  }
}

void Unit1Test::stopAndCloseEndLongCommands() {
  QFETCH(QString, command);
  QFETCH(bool, close);
  StartSlow(command);
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  if (close) {
    form_->close();
    QCOMPARE(dialogs_.questions.size(), 1);
    // The window closes as the command ends.
    QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
    QVERIFY(!form_->isVisible());
  } else {
    Click(QStringLiteral("Stop"));
    QVERIFY(!Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());  // no second request
    QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
    QVERIFY(!form_->Running());
    QVERIFY2(Status().contains(QStringLiteral("stopped"), Qt::CaseInsensitive),
             qPrintable(Status()));
    QVERIFY(Find<QPushButton>(QStringLiteral("Button5"))->isEnabled());
  }
  QCOMPARE(ended.size(), 1);
  QCOMPARE(ended.first().first().toBool(), false);
  QCOMPARE(messages_, QStringList());
  // A stopped command leaves no figures that look like its result.
  QCOMPARE(Population()->Cell(0, 0), QString());
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QString());
}

void Unit1Test::loadDrawsAtOnceAndAStopKeepsTheDrawing() {
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  StartSlow(QStringLiteral("Load"));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  // The 10 x 10 grid is drawn while its evaluation runs, before any value.
  QTRY_VERIFY_WITH_TIMEOUT(view->Nodes() == 100, kCommandTimeoutMs);
  QVERIFY(form_->Running());
  QCOMPARE(view->Links(), 180);
  QVERIFY2(view->Caption().startsWith(QStringLiteral("grid10x10.txt: 100 nodes, 180 links")),
           qPrintable(view->Caption()));
  QVERIFY2(view->Caption().contains(QStringLiteral("computing its reliability")),
           qPrintable(view->Caption()));
  QCOMPARE(Find<QTabWidget>(QStringLiteral("Views"))->currentWidget()->objectName(),
           QStringLiteral("NetworkPanel"));
  QVERIFY(Find<NetworkPanel>(QStringLiteral("NetworkPanel"))->Curve()->Empty());
  Click(QStringLiteral("Stop"));
  QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
  QVERIFY(!form_->Running());
  // The drawing stays and says that no value was computed.
  QCOMPARE(view->Nodes(), 100);
  QVERIFY2(view->Caption().contains(QStringLiteral("no reliability was computed")),
           qPrintable(view->Caption()));
  QVERIFY2(!view->Caption().contains(QStringLiteral("computing")), qPrintable(view->Caption()));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QString());
  // A failed read shows no drawing at all.
  file_ = DataFile("bad_value.edges");
  QVERIFY(!Run(QStringLiteral("Load")));
  QVERIFY(view->Empty());
}

void Unit1Test::closingAsksFirst() {
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  StartSlow(QStringLiteral("Button5"));
  dialogs_.answer = false;
  form_->close();
  QCOMPARE(dialogs_.questions.size(), 1);
  QVERIFY2(dialogs_.questions[0].contains(QStringLiteral("Generate P")),
           qPrintable(dialogs_.questions[0]));
  // What the refused close may have posted is handled first. The answer was no: the command
  // goes on, not asked to stop (Stop is still offered) and not ended.
  QCoreApplication::processEvents();
  QVERIFY(form_->isVisible());
  QVERIFY(form_->Running());
  QVERIFY(Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());
  QCOMPARE(ended.size(), 0);
  Click(QStringLiteral("Stop"));
  QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
  QVERIFY(!form_->Running());
  // Nothing runs: the window closes without a question.
  form_->close();
  QCOMPARE(dialogs_.questions.size(), 1);
  QVERIFY(!form_->isVisible());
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
  for (const char* name : {"Edit1", "Edit6", "Edit9", "SeedEdit", "LinkPEdit"}) {
    QVERIFY2(!Edit(QLatin1String(name))->isEnabled(), name);
  }
  QVERIFY(Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());

  QTRY_COMPARE_WITH_TIMEOUT(Log()->Cell(2, 0), QStringLiteral("mut2"), kCommandTimeoutMs);
  QTRY_VERIFY(Find<QProgressBar>(QStringLiteral("Progress"))->value() > 0);
  QTRY_VERIFY(Caption(QStringLiteral("Label20")).startsWith(QStringLiteral("Prob: ")));
  // Once operations come, the status line tells of them and no longer of the initial
  // population.
  QTRY_VERIFY2(Status().contains(QStringLiteral("Generation ")), qPrintable(Status()));
  QVERIFY2(!Status().contains(QStringLiteral("Initial population")), qPrintable(Status()));
  Click(QStringLiteral("Stop"));
  QVERIFY(ended.wait(kStopTimeoutMs));
  QCOMPARE(ended.first().first().toBool(), false);

  QCOMPARE(messages_, QStringList());
  // Where the run stood, in words: the bar's placeholders filled, the generations reached.
  QVERIFY2(Status().startsWith(QStringLiteral("Stopped at Generation ")), qPrintable(Status()));
  QVERIFY2(!Status().contains(QLatin1Char('%')), qPrintable(Status()));
  QVERIFY2(
      Find<QProgressBar>(QStringLiteral("Progress"))->text().endsWith(QStringLiteral("(stopped)")),
      qPrintable(Find<QProgressBar>(QStringLiteral("Progress"))->text()));
  QVERIFY2(RunName().contains(QStringLiteral("stopped")), qPrintable(RunName()));
  const int logged = Log()->columnCount();
  QVERIFY(logged >= 2 && logged < 30000);
  QCOMPARE(Log()->Cell(logged, 0),
           (logged % 2 ? QStringLiteral("cr") : QStringLiteral("mut")) + QString::number(logged));
  QVERIFY(!Population()->Cell(29, 0).isEmpty());  // the initial population
  QCOMPARE(Population()->Cell(0, 2), QString());  // no final one
  QCOMPARE(Caption(QStringLiteral("Label15")), QStringLiteral("Time: "));
  QVERIFY(!Find<QLabel>(QStringLiteral("Label26"))->isVisible());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  QVERIFY(Find<QPushButton>(QStringLiteral("Button6"))->isEnabled());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());

  // The window has its state back.
  Type(QStringLiteral("Edit6"), QStringLiteral("50"));
  QCOMPARE(Caption(QStringLiteral("Label19")), QStringLiteral("E = 112"));
}

void Unit1Test::aNewRunClearsTheLastOnesFigures() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QVERIFY(form_->SelectIndividual(true, 0));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QVERIFY(!view->Empty());
  QVERIFY(!Population()->Cell(0, 2).isEmpty());

  // A second, long run: nothing of the first stays beside its figures.
  Type(QStringLiteral("Edit9"), QStringLiteral("3000"));
  Type(QStringLiteral("Edit4"), QStringLiteral("10"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("Button6"));
  QVERIFY(form_->Running());
  QVERIFY2(RunName().startsWith(QStringLiteral("Run 2: START GENALG")), qPrintable(RunName()));
  QCOMPARE(Population()->Cell(0, 2), QString());
  QCOMPARE(Caption(QStringLiteral("Label15")), QStringLiteral("Time: "));
  QCOMPARE(Caption(QStringLiteral("Label18")), QStringLiteral("Time1: "));
  QCOMPARE(Caption(QStringLiteral("Label20")), QStringLiteral("Prob:"));
  QVERIFY(!Find<QLabel>(QStringLiteral("Label26"))->isVisible());
  QVERIFY(view->Empty());
  QTRY_VERIFY_WITH_TIMEOUT(Log()->columnCount() >= 2, kCommandTimeoutMs);
  Click(QStringLiteral("Stop"));
  QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
  QVERIFY(!form_->Running());
  // Every operation shown is the second run's: numbered from 1 without a gap.
  for (int k = 1; k <= Log()->columnCount(); ++k) {
    QCOMPARE(Log()->Cell(k, 0),
             (k % 2 ? QStringLiteral("cr") : QStringLiteral("mut")) + QString::number(k));
  }
  QCOMPARE(Population()->Cell(0, 2), QString());
  QVERIFY(!Population()->Cell(9, 0).isEmpty());
  QCOMPARE(Population()->Cell(10, 0), QString());  // the first run had 6, this one 10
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

  // A smaller network leaves nothing of the larger one in its rows, the rebuilt rows included.
  Type(QStringLiteral("Edit1"), QStringLiteral("3"));
  Type(QStringLiteral("Edit2"), QStringLiteral("2"));
  Click(QStringLiteral("Button1"));
  QCOMPARE(filled(0), 4);
  QCOMPARE(filled(1), 4);
  QCOMPARE(filled(2), 3);
  QCOMPARE(filled(3), 0);
  QCOMPARE(filled(4), 0);
}

void Unit1Test::failedGenerateLeavesNoNetwork() {
  ShowTestCommands();
  Type(QStringLiteral("Edit1"), QStringLiteral("4"));
  Type(QStringLiteral("Edit2"), QStringLiteral("6"));
  Click(QStringLiteral("Button1"));
  QVERIFY(Run(QStringLiteral("Button4")));
  QVERIFY(Caption(QStringLiteral("Label8")).startsWith(QStringLiteral("Rel: Y")));

  // Seven links do not fit four nodes: the command fails, and neither the grid nor Rel Y/N
  // goes on with the network before it.
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Click(QStringLiteral("Button1"));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(QStringLiteral("Number of Edges")), qPrintable(messages_[0]));
  QCOMPARE(Grid(QStringLiteral("SG1"))->Cell(0, 0), QString());
  QCOMPARE(Caption(QStringLiteral("Label8")), QStringLiteral("Rel:"));
  Click(QStringLiteral("Button4"));
  QCOMPARE(messages_.size(), 2);
  QVERIFY2(messages_[1].contains(QStringLiteral("no network yet")), qPrintable(messages_[1]));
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
  QVERIFY(Run(QStringLiteral("Button4")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Caption(QStringLiteral("Label8")), verdict);
}

void Unit1Test::countDoesNothingBeforeASavedIndividual() {
  ShowTestCommands();
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  form_->Button2Click();
  QVERIFY(!form_->Running());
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
  QVERIFY(Run(QStringLiteral("Button2")));
  QCOMPARE(messages_, QStringList());
  StringGrid* comparison = Grid(QStringLiteral("SG3"));
  QCOMPARE(comparison->Cell(0, 0), QStringLiteral("Original"));
  QCOMPARE(comparison->Cell(1, 0), QStringLiteral("Cumulative"));
  for (int col = 0; col < 2; ++col) {
    QVERIFY(kDuration.match(comparison->Cell(col, 1).mid(6)).hasMatch());
  }
  // The saved individual's reliability by a second way: every state of its links enumerated
  // when there are few, else the frontier method (the run evaluates by factoring).
  const netrel::Graph& saved = form_->Controller().State().SavedIndividual.Gr;
  const double truth =
      netrel::LinkCount(saved) <= 22
          ? static_cast<double>(netrel::testing::EnumeratedReliability(saved))
          : static_cast<double>(
                netrel::EvaluateNetwork(saved, netrel::RelMethod::Frontier, 0).reliability);
  QVERIFY(truth > 0);
  QVERIFY2(std::abs(ProbIn(comparison->Cell(0, 2)) / truth - 1) < 1e-12,
           qPrintable(comparison->Cell(0, 2)));
  // The cumulative evaluation against a required value: R when reached, 0 when not.
  const struct {
    QString required;
    double expected;
  } counts[] = {{RealText(truth / 2), truth}, {RealText(std::min(1.0, truth * 2)), 0.0}};
  for (const auto& count : counts) {
    Type(QStringLiteral("Edit10"), count.required);
    QVERIFY(Run(QStringLiteral("Button2")));
    QVERIFY2(std::abs(ProbIn(comparison->Cell(0, 2)) / truth - 1) < 1e-12,
             qPrintable(comparison->Cell(0, 2)));
    const double cumulative = ProbIn(comparison->Cell(1, 2));
    QVERIFY2(count.expected == 0 ? cumulative == 0 : std::abs(cumulative / truth - 1) < 1e-12,
             qPrintable(count.required + QStringLiteral(": ") + comparison->Cell(1, 2)));
  }
  // The next run's saved individual is another: the comparison goes, and Count waits for it.
  Type(QStringLiteral("Edit9"), QStringLiteral("3000"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("Button6"));
  QCOMPARE(comparison->Cell(0, 0), QString());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
  Click(QStringLiteral("Stop"));
  QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
  QVERIFY(!form_->Running());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Button2"))->isEnabled());
}

void Unit1Test::loadComparesMethods_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("required");
  QTest::addColumn<double>("cumulative");
  // A triangle of links at 0.5 holds together when at least two links work:
  // R = 3 * 0.5^2 * 0.5 + 0.5^3 = 0.5. The cumulative evaluation gives R when it reaches the
  // required value and 0 when it does not.
  for (const char* method : {"factoring", "frontier", "subsets", "auto"}) {
    QTest::addRow("%s, no required value", method) << method << "0" << 0.5;
    QTest::addRow("%s, required reached", method) << method << "0.4" << 0.5;
    QTest::addRow("%s, required above", method) << method << "0.9" << 0.0;
  }
}

void Unit1Test::loadComparesMethods() {
  QFETCH(QString, method);
  QFETCH(QString, required);
  QFETCH(double, cumulative);
  auto* box = Find<QComboBox>(QStringLiteral("MethodBox"));
  QCOMPARE(box->currentText(), QStringLiteral("auto"));  // the others one choice away
  QCOMPARE(box->count(), 4);
  ShowTestCommands();
  box->setCurrentIndex(box->findText(method));
  QCOMPARE(box->currentText(), method);
  file_ = DataFile("triangle.txt");
  Type(QStringLiteral("Edit11"), required);
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  StringGrid* comparison = Grid(QStringLiteral("SG5"));
  QCOMPARE(comparison->Cell(0, 0), QStringLiteral("Original"));
  QCOMPARE(comparison->Cell(1, 0), QStringLiteral("Cumulative"));
  for (int col = 0; col < 2; ++col) {
    const QString time = comparison->Cell(col, 1);
    QVERIFY2(time.startsWith(QStringLiteral("Time: ")) && kDuration.match(time.mid(6)).hasMatch(),
             qPrintable(time));
  }
  QCOMPARE(ProbIn(comparison->Cell(0, 2)), 0.5);
  QCOMPARE(ProbIn(comparison->Cell(1, 2)), cumulative);
}

void Unit1Test::loadUsesTheLocaleSeparator() {
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  NewForm();
  file_ = DataFile("triangle.txt");
  ShowTestCommands();
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QStringLiteral("Prob: 0,5"));
}

namespace {

// The four figures of a "bounds: a <= R <= b, c <= 1 - R <= d" text, in that order; empty when
// the text has none. Near 1 the text gives the bounds of 1 - R alone, "bounds: c <= 1 - R <= d":
// a and b are then 1 - d and 1 - c.
std::vector<double> BoundsIn(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral("bounds: (\\S+) <= R <= (\\S+), (\\S+) <= 1 - R <= (\\S+?)(;|$)"));
  static const QRegularExpression nearOne(
      QStringLiteral("bounds: (\\S+) <= 1 - R <= (\\S+?)(;|$)"));
  if (const QRegularExpressionMatch m = nearOne.match(text); m.hasMatch()) {
    const double low = QLocale().toDouble(m.captured(1)), high = QLocale().toDouble(m.captured(2));
    return {1 - high, 1 - low, low, high};
  }
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return {};
  std::vector<double> figures;
  for (int i = 1; i <= 4; ++i) {
    figures.push_back(QLocale().toDouble(m.captured(i)));
  }
  return figures;
}

}  // namespace

void Unit1Test::loadOffersAnEstimateBeyondExactReach() {
  // A 24 x 24 grid: its frontier would hold about Catalan(24) states, no exact method takes it
  // in a lifetime; auto says so before any evaluation.
  const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("netrel_grid24.txt"));
  netrel::WriteGraphFile(file.toStdString(), netrel::testing::Grid(24, 24, 0.5));
  file_ = file;
  ShowTestCommands();
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));

  // Declined: the drawing stays, says why, and shows no value.
  dialogs_.answer = false;
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(dialogs_.questions.size(), 1);
  QVERIFY2(dialogs_.questions[0].contains(
               QStringLiteral("No exact method can evaluate netrel_grid24.txt within reach")),
           qPrintable(dialogs_.questions[0]));
  QCOMPARE(view->Nodes(), 576);
  QVERIFY2(view->Caption().contains(QStringLiteral("no reliability was computed")),
           qPrintable(view->Caption()));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QString());
  // The bounds all the same, in the caption and under the comparison. A corner has two links:
  // both fail with probability 0.5 * 0.5 and cut it off, so 1 - R >= 0.25 and R <= 0.75, which
  // certified cut bounds must reach.
  const std::vector<double> declined = BoundsIn(view->Caption());
  QVERIFY2(declined.size() == 4, qPrintable(view->Caption()));
  QCOMPARE(BoundsIn(Find<QLabel>(QStringLiteral("LoadBounds"))->text()), declined);
  QVERIFY(0 <= declined[0] && declined[0] <= declined[1] && declined[1] <= 0.75);
  QVERIFY(0.25 <= declined[2] && declined[2] <= declined[3] && declined[3] <= 1);

  // Accepted: the estimate follows as a command of its own, labelled as one, with its interval.
  dialogs_.answer = true;
  dialogs_.questions.clear();
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  QVERIFY(Run(QStringLiteral("Load")));
  QVERIFY(WaitForSignals(ended, 2));
  QVERIFY(ended.last().first().toBool());
  QCOMPARE(dialogs_.questions.size(), 1);
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 0), QStringLiteral("Estimate"));
  QVERIFY2(Grid(QStringLiteral("SG5"))->Cell(0, 2).startsWith(QStringLiteral("Prob: ~")),
           qPrintable(Grid(QStringLiteral("SG5"))->Cell(0, 2)));
  // Only the digits the interval can back, as `netrel rel` gives them: 6 at most.
  const auto significant = [](QString figure) {
    figure = figure.section(QLatin1Char('e'), 0, 0).remove(QLatin1Char('.'));
    while (figure.startsWith(QLatin1Char('0'))) figure.remove(0, 1);
    return figure.size();
  };
  QVERIFY2(significant(Grid(QStringLiteral("SG5"))->Cell(0, 2).mid(7)) <= 6,
           qPrintable(Grid(QStringLiteral("SG5"))->Cell(0, 2)));
  const QRegularExpression estimated(
      QStringLiteral("reliability ~(\\S+) \\(an estimate: 1 - R "
                     "~(\\S+), between (\\S+) and (\\S+) at"));
  const QRegularExpressionMatch figures = estimated.match(view->Caption());
  QVERIFY2(figures.hasMatch(), qPrintable(view->Caption()));
  for (int i = 1; i <= 4; ++i) {
    QVERIFY2(significant(figures.captured(i)) <= 6, qPrintable(view->Caption()));
  }
  QVERIFY2(view->Caption().contains(QStringLiteral("an estimate: 1 - R ~")),
           qPrintable(view->Caption()));
  QVERIFY2(view->Caption().contains(QStringLiteral("at 95 %")), qPrintable(view->Caption()));
  QCOMPARE(BoundsIn(view->Caption()), declined);  // the same network, the same bounds
  QFile::remove(file);
}

void Unit1Test::loadShowsCertifiedBounds_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("p");
  QTest::addColumn<int>("network");  // 0: the cycle of three, 1: Petersen, 2: a 3 x 4 grid
  // The cycle is series-parallel, so its bounds close on R; at a p whose R has more than six
  // digits, a figure rounded to the nearest would fall inside the bounds on one side.
  QTest::newRow("cycle of three, auto") << "auto"
                                        << "0.123456789" << 0;
  QTest::newRow("cycle of three, factoring") << "factoring"
                                             << "0.987654321" << 0;
  QTest::newRow("Petersen at 0.9") << "auto"
                                   << "0.9" << 1;
  QTest::newRow("Petersen at 0.999, frontier") << "frontier"
                                               << "0.999" << 1;
  QTest::newRow("3 x 4 grid at 0.5") << "auto"
                                     << "0.5" << 2;
}

void Unit1Test::loadShowsCertifiedBounds() {
  QFETCH(QString, method);
  QFETCH(QString, p);
  QFETCH(int, network);
  const netrel::Graph g = network == 0   ? netrel::testing::Cycle(3, p.toDouble())
                          : network == 1 ? netrel::testing::Petersen(p.toDouble())
                                         : netrel::testing::Grid(3, 4, p.toDouble());
  const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("netrel_bounds.txt"));
  netrel::WriteGraphFile(file.toStdString(), g);
  file_ = file;
  ShowTestCommands();
  auto* box = Find<QComboBox>(QStringLiteral("MethodBox"));
  box->setCurrentIndex(box->findText(method));
  Type(QStringLiteral("LinkPEdit"), p);
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  QFile::remove(file);

  // Every link's state enumerated: R and 1 - R each summed from their own states.
  const netrel::testing::EnumeratedValue exact = netrel::testing::Enumerated(g);
  const QString shown = Find<QLabel>(QStringLiteral("LoadBounds"))->text();
  QVERIFY2(shown.startsWith(QStringLiteral("Certified bounds: ")), qPrintable(shown));
  const std::vector<double> b = BoundsIn(shown);
  QVERIFY2(b.size() == 4, qPrintable(shown));
  const QString why = shown + QStringLiteral(" against R = %1, 1 - R = %2")
                                  .arg(static_cast<double>(exact.R), 0, 'g', 17)
                                  .arg(static_cast<double>(exact.Unreliability), 0, 'g', 17);
  QVERIFY2(b[0] <= exact.R && exact.R <= b[1], qPrintable(why));
  QVERIFY2(b[2] <= exact.Unreliability && exact.Unreliability <= b[3], qPrintable(why));
  // Tight where the network allows: the cycle's bounds closed, in the figures' last digit.
  if (network == 0) QVERIFY2(b[3] - b[2] <= 2e-5 * b[3], qPrintable(why));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QCOMPARE(BoundsIn(view->Caption()), b);
  // Beside the exact value, never in its place.
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 0), QStringLiteral("Original"));

  // A Load that ends without a network takes the last one's bounds away with it.
  file_ = DataFile("missing.txt");
  QVERIFY(!Run(QStringLiteral("Load")));
  messages_.clear();
  QCOMPARE(Find<QLabel>(QStringLiteral("LoadBounds"))->text(), QString());
}

void Unit1Test::loadCancelledOrBrokenFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("expected");
  QTest::newRow("cancelled") << QString() << QString();
  QTest::newRow("neighbour out of range") << DataFile("bad_neighbour.txt") << "bad_neighbour.txt";
  QTest::newRow("missing file") << DataFile("missing.txt") << "missing.txt";
  QTest::newRow("GML syntax") << DataFile("broken.gml")
                              << "broken.gml, line 1: the graph list opened here is not closed";
  QTest::newRow("unknown extension")
      << DataFile("triangle.txt.csv") << "names no network format; name the format, one of graph";
  QTest::newRow("value in the file")
      << DataFile("bad_value.edges") << "bad_value.edges, line 2 (b - c): reliability: '0,8'";
}

void Unit1Test::loadCancelledOrBrokenFile() {
  QFETCH(QString, file);
  QFETCH(QString, expected);
  // A network loaded before: a failed Load leaves nothing of it to look like the new one.
  file_ = DataFile("k5.txt");
  ShowTestCommands();
  QVERIFY(Run(QStringLiteral("Load")));
  file_ = file;
  const bool started = Run(QStringLiteral("Load"));
  QVERIFY(!started);
  QCOMPARE(messages_.size(), expected.isEmpty() ? 0 : 1);
  if (expected.isEmpty()) {
    QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 0), QStringLiteral("Original"));  // kept
    return;
  }
  QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  QVERIFY2(!messages_[0].contains(QStringLiteral("ReadNetwork")), qPrintable(messages_[0]));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 0), QString());
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QVERIFY(view->Empty());
  // The drawing says what became of the file, not that it is still loading.
  QVERIFY2(view->Message().contains(QStringLiteral("nothing loaded")), qPrintable(view->Message()));
}

namespace {

// A named network whose links each have their own reliability: a square A-B-C-D with the
// diagonal A-C, and E hung on C and D.
struct NamedLink {
  const char* u;
  const char* v;
  double p;
};
const NamedLink kHouse[] = {{"A", "B", 0.9}, {"B", "C", 0.8},  {"C", "D", 0.7}, {"D", "A", 0.6},
                            {"A", "C", 0.5}, {"C", "E", 0.85}, {"D", "E", 0.75}};
const char* const kHouseNodes[] = {"A", "B", "C", "D", "E"};

QString WriteHouse() {
  const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("netrel_house.edges"));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  for (const NamedLink& l : kHouse)
    out.write(QStringLiteral("%1 %2 %3\n").arg(l.u, l.v).arg(l.p).toUtf8());
  return file;
}

// The probability that the working links join every one of terminals, by enumerating the
// 2^7 states of the house's links.
double HouseJoins(const QStringList& terminals) {
  auto index = [](const QString& name) {
    for (int i = 0; i < 5; ++i) {
      if (name == QLatin1String(kHouseNodes[i])) return i;
    }
    return -1;
  };
  const int links = static_cast<int>(std::size(kHouse));
  long double joined = 0;
  for (unsigned state = 0; state < (1u << links); ++state) {
    int parent[5] = {0, 1, 2, 3, 4};
    auto root = [&parent](int v) {
      while (parent[v] != v) v = parent[v];
      return v;
    };
    long double prob = 1;
    for (int e = 0; e < links; ++e) {
      const bool works = (state >> e) & 1u;
      prob *= works ? kHouse[e].p : 1 - kHouse[e].p;
      if (works)
        parent[root(index(QLatin1String(kHouse[e].u)))] = root(index(QLatin1String(kHouse[e].v)));
    }
    bool together = true;
    for (const QString& t : terminals)
      together = together && root(index(t)) == root(index(terminals[0]));
    if (together) joined += prob;
  }
  return static_cast<double>(joined);
}

}  // namespace

void Unit1Test::loadJoinsTheTerminals_data() {
  QTest::addColumn<QString>("file");  // empty: the house
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("terminals");
  QTest::addColumn<double>("reliability");
  QTest::addColumn<QString>("scope");
  const QStringList all = {"A", "B", "C", "D", "E"};
  QTest::newRow("three named") << QString() << "auto"
                               << "A, C, E" << HouseJoins({"A", "C", "E"})
                               << "k-terminal (k = 3: A, C, E)";
  QTest::newRow("two, no blanks, frontier")
      << QString() << "frontier"
      << "E,B" << HouseJoins({"E", "B"}) << "k-terminal (k = 2: E, B)";
  QTest::newRow("every node listed") << QString() << "auto"
                                     << "E, D, C, B, A" << HouseJoins(all) << "all-terminal";
  QTest::newRow("empty") << QString() << "factoring"
                         << "" << HouseJoins(all) << "all-terminal";
  // Numbered nodes of a triangle at 0.5: 1 and 3 are joined by their link, or else by the
  // two others: 0.5 + 0.5 * 0.25 = 0.625.
  QTest::newRow("numbers") << DataFile("triangle.txt") << "auto"
                           << "1, 3" << 0.625 << "k-terminal (k = 2: 1, 3)";
}

void Unit1Test::loadJoinsTheTerminals() {
  QFETCH(QString, file);
  QFETCH(QString, method);
  QFETCH(QString, terminals);
  QFETCH(double, reliability);
  QFETCH(QString, scope);
  const QString house = WriteHouse();
  QVERIFY(!house.isEmpty());
  file_ = file.isEmpty() ? house : file;
  ShowTestCommands();
  auto* box = Find<QComboBox>(QStringLiteral("MethodBox"));
  box->setCurrentIndex(box->findText(method));
  Type(QStringLiteral("TerminalsEdit"), terminals);
  QVERIFY(Run(QStringLiteral("Load")));
  QFile::remove(house);
  QCOMPARE(messages_, QStringList());
  StringGrid* comparison = Grid(QStringLiteral("SG5"));
  for (int col = 0; col < 2; ++col) {
    const double shown = ProbIn(comparison->Cell(col, 2));
    QVERIFY2(
        std::abs(shown - reliability) <= 1e-12 * reliability,
        qPrintable(comparison->Cell(col, 2) + QStringLiteral(" against ") + Rel17(reliability)));
  }
  // Said beside the value and in the drawing's caption, so it is never taken for another.
  const QString label = Find<QLabel>(QStringLiteral("LoadTerminals"))->text();
  QVERIFY2(label.startsWith(scope + QStringLiteral(": R is the probability")), qPrintable(label));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  if (scope.startsWith(QStringLiteral("k-terminal"))) {
    QVERIFY2(view->Caption().contains(scope + QStringLiteral(" reliability ")),
             qPrintable(view->Caption()));
    // The curve is the all-terminal R(p): it is not drawn beside a k-terminal value.
    QVERIFY(Find<NetworkPanel>(QStringLiteral("NetworkPanel"))->Curve()->Empty());
  } else {
    QVERIFY2(view->Caption().contains(QStringLiteral("; all-terminal at ")),
             qPrintable(view->Caption()));
    QVERIFY2(!view->Caption().contains(QStringLiteral("k-terminal")), qPrintable(view->Caption()));
  }
  // The certified bounds hold the value they bound.
  const std::vector<double> b = BoundsIn(Find<QLabel>(QStringLiteral("LoadBounds"))->text());
  QCOMPARE(b.size(), std::size_t{4});
  QVERIFY(b[0] <= reliability * (1 + 1e-6) && reliability <= b[1] * (1 + 1e-6));
}

void Unit1Test::badTerminalsLeaveTheLastResult_data() {
  QTest::addColumn<QString>("method");
  QTest::addColumn<QString>("terminals");
  QTest::addColumn<QString>("expected");
  QTest::newRow("unknown name") << "auto"
                                << "A, Z"
                                << "'Z' is neither a node's name nor a node number (1..5)";
  QTest::newRow("number beyond the nodes") << "auto"
                                           << "A, 6"
                                           << "'6' is neither";
  QTest::newRow("given twice") << "auto"
                               << "A, C, A"
                               << "'A' is given twice";
  QTest::newRow("alone") << "auto"
                         << " C "
                         << "'C' alone";
  QTest::newRow("empty entry") << "auto"
                               << "A,,C"
                               << "an empty entry";
  QTest::newRow("trailing comma") << "auto"
                                  << "A, C,"
                                  << "an empty entry";
  // A name and the number of the same node: A is the file's first node.
  QTest::newRow("one node twice") << "auto"
                                  << "A, C, 1"
                                  << "'A' and '1' are the same node";
  QTest::newRow("all-terminal method") << "subsets"
                                       << "A, C"
                                       << "method subsets computes the all-terminal";
}

void Unit1Test::badTerminalsLeaveTheLastResult() {
  QFETCH(QString, method);
  QFETCH(QString, terminals);
  QFETCH(QString, expected);
  const QString house = WriteHouse();
  QVERIFY(!house.isEmpty());
  file_ = house;
  ShowTestCommands();
  Type(QStringLiteral("TerminalsEdit"), QStringLiteral("A, C, E"));
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  const QString caption = view->Caption();
  const QString value = Grid(QStringLiteral("SG5"))->Cell(0, 2);
  const QString label = Find<QLabel>(QStringLiteral("LoadTerminals"))->text();
  const QString bounds = Find<QLabel>(QStringLiteral("LoadBounds"))->text();

  auto* box = Find<QComboBox>(QStringLiteral("MethodBox"));
  box->setCurrentIndex(box->findText(method));
  Type(QStringLiteral("TerminalsEdit"), terminals);
  QVERIFY(!Run(QStringLiteral("Load")));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  QVERIFY2(!messages_[0].contains(QLatin1Char('\n')), qPrintable(messages_[0]));
  // Nothing of the last Load went.
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), value);
  QCOMPARE(Find<QLabel>(QStringLiteral("LoadTerminals"))->text(), label);
  QCOMPARE(Find<QLabel>(QStringLiteral("LoadBounds"))->text(), bounds);
  QCOMPARE(view->Caption(), caption);
  QCOMPARE(view->Nodes(), 5);

  // Emptied, the field asks for every node again, on the same network.
  messages_.clear();
  box->setCurrentIndex(box->findText(QStringLiteral("auto")));
  Type(QStringLiteral("TerminalsEdit"), QString());
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  const double all = HouseJoins({"A", "B", "C", "D", "E"});
  QVERIFY(std::abs(ProbIn(Grid(QStringLiteral("SG5"))->Cell(0, 2)) - all) <= 1e-12 * all);
  QVERIFY2(Find<QLabel>(QStringLiteral("LoadTerminals"))
               ->text()
               .startsWith(QStringLiteral("all-terminal")),
           qPrintable(Find<QLabel>(QStringLiteral("LoadTerminals"))->text()));
  QFile::remove(house);
}

void Unit1Test::terminalsOfAnotherFileAreCheckedOnceRead() {
  // The names of a file not loaded yet are known only once it is read: the Load fails there,
  // before any evaluation, with the entry named.
  file_ = DataFile("triangle.txt");
  ShowTestCommands();
  QVERIFY(Run(QStringLiteral("Load")));
  const QString house = WriteHouse();
  QVERIFY(!house.isEmpty());
  file_ = house;
  Type(QStringLiteral("TerminalsEdit"), QStringLiteral("A, Z"));
  QVERIFY(!Run(QStringLiteral("Load")));
  QFile::remove(house);
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(QStringLiteral("'Z' is neither a node's name")),
           qPrintable(messages_[0]));
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2), QString());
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
                                    << "zoo.gml: 4 nodes, 4 links, reliability 0.3125, 1 - R = "
                                       "0.6875, 2 blocks (1 parallel link merged)";
  QTest::newRow("GraphML attribute")
      << DataFile("gephi.graphml") << "0.6"
      << "reliability" << 0.902 * 0.6 << "gephi.graphml: 4 nodes, 4 links";
  QTest::newRow("edge list third column")
      << DataFile("mixed.edges") << "1"
      << "" << 0.9 + 0.8 - 0.72 << "mixed.edges: 3 nodes, 3 links";
  QTest::newRow("Pajek, not connected")
      << DataFile("airports.net") << "0.4"
      << "weight" << 0.0 << "airports.net: 4 nodes, 3 links, reliability 0, 1 - R = 1";
}

void Unit1Test::loadReadsEveryFormat() {
  QFETCH(QString, file);
  QFETCH(QString, p);
  QFETCH(QString, attribute);
  QFETCH(double, reliability);
  QFETCH(QString, caption);
  file_ = file;
  ShowTestCommands();
  Type(QStringLiteral("LinkPEdit"), p);
  Type(QStringLiteral("LinkAttributeEdit"), attribute);
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  const QString shown = Grid(QStringLiteral("SG5"))->Cell(0, 2);
  QVERIFY2(shown.startsWith(QStringLiteral("Prob: ")), qPrintable(shown));
  QVERIFY2(std::abs(shown.mid(6).toDouble() - reliability) < 1e-12, qPrintable(shown));
  auto* view = Find<NetworkView>(QStringLiteral("NetworkView"));
  QVERIFY2(view->Caption().startsWith(caption), qPrintable(view->Caption()));
  QCOMPARE(Find<QTabWidget>(QStringLiteral("Views"))->currentWidget()->objectName(),
           QStringLiteral("NetworkPanel"));
  QVERIFY(WaitForCurve());
  QVERIFY(Find<NetworkPanel>(QStringLiteral("NetworkPanel"))->CurveComplete());
}

void Unit1Test::loadDrawsTheNetworkWhereItsFilePutsIt() {
  file_ = DataFile("zoo.gml");
  ShowTestCommands();
  QVERIFY(Run(QStringLiteral("Load")));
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
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(view->NodeName(1), QStringLiteral("1"));
  QCOMPARE(view->Nodes(), 5);
}

void Unit1Test::loadFromTheFileMenu() {
  // The test commands stay hidden: the menu entry reads the file all the same.
  file_ = DataFile("comments.edges");
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Find<QAction>(QStringLiteral("OpenNetwork1"))->trigger();
  QVERIFY(ended.wait(kCommandTimeoutMs));
  QCOMPARE(messages_, QStringList());
  const QString shown = Grid(QStringLiteral("SG5"))->Cell(0, 2);
  QVERIFY2(std::abs(shown.mid(6).toDouble() - 0.6286) < 1e-12, qPrintable(shown));
  QCOMPARE(Find<NetworkView>(QStringLiteral("NetworkView"))->NodeName(4),
           QStringLiteral("New York"));
}

// ---------------------------------------------------------------- menus

void Unit1Test::testCommandsShowFromTheViewMenu() {
  auto* show = Find<QAction>(QStringLiteral("ShowTestCommands"));
  QVERIFY(show->isCheckable());
  QVERIFY(!show->isChecked());
  QCOMPARE(show->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
  show->trigger();
  for (const char* name : {"Edit3", "Edit10", "Edit11", "Button1", "Button2", "Button3", "Button4",
                           "Load", "SG1", "SG3", "SG5", "Label8"}) {
    QVERIFY2(Find<QWidget>(QLatin1String(name))->isVisible(), name);
  }
  QVERIFY(show->isChecked());
  // Closing the dock by its own button unchecks the entry.
  Find<QDockWidget>(QStringLiteral("TestDock"))->close();
  QVERIFY(!show->isChecked());
  QVERIFY(!Find<QWidget>(QStringLiteral("SG1"))->isVisible());
  QVERIFY(!Find<QWidget>(QStringLiteral("Label3"))->isVisible());
}

void Unit1Test::menusAndRepresentationWindow() {
  TForm2 form2;
  form_->SetForm2(&form2);
  QCOMPARE(form2.windowTitle(), QStringLiteral("netrel: network representation"));
  auto* group = form2.findChild<QGroupBox*>(QStringLiteral("Представление"));
  QVERIFY(group);
  QCOMPARE(group->title(), QStringLiteral("Representation"));
  const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
  QCOMPARE(items.size(), 3);
  QCOMPARE(items[0]->text().remove(QLatin1Char('&')), QStringLiteral("Adjacency matrix"));
  QCOMPARE(items[1]->text().remove(QLatin1Char('&')), QStringLiteral("List of links"));
  QCOMPARE(items[2]->text().remove(QLatin1Char('&')), QStringLiteral("Bracket form"));
  QVERIFY(items[0]->isChecked());

  auto titles = [this](const QString& menu) {
    QStringList texts;
    for (QAction* a : Find<QMenu>(menu)->actions()) texts << a->text();
    return texts;
  };
  QCOMPARE(titles(QStringLiteral("File1")),
           (QStringList{"&Open network...", "Load &sites...", "Save &best network...",
                        "&Export log...", "", "Save convergence chart as PNG or SVG...",
                        "Save network drawing as PNG or SVG...",
                        "Save reliability curve as PNG or SVG...", "", "E&xit"}));
  QCOMPARE(titles(QStringLiteral("Tools1")), (QStringList{"&Trees", "&General GA"}));
  QCOMPARE(titles(QStringLiteral("Network1")),
           (QStringList{"Link &importance", "&Best links to add"}));
  QCOMPARE(titles(QStringLiteral("Help1")), (QStringList{"&Contents", "&About"}));
  QStringList bar;
  for (QAction* a : form_->menuBar()->actions()) bar << a->text();
  QCOMPARE(bar, (QStringList{"&File", "&View", "&Network", "&Tools", "&Help"}));
  const struct {
    const char* action;
    QKeySequence keys;
  } shortcuts[] = {{"OpenNetwork1", QKeySequence(Qt::CTRL | Qt::Key_O)},
                   {"Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                   {"Help1Contents", QKeySequence(Qt::Key_F1)}};
  for (const auto& s : shortcuts) {
    QCOMPARE(Find<QAction>(QLatin1String(s.action))->shortcut(), s.keys);
  }

  Find<QAction>(QStringLiteral("Help1Contents"))->trigger();
  Find<QAction>(QStringLiteral("About1"))->trigger();
  QCOMPARE(dialogs_.infos, (QStringList{"netrel help", "About netrel"}));
  QVERIFY(!Find<QAction>(QStringLiteral("GeneralGA1"))->isEnabled());
  QCOMPARE(messages_, QStringList());
  QVERIFY(!form2.isVisible());
  Find<QAction>(QStringLiteral("rees1"))->trigger();
  QVERIFY(form2.isVisible());
  // A window of its own, kept above the main window.
  QCOMPARE(form2.parentWidget(), form_.get());
  QVERIFY(form2.isWindow());

  // It shows the network a file brought, not only the population's.
  file_ = DataFile("k5.txt");
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Find<QAction>(QStringLiteral("OpenNetwork1"))->trigger();
  QVERIFY(ended.wait(kCommandTimeoutMs));
  QVERIFY2(form2.findChild<QLabel*>()->text().contains(QStringLiteral("k5.txt")),
           qPrintable(form2.findChild<QLabel*>()->text()));
  Find<QAction>(QStringLiteral("Exit1"))->trigger();
  QVERIFY(!form_->isVisible());
  QCOMPARE(dialogs_.questions, QStringList());  // nothing ran: no question
}

QTEST_MAIN(Unit1Test)
#include "Unit1Test.moc"
