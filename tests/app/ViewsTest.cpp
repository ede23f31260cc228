// The views beside the main window's controls, driven as a user drives them: the convergence
// chart of a run, the network and reliability curve of a selected individual, the
// representation window, the exports, the thread count and the method of "Load".
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cmath>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "FormTest.h"
#include "app/Charts.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "app/Unit2.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "graph/GraphFile.h"
#include "graph/NetworkFile.h"
#include "tests/support/Networks.h"

namespace {

// The threads of this process that compute (running, or ready to run as soon as a core is
// free), by id, from /proc; a thread that waits or sleeps is not among them. The calling
// thread is left out.
std::set<QString> ComputingThreads() {
  std::set<QString> computing;
  const QString self = QString::number(gettid());
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
    if (id == self || !stat.open(QIODevice::ReadOnly)) continue;  // or it ended meanwhile
    // "id (name) state ...": the name may hold blanks and brackets, the state follows the last.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close >= 0 && close + 2 < text.size() && text[close + 2] == 'R') computing.insert(id);
  }
  return computing;
}

// Those of threads that still compute.
std::set<QString> StillComputing(const std::set<QString>& threads) {
  std::set<QString> still;
  const std::set<QString> now = ComputingThreads();
  for (const QString& id : threads) {
    if (now.count(id)) still.insert(id);
  }
  return still;
}

// Ends the whole test program with a message, should the window thread not come back from
// a call within seconds: a call that waits for minutes would otherwise only meet ctest's
// time limit.
class Watchdog {
 public:
  Watchdog(const char* call, std::chrono::seconds limit)
      : thread_([this, call, limit] {
          if (returned_.get_future().wait_for(limit) != std::future_status::ready) {
            qFatal("%s did not return within %lld s", call, static_cast<long long>(limit.count()));
          }
        }) {}
  ~Watchdog() {
    returned_.set_value();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::promise<void> returned_;
  std::thread thread_;
};

// Deletes a widget under a watchdog: a destructor that waits for a computation to end, not
// only for it to stop, ends the test program within seconds instead of minutes, whichever
// way the test leaves.
struct DeleteWithinSeconds {
  void operator()(QWidget* widget) const {
    const Watchdog watchdog("Taking down a widget whose work is in progress",
                            std::chrono::seconds(10));
    delete widget;
  }
};

// What a run without a window reports: the same run as SmallRunFields types.
struct HeadlessRun : netrel::EvolutionObserver {
  void OnInitialPopulation(const netrel::PopPrDiam& population) override { initial = population; }
  void OnOperation(const netrel::OperationRecord& operation) override {
    operations.push_back(operation);
  }
  void OnGeneration(const netrel::GenerationStats& stats) override { generations.push_back(stats); }

  netrel::RunState state;
  netrel::PopPrDiam initial;
  std::vector<netrel::OperationRecord> operations;
  std::vector<netrel::GenerationStats> generations;
};

std::unique_ptr<HeadlessRun> SmallHeadlessRun() {
  auto run = std::make_unique<HeadlessRun>();
  netrel::RunSettings s;
  s.VertexCount = 10;
  s.EdgeCount = 14;
  s.PopSize = 6;
  s.MaxDiam = 6;
  s.TourSize = 2;
  s.IterCount = 3;
  s.MutProb = 0.005;
  s.Cost = 50;
  s.Seed = 7;
  netrel::RunEvolution(netrel::CheckRunSettings(s), run->state, run.get());
  return run;
}

QXYSeries* Series(QChartView* view, const QString& name) {
  for (QAbstractSeries* s : view->chart()->series()) {
    if (s->name().startsWith(name)) return qobject_cast<QXYSeries*>(s);
  }
  qFatal("no series %s", qPrintable(name));
  return nullptr;
}

QStringList Lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The lines of an exported log without the lines of facts before its header.
QStringList CsvLines(const QString& path) {
  QStringList lines = Lines(path);
  lines.removeIf([](const QString& line) { return line.startsWith(QLatin1Char('#')); });
  return lines;
}

// The lines of an exported log without its two time columns, which no two runs share.
QStringList WithoutTimes(const QStringList& lines) {
  QStringList kept;
  for (const QString& line : lines) kept << line.section(QLatin1Char(','), 0, 4);
  return kept;
}

}  // namespace

class ViewsTest : public FormTest {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void convergenceOnePointPerGeneration();
  void convergenceDrawnWhileTheRunGoes();
  void selectingAColumnDrawsItsNetwork_data();
  void selectingAColumnDrawsItsNetwork();
  void anEmptyColumnDrawsNothing();
  void curveOfTheSelectedNetwork();
  void generatedPopulationIsSelectableAndShownInTrees();
  void namesKeepApartAndTooltipsNameEveryNode();
  void drawingFillsTheView();
  void largeNetworksAreLaidOutOffTheWindowThread();
  void curveShowsTheNinesOnALogAxis();

  void saveBestNetworkRoundTrips();
  void exportLogWritesOneLinePerOperation();
  void picturesSaveAsPng_data();
  void picturesSaveAsPng();
  void exportsBeforeARunSaySo_data();
  void exportsBeforeARunSaySo();
  void exportWriteErrorsNameTheFile_data();
  void exportWriteErrorsNameTheFile();

  void threadCountKeepsTheRun();
  void curveStopsOnRequestAndWithItsPanel();

 private:
  QTabWidget* Views() const { return Find<QTabWidget>(QStringLiteral("Views")); }
  NetworkView* Drawing() const { return Find<NetworkView>(QStringLiteral("NetworkView")); }
  QChartView* Chart(const QString& name) const { return Find<QChartView>(name); }
  void Trigger(const QString& action) { Find<QAction>(action)->trigger(); }
  // Clicks a cell of the population grid, scrolled into view first.
  void SelectCell(int row, int col);
  // The same, waiting until the reliability curve of the cell's network is complete.
  void SelectAndWaitForCurve(int row, int col);
  QString Saved(const QString& name) const { return dir_->filePath(name); }

  std::unique_ptr<QTemporaryDir> dir_;
  static inline std::unique_ptr<HeadlessRun> headless_;
};

// Qt draws a print-size picture on threads of its own, whose synchronisation the thread
// sanitizer cannot see: it reports every pixel of the copy in turn and takes minutes for one
// picture. Pictures hold none of the workbench's threads, which the other tests exercise.
#if defined(__SANITIZE_THREAD__)
#define SKIP_PICTURES_UNDER_THREAD_SANITIZER() \
  QSKIP("print-size pictures are drawn on Qt's own threads")
#else
#define SKIP_PICTURES_UNDER_THREAD_SANITIZER() \
  do {                                         \
  } while (false)
#endif

void ViewsTest::initTestCase() {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  headless_ = SmallHeadlessRun();
}

void ViewsTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  QVERIFY(dir_->isValid());
  file_.clear();
  saveFile_.clear();
  NewForm();
}

void ViewsTest::cleanup() {
  form_.reset();
  dir_.reset();
}

void ViewsTest::SelectCell(int row, int col) {
  auto* grid = Find<QTableView>(QStringLiteral("SG2"));
  const QModelIndex index = grid->model()->index(row, col);
  grid->scrollTo(index);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
  QCOMPARE(grid->currentIndex().row(), row);
  QCOMPARE(grid->currentIndex().column(), col);
}

void ViewsTest::SelectAndWaitForCurve(int row, int col) {
  QSignalSpy done(form_.get(), &TForm1::CurveFinished);
  SelectCell(row, col);
  QVERIFY(done.wait(kCommandTimeoutMs));
}

// ---------------------------------------------------------------- convergence

void ViewsTest::convergenceOnePointPerGeneration() {
  SmallRunFields();
  // Twice: the second run starts from an empty chart.
  for (int run = 0; run < 2; ++run) {
    QVERIFY(Run(QStringLiteral("Button6")));
    QChartView* chart = Chart(QStringLiteral("ConvergenceChart"));
    const QList<QPointF> best = Series(chart, QStringLiteral("Best"))->points();
    const QList<QPointF> mean = Series(chart, QStringLiteral("Mean"))->points();
    const QList<QPointF> worst = Series(chart, QStringLiteral("Worst"))->points();
    QCOMPARE(best.size(), 3 + 1);
    QCOMPARE(mean.size(), 3 + 1);
    QCOMPARE(worst.size(), 3 + 1);
    for (int g = 0; g <= 3; ++g) {
      QCOMPARE(best[g].x(), double(g));
      QVERIFY2(best[g].y() >= mean[g].y() && mean[g].y() >= worst[g].y(),
               qPrintable(QString::number(g)));
      QCOMPARE(best[g].y(), headless_->generations[g].Best);
      QCOMPARE(mean[g].y(), headless_->generations[g].Mean);
      QCOMPARE(worst[g].y(), headless_->generations[g].Worst);
    }
  }
  // The last point is the final population the grid shows.
  double finalBest = 0;
  for (int c = 0; c < 6; ++c) {
    finalBest = std::max(finalBest, Population()->Cell(c, 2).toDouble());
  }
  QCOMPARE(Rel17(Series(Chart(QStringLiteral("ConvergenceChart")), QStringLiteral("Best"))
                     ->points()
                     .last()
                     .y()),
           Rel17(finalBest));
}

void ViewsTest::convergenceDrawnWhileTheRunGoes() {
  Type(QStringLiteral("Edit9"), QStringLiteral("500"));  // a long run
  Type(QStringLiteral("SeedEdit"), QStringLiteral("5"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("Button6"));
  QVERIFY(form_->Running());
  QVERIFY(!Find<QSpinBox>(QStringLiteral("ThreadsEdit"))->isEnabled());
  QVERIFY(!Find<QComboBox>(QStringLiteral("MethodBox"))->isEnabled());
  QVERIFY(!Find<QComboBox>(QStringLiteral("DesignMethodBox"))->isEnabled());
  QXYSeries* best = Series(Chart(QStringLiteral("ConvergenceChart")), QStringLiteral("Best"));
  QTRY_VERIFY_WITH_TIMEOUT(best->count() >= 2, kCommandTimeoutMs);
  QVERIFY(form_->Running());
  Click(QStringLiteral("Stop"));
  QVERIFY(ended.wait(kCommandTimeoutMs));
  // What was drawn stays.
  QVERIFY(best->count() >= 2 && best->count() <= 501);
  QVERIFY(Find<QSpinBox>(QStringLiteral("ThreadsEdit"))->isEnabled());
}

// ---------------------------------------------------------------- network and curve

void ViewsTest::selectingAColumnDrawsItsNetwork_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("col");
  QTest::addColumn<bool>("final");
  QTest::newRow("final, reliability row") << 2 << 3 << true;
  QTest::newRow("final, diameter row") << 3 << 0 << true;
  QTest::newRow("initial, reliability row") << 0 << 5 << false;
  QTest::newRow("initial, diameter row") << 1 << 2 << false;
}

void ViewsTest::selectingAColumnDrawsItsNetwork() {
  QFETCH(int, row);
  QFETCH(int, col);
  QFETCH(bool, final);
  TForm2 form2;
  form_->SetForm2(&form2);
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QCOMPARE(Views()->currentWidget()->objectName(), QStringLiteral("ConvergenceChart"));
  SelectCell(row, col);

  QCOMPARE(Views()->currentWidget()->objectName(), QStringLiteral("NetworkPanel"));
  const netrel::PopPrDiam& population = final ? headless_->state.CurPop : headless_->initial;
  const netrel::Graph& network = population.Pop[col].Gr;
  NetworkView* drawing = Drawing();
  QCOMPARE(drawing->Nodes(), 10);
  QCOMPARE(drawing->Links(), netrel::LinkCount(network));
  const QString expected = QStringLiteral(
                               "%1 population, individual %2: 10 nodes, %3 links, diameter %4, "
                               "reliability %5")
                               .arg(final ? QStringLiteral("Final") : QStringLiteral("Initial"))
                               .arg(col + 1)
                               .arg(netrel::LinkCount(network))
                               .arg(population.Diam[col])
                               .arg(Rel17(population.Pr[col]));
  QCOMPARE(drawing->Caption(), expected);
  // The grid shows the same individual.
  PopulationModel* grid = Population();
  const int relRow = final ? 2 : 0;
  QVERIFY2(expected.endsWith(grid->Cell(col, relRow)), qPrintable(grid->Cell(col, relRow)));
  QVERIFY(expected.contains(QStringLiteral("diameter ") + grid->Cell(col, relRow + 1)));
  // Every node is drawn whole, apart from the others and inside the view.
  const double r = drawing->NodeRadius();
  for (int v = 1; v <= 10; ++v) {
    const QPointF c = drawing->NodeCentre(v);
    QVERIFY(QRectF(drawing->rect()).contains(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)));
    for (int w = v + 1; w <= 10; ++w) {
      const QPointF d = c - drawing->NodeCentre(w);
      QVERIFY2(std::hypot(d.x(), d.y()) > 2 * r, qPrintable(QStringLiteral("%1 %2").arg(v).arg(w)));
    }
  }
  // The representation window shows the same network.
  QCOMPARE(form2.findChild<QLabel*>(QStringLiteral("Title"))->text(), expected);
}

void ViewsTest::namesKeepApartAndTooltipsNameEveryNode() {
  // A 7 x 7 mesh with long city names in a small view: the names cannot all be written.
  const netrel::Graph g = netrel::testing::Grid(7, 7);
  QStringList names;
  for (int v = 1; v <= 49; ++v) names << QStringLiteral("Frankfurt am Main %1").arg(v);
  NetworkView view;
  view.resize(420, 300);
  view.ShowNetwork(g, QStringLiteral("mesh"), names);
  QVERIFY(view.LaidOut());
  const QRectF inside = view.rect();
  const double dot = std::min(view.NodeRadius(), 6.0);
  int written = 0;
  for (int v = 1; v <= 49; ++v) {
    const QRectF box = view.LabelRect(v);
    // The node's tooltip names it whether or not its name is written.
    QCOMPARE(view.NodeAt(view.NodeCentre(v)), v);
    QVERIFY2(view.NodeToolTip(v).startsWith(names[v - 1] + QStringLiteral(" (node ")),
             qPrintable(view.NodeToolTip(v)));
    if (box.isEmpty()) continue;
    ++written;
    QVERIFY(inside.contains(box));
    for (int w = 1; w <= 49; ++w) {
      const QPointF c = view.NodeCentre(w);
      QVERIFY2(!box.intersects(QRectF(c.x() - dot, c.y() - dot, 2 * dot, 2 * dot)),
               qPrintable(QStringLiteral("name %1 over node %2").arg(v).arg(w)));
      if (w > v && !view.LabelRect(w).isEmpty()) {
        QVERIFY2(!box.intersects(view.LabelRect(w)),
                 qPrintable(QStringLiteral("names %1 and %2 overlap").arg(v).arg(w)));
      }
    }
  }
  QVERIFY2(written > 0 && written < 49, qPrintable(QString::number(written)));
  // Larger, the view writes more of them, still apart.
  view.resize(1400, 1000);
  int writtenLarge = 0;
  for (int v = 1; v <= 49; ++v) writtenLarge += view.LabelRect(v).isEmpty() ? 0 : 1;
  QVERIFY2(writtenLarge > written,
           qPrintable(QStringLiteral("%1 %2").arg(writtenLarge).arg(written)));
  // Away from every node there is no tooltip.
  QCOMPARE(view.NodeAt(QPointF(-50, -50)), 0);
  // Numbered nodes say their number and links.
  view.ShowNetwork(netrel::testing::Path(3), QStringLiteral("path"));
  QCOMPARE(view.NodeToolTip(2), QStringLiteral("Node 2: 2 links"));
  QCOMPARE(view.NodeToolTip(3), QStringLiteral("Node 3: 1 link"));
}

void ViewsTest::drawingFillsTheView() {
  // A 10 x 10 grid in a room twice as wide as tall fills the height and spreads along the
  // width; a 3 x 12 strip in a tall room is turned to stand along its height.
  const struct {
    int rows, cols, width, height;
  } cases[] = {{10, 10, 800, 420}, {3, 12, 300, 700}, {10, 10, 500, 500}};
  for (const auto& c : cases) {
    NetworkView view;
    view.resize(c.width, c.height);
    const netrel::Graph g = netrel::testing::Grid(c.rows, c.cols);
    view.ShowNetwork(g, QStringLiteral("grid"));
    QRectF box;
    for (int v = 1; v <= c.rows * c.cols; ++v) {
      const QPointF p = view.NodeCentre(v);
      box =
          box.isNull() ? QRectF(p, QSizeF(0.01, 0.01)) : box.united(QRectF(p, QSizeF(0.01, 0.01)));
    }
    const QString what = QStringLiteral("%1 x %2 in %3 x %4: %5 x %6")
                             .arg(c.rows)
                             .arg(c.cols)
                             .arg(c.width)
                             .arg(c.height)
                             .arg(box.width())
                             .arg(box.height());
    QVERIFY2(box.width() > 0.7 * c.width && box.height() > 0.7 * (c.height - 40), qPrintable(what));
    if (c.rows != c.cols) QVERIFY2(box.height() > box.width(), qPrintable(what));
  }
  // A caption of many lines in a narrow view takes two lines: the drawing keeps the room.
  NetworkView view;
  view.resize(260, 300);
  view.ShowNetwork(netrel::testing::Grid(5, 5), QStringLiteral("a long caption ").repeated(30));
  double top = 300;
  for (int v = 1; v <= 25; ++v) top = std::min(top, view.NodeCentre(v).y());
  QVERIFY2(top < 3 * view.fontMetrics().lineSpacing() + 40, qPrintable(QString::number(top)));
  QCOMPARE(view.Caption(), QStringLiteral("a long caption ").repeated(30));  // kept whole
}

void ViewsTest::largeNetworksAreLaidOutOffTheWindowThread() {
  NetworkView view;
  view.resize(600, 400);
  QSignalSpy ready(&view, &NetworkView::LayoutReady);
  const netrel::Graph large = netrel::testing::Grid(20, 20);
  view.ShowNetwork(large, QStringLiteral("400 nodes"));
  // The view answers at once and says what it is doing.
  QVERIFY(!view.LaidOut());
  QVERIFY(!view.Empty());
  QCOMPARE(view.Nodes(), 400);
  QVERIFY2(view.Message().contains(QStringLiteral("Laying out 400 nodes")),
           qPrintable(view.Message()));
  QVERIFY(ready.wait(kCommandTimeoutMs));
  QVERIFY(view.LaidOut());
  QVERIFY(view.Message().isEmpty());
  const double r = view.NodeRadius();
  for (int v = 1; v <= 400; v += 7) {
    for (int w = v + 1; w <= 400; ++w) {
      const QPointF d = view.NodeCentre(v) - view.NodeCentre(w);
      QVERIFY2(std::hypot(d.x(), d.y()) >= 2 * r,
               qPrintable(QStringLiteral("%1 %2").arg(v).arg(w)));
    }
  }
  // A network shown while another is laid out replaces it: the older layout never lands.
  ready.clear();
  view.ShowNetwork(netrel::testing::Grid(15, 20), QStringLiteral("300 nodes"));
  view.ShowNetwork(netrel::testing::Grid(16, 16), QStringLiteral("256 nodes"));
  QVERIFY(ready.wait(kCommandTimeoutMs));
  // The dropped layouts have no way back to the view: once every one has ended, none landed.
  QTRY_COMPARE_WITH_TIMEOUT(NetworkView::LayoutsInFlight(), 0, kCommandTimeoutMs);
  QCoreApplication::processEvents();
  QCOMPARE(ready.size(), 1);
  QCOMPARE(view.Nodes(), 256);
  QCOMPARE(view.Caption(), QStringLiteral("256 nodes"));
  // Cleared while laying out: the message stays, no drawing lands.
  view.ShowNetwork(large, QStringLiteral("again"));
  view.Clear(QStringLiteral("nothing"));
  // The dropped layouts have no way back to the view: once every one has ended, none landed.
  QTRY_COMPARE_WITH_TIMEOUT(NetworkView::LayoutsInFlight(), 0, kCommandTimeoutMs);
  QCoreApplication::processEvents();
  QVERIFY(view.Empty());
  QCOMPARE(view.Message(), QStringLiteral("nothing"));
}

void ViewsTest::curveShowsTheNinesOnALogAxis() {
  // A ring of 8 links works while at most one link fails: R = p^8 + 8 p^7 q, and
  // 1 - R = sum over k >= 2 failed links of C(8, k) q^k p^(8 - k), each term non-negative.
  // The log axis is never handed the R = 0 of p = 0, which it has no place for.
  QTest::failOnWarning(QRegularExpression(QStringLiteral("Logarithms of zero")));
  NetworkPanel panel;
  QSignalSpy finished(&panel, &NetworkPanel::CurveFinished);
  panel.ShowNetwork(netrel::testing::Cycle(8), QStringLiteral("ring"), QStringLiteral("R(p), ring"),
                    0.03515625, QStringLiteral("R(0.5)"));
  QVERIFY(finished.wait(kCommandTimeoutMs));
  const int n = 8, samples = NetworkPanel::kCurveSamples;
  const auto unrel = [=](int i) {
    const double p = double(i) / samples, q = double(samples - i) / samples;
    double sum = 0, choose = 1;
    for (int k = 1; k <= n; ++k) {
      choose = choose * (n - k + 1) / k;
      if (k >= 2) sum += choose * std::pow(q, k) * std::pow(p, n - k);
    }
    return sum;
  };
  const auto rel = [=](int i) {
    const double p = double(i) / samples, q = double(samples - i) / samples;
    return std::pow(p, n) + n * std::pow(p, n - 1) * q;
  };
  QList<QPointF> drawn = panel.Curve()->Drawn();
  QCOMPARE(drawn.size(), samples + 1);
  for (int i = 0; i <= samples; ++i) {
    QVERIFY2(std::abs(drawn[i].y() - rel(i)) <= 1e-12, qPrintable(QString::number(i)));
  }
  panel.NinesCheck()->click();
  QVERIFY(panel.Curve()->Nines());
  QCOMPARE(panel.Curve()->ValueAxis()->type(), QAbstractAxis::AxisTypeLogValue);
  drawn = panel.Curve()->Drawn();
  // p = 1 has 1 - R = 0, which a log axis cannot show; every other point is drawn with its
  // full relative precision, however small (about 2.6e-5 at p = 0.98).
  QCOMPARE(drawn.size(), samples);
  for (int i = 0; i < samples; ++i) {
    QCOMPARE(drawn[i].x(), double(i) / samples);
    QVERIFY2(
        std::abs(drawn[i].y() / unrel(i) - 1) <= 1e-10,
        qPrintable(QStringLiteral("%1: %2 against %3").arg(i).arg(drawn[i].y()).arg(unrel(i))));
  }
  auto* axis = static_cast<QLogValueAxis*>(panel.Curve()->ValueAxis());
  QVERIFY(axis->isVisible());
  QVERIFY(axis->min() <= unrel(samples - 1) && axis->max() == 1.0);
  // And back to R.
  panel.NinesCheck()->click();
  QCOMPARE(panel.Curve()->ValueAxis()->type(), QAbstractAxis::AxisTypeValue);
  QCOMPARE(panel.Curve()->Drawn().size(), samples + 1);
}

void ViewsTest::anEmptyColumnDrawsNothing() {
  TForm2 form2;
  form_->SetForm2(&form2);
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  SelectCell(2, 1);
  QVERIFY(!Drawing()->Empty());
  SelectCell(2, 6);  // six individuals: columns 0 to 5
  QVERIFY(Drawing()->Empty());
  QCOMPARE(Drawing()->Caption(), QString());
  QVERIFY(Series(Chart(QStringLiteral("CurveChart")), QStringLiteral("R(p)"))->points().isEmpty());
  QVERIFY(form2.findChild<QPlainTextEdit*>()->toPlainText().startsWith(
      QStringLiteral("No network selected")));
}

void ViewsTest::curveOfTheSelectedNetwork() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  SelectAndWaitForCurve(2, 4);
  QChartView* chart = Chart(QStringLiteral("CurveChart"));
  const QList<QPointF> curve = Series(chart, QStringLiteral("R(p)"))->points();
  QCOMPARE(curve.size(), NetworkPanel::kCurveSamples + 1);
  QCOMPARE(curve.first(), QPointF(0, 0));
  QCOMPARE(curve.last(), QPointF(1, 1));
  for (int i = 1; i < curve.size(); ++i) {
    QVERIFY(curve[i].x() > curve[i - 1].x());
    QVERIFY2(curve[i].y() >= curve[i - 1].y(), qPrintable(QString::number(curve[i].x())));
  }
  // At p = 0.5 the curve goes through the reliability the grid shows, and that point is marked.
  const QString shown = Population()->Cell(4, 2);
  const QPointF half = curve[NetworkPanel::kCurveSamples / 2];
  QCOMPARE(half.x(), 0.5);
  QCOMPARE(Rel17(half.y()), shown);
  QCOMPARE(half.y(), headless_->state.CurPop.Pr[4]);
  const QList<QPointF> mark = Series(chart, QStringLiteral("R(0.5)"))->points();
  QVERIFY(Find<QLabel>(QStringLiteral("CurveState"))->text().isEmpty());  // no work left
  QCOMPARE(mark.size(), 1);
  QCOMPARE(mark[0], half);
  QVERIFY(chart->chart()->title().contains(QStringLiteral("final population, individual 5")));

  // Another column replaces the curve; the first one's points never mix in.
  SelectAndWaitForCurve(0, 1);
  const QList<QPointF> second = Series(chart, QStringLiteral("R(p)"))->points();
  QCOMPARE(second.size(), NetworkPanel::kCurveSamples + 1);
  QCOMPARE(second[NetworkPanel::kCurveSamples / 2].y(), headless_->initial.Pr[1]);
}

void ViewsTest::generatedPopulationIsSelectableAndShownInTrees() {
  TForm2 form2;
  form_->SetForm2(&form2);
  Trigger(QStringLiteral("rees1"));
  auto* text = form2.findChild<QPlainTextEdit*>(QStringLiteral("Text"));
  QVERIFY(text->toPlainText().startsWith(QStringLiteral("No network selected")));

  // Four nodes and six links: every individual is K4.
  Type(QStringLiteral("Edit1"), QStringLiteral("4"));
  Type(QStringLiteral("Edit2"), QStringLiteral("6"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  QVERIFY(Run(QStringLiteral("Button5")));
  SelectAndWaitForCurve(0, 2);
  QCOMPARE(Drawing()->Nodes(), 4);
  QCOMPARE(Drawing()->Links(), 6);
  QVERIFY2(Drawing()->Caption().startsWith(QStringLiteral("Initial population, individual 3: 4 "
                                                          "nodes, 6 links, diameter 1, ")),
           qPrintable(Drawing()->Caption()));
  const QList<QPointF> curve =
      Series(Chart(QStringLiteral("CurveChart")), QStringLiteral("R(p)"))->points();
  QCOMPARE(curve[NetworkPanel::kCurveSamples / 2].y(), 0.59375);  // 38 of K4's 64 link states

  QCOMPARE(text->toPlainText(), QStringLiteral("0 1 1 1\n1 0 1 1\n1 1 0 1\n1 1 1 0\n"));
  const QList<QRadioButton*> forms = form2.findChildren<QRadioButton*>();
  QTest::mouseClick(forms[1], Qt::LeftButton);
  QCOMPARE(text->toPlainText(), QStringLiteral("1 - 2\n1 - 3\n1 - 4\n2 - 3\n2 - 4\n3 - 4\n"));
  QTest::mouseClick(forms[2], Qt::LeftButton);
  QCOMPARE(text->toPlainText(),
           QStringLiteral("1 (2 3 4)\noutside the tree: 2 - 3, 2 - 4, 3 - 4\n"));

  // A new population under the selection is drawn at once.
  Type(QStringLiteral("Edit1"), QStringLiteral("5"));
  Type(QStringLiteral("Edit2"), QStringLiteral("10"));
  QVERIFY(Run(QStringLiteral("Button5")));
  QCOMPARE(Drawing()->Nodes(), 5);
  QVERIFY(text->toPlainText().startsWith(QStringLiteral("1 (2 3 4 5)")));
}

// ---------------------------------------------------------------- exports

void ViewsTest::saveBestNetworkRoundTrips() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  saveFile_ = Saved(QStringLiteral("best.txt"));
  Trigger(QStringLiteral("SaveBest1"));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(saveAsked_, QStringList{QStringLiteral("Save best network")});
  const netrel::PopPrDiam& final = headless_->state.CurPop;
  const std::size_t best = netrel::BestIndividual(final);
  QCOMPARE(netrel::ReadGraphFile(saveFile_.toStdString()), final.Pop[best].Gr);
  QVERIFY2(Status().contains(saveFile_), qPrintable(Status()));

  // "Load" reads it back and finds the reliability the run gave it.
  file_ = saveFile_;
  ShowTestCommands();
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Grid(QStringLiteral("SG5"))->Cell(0, 2),
           QStringLiteral("Prob: ") + Rel17(final.Pr[best]));

  // GML and GraphML by their extensions, each link with its reliability: read back with
  // that attribute, the same network.
  for (const char* name : {"best.gml", "best.graphml"}) {
    saveFile_ = Saved(QLatin1String(name));
    Trigger(QStringLiteral("SaveBest1"));
    QCOMPARE(messages_, QStringList());
    netrel::LinkReliabilityChoice choice;
    choice.attribute = "reliability";
    const netrel::LoadedNetwork back = netrel::ReadNetwork(saveFile_.toStdString(), "", choice);
    QCOMPARE(back.G.Start, final.Pop[best].Gr.Start);
    QCOMPARE(back.G.Adj, final.Pop[best].Gr.Adj);
    QCOMPARE(back.G.Pr, final.Pop[best].Gr.Pr);
  }
  // A format without a writer is refused naming the file.
  saveFile_ = Saved(QStringLiteral("best.net"));
  Trigger(QStringLiteral("SaveBest1"));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(QStringLiteral("best.net: a network is written as")),
           qPrintable(messages_[0]));
  messages_.clear();

  // A name without an extension gets ".txt".
  saveFile_ = Saved(QStringLiteral("plain"));
  Trigger(QStringLiteral("SaveBest1"));
  QCOMPARE(netrel::ReadGraphFile(saveFile_.toStdString() + ".txt"), final.Pop[best].Gr);

  // A cancelled dialog writes nothing and says nothing.
  saveFile_.clear();
  Trigger(QStringLiteral("SaveBest1"));
  QCOMPARE(messages_, QStringList());
}

void ViewsTest::exportLogWritesOneLinePerOperation() {
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  saveFile_ = Saved(QStringLiteral("log.csv"));
  Trigger(QStringLiteral("ExportLog1"));
  QCOMPARE(messages_, QStringList());
  // Two lines of facts first: what repeats the run, and what the columns hold.
  const QStringList all = Lines(saveFile_);
  QVERIFY(all.size() > 2);
  for (const char* fact : {"# Seed 7,", "p = 0.5", "method factoring", "10 nodes", "14 links",
                           "population 6", "3 generations"}) {
    QVERIFY2(all[0].contains(QLatin1String(fact)), qPrintable(all[0]));
  }
  for (const char* legend : {"# verdict: 0 constraint cut, 1 reliability cut, 2 approved",
                             "time_orig, time_cumul: seconds"}) {
    QVERIFY2(all[1].contains(QLatin1String(legend)), qPrintable(all[1]));
  }
  const QStringList lines = CsvLines(saveFile_);
  QCOMPARE(lines.size(), 36 + 1);
  QCOMPARE(lines[0], QStringLiteral("column,header,verdict,edges,rel,time_orig,time_cumul"));
  QCOMPARE(lines[1].section(QLatin1Char(','), 0, 1), QStringLiteral("1,cr1"));
  QCOMPARE(lines[36].section(QLatin1Char(','), 0, 1), QStringLiteral("36,mut36"));
  // The same operations as the run without a window, in the same CSV as the command line's.
  const QStringList headless =
      QString::fromStdString(netrel::OperationLogCsv(headless_->operations))
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QCOMPARE(WithoutTimes(lines), WithoutTimes(headless));

  // A second run's log replaces the first one's.
  Type(QStringLiteral("Edit9"), QStringLiteral("1"));
  QVERIFY(Run(QStringLiteral("Button6")));
  Trigger(QStringLiteral("ExportLog1"));
  QCOMPARE(CsvLines(saveFile_).size(), 12 + 1);
}

void ViewsTest::picturesSaveAsPng_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("view");
  QTest::newRow("convergence") << "SaveConvergencePng"
                               << "ConvergenceChart";
  QTest::newRow("network") << "SaveNetworkPng"
                           << "NetworkView";
  QTest::newRow("curve") << "SaveCurvePng"
                         << "CurveChart";
}

void ViewsTest::picturesSaveAsPng() {
  SKIP_PICTURES_UNDER_THREAD_SANITIZER();
  QFETCH(QString, action);
  QFETCH(QString, view);
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  SelectAndWaitForCurve(2, 0);
  // The picture is offered in the view's own context menu.
  QWidget* shown = Find<QWidget>(view);
  QCOMPARE(shown->contextMenuPolicy(), Qt::ActionsContextMenu);
  QVERIFY(shown->actions().contains(Find<QAction>(action)));

  saveFile_ = Saved(QStringLiteral("picture"));  // no suffix: ".png" is added
  Trigger(action);
  QCOMPARE(messages_, QStringList());
  QImage image(saveFile_ + QStringLiteral(".png"), "PNG");
  QVERIFY(!image.isNull());
  // Print size: at least three times the view and 2400 pixels along its longer side, in the
  // view's proportions.
  QVERIFY2(image.width() >= 3 * shown->width() && image.height() >= 3 * shown->height(),
           qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
  QVERIFY(std::max(image.width(), image.height()) >= 2400);
  // A whole multiple of the view, with a strip for the line of facts at its foot.
  QCOMPARE(image.width() % shown->width(), 0);
  const int scale = image.width() / shown->width();
  QVERIFY2(
      image.height() > scale * shown->height() && image.height() <= scale * (shown->height() + 40),
      qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
  QVERIFY(!QFile::exists(saveFile_));
  // The facts that repeat the run, and for the network what is drawn, also in the file.
  const QString facts = image.text(QStringLiteral("Description"));
  for (const char* fact : {"Seed 7", "p = 0.5", "method", "10 nodes"}) {
    QVERIFY2(facts.contains(QLatin1String(fact)), qPrintable(facts));
  }
  if (view != QLatin1String("ConvergenceChart")) {
    QVERIFY2(facts.startsWith(QStringLiteral("Final population, individual 1")), qPrintable(facts));
  }

  // The same as an SVG drawing, the facts in its description.
  saveFile_ = Saved(QStringLiteral("picture.svg"));
  Trigger(action);
  QCOMPARE(messages_, QStringList());
  QFile svg(saveFile_);
  QVERIFY(svg.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(svg.readAll());
  QVERIFY(text.contains(QStringLiteral("<svg")));
  QVERIFY2(text.contains(QStringLiteral("<desc>")) && text.contains(QStringLiteral("Seed 7")),
           qPrintable(text.left(400)));
}

void ViewsTest::exportsBeforeARunSaySo_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("expected");
  QTest::newRow("best network") << "SaveBest1"
                                << "No run has finished yet";
  QTest::newRow("log") << "ExportLog1"
                       << "No run has logged an operation yet";
  QTest::newRow("convergence") << "SaveConvergencePng"
                               << "The convergence chart is empty";
  QTest::newRow("network") << "SaveNetworkPng"
                           << "No network selected";
  QTest::newRow("curve") << "SaveCurvePng"
                         << "No network selected";
}

void ViewsTest::exportsBeforeARunSaySo() {
  QFETCH(QString, action);
  QFETCH(QString, expected);
  // A built population is no run: there is neither a final population nor a log yet.
  Type(QStringLiteral("Edit1"), QStringLiteral("6"));
  Type(QStringLiteral("Edit2"), QStringLiteral("7"));
  Type(QStringLiteral("Edit4"), QStringLiteral("3"));
  Type(QStringLiteral("Edit6"), QStringLiteral("100"));
  QVERIFY(Run(QStringLiteral("Button5")));
  saveFile_ = Saved(QStringLiteral("out"));
  Trigger(action);
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].startsWith(expected), qPrintable(messages_[0]));
  QCOMPARE(saveAsked_, QStringList());
  QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
}

void ViewsTest::exportWriteErrorsNameTheFile_data() {
  QTest::addColumn<QString>("action");
  QTest::newRow("best network") << "SaveBest1";
  QTest::newRow("log") << "ExportLog1";
  QTest::newRow("convergence") << "SaveConvergencePng";
  QTest::newRow("curve") << "SaveCurvePng";
}

void ViewsTest::exportWriteErrorsNameTheFile() {
  QFETCH(QString, action);
  if (action.endsWith(QLatin1String("Png"))) SKIP_PICTURES_UNDER_THREAD_SANITIZER();
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  SelectAndWaitForCurve(2, 0);
  saveFile_ = Saved(QStringLiteral("missing/out.png"));
  Trigger(action);
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(saveFile_), qPrintable(messages_[0]));
  QVERIFY2(messages_[0].contains(QStringLiteral("cannot write")), qPrintable(messages_[0]));
}

// ---------------------------------------------------------------- settings

void ViewsTest::threadCountKeepsTheRun() {
  auto* threads = Find<QSpinBox>(QStringLiteral("ThreadsEdit"));
  QCOMPARE(threads->value(), 0);
  QCOMPARE(threads->text(), QStringLiteral("all cores"));
  SmallRunFields();
  QStringList logs[2], finals[2];
  for (int count : {1, 2}) {
    threads->setFocus();
    threads->selectAll();
    QTest::keyClicks(threads, QString::number(count));
    QCOMPARE(threads->value(), count);
    QVERIFY(Run(QStringLiteral("Button6")));
    saveFile_ = Saved(QStringLiteral("log%1.csv").arg(count));
    Trigger(QStringLiteral("ExportLog1"));
    logs[count - 1] = WithoutTimes(CsvLines(saveFile_));
    for (int c = 0; c < 6; ++c) finals[count - 1] << Population()->Cell(c, 2);
  }
  QCOMPARE(logs[0].size(), 37);
  QCOMPARE(logs[1], logs[0]);
  QCOMPARE(finals[1], finals[0]);
  QCOMPARE(messages_, QStringList());
}

void ViewsTest::curveStopsOnRequestAndWithItsPanel() {
  // Factoring on a 10 x 10 grid takes minutes for every point of the curve.
  const netrel::Graph grid = netrel::ReadGraphFile(DataFile("grid10x10.txt").toStdString());
  const std::set<QString> before = ComputingThreads();
  // The threads that compute once a curve is asked for, beside those that did before: the
  // curve's worker.
  const auto worker = [&before] {
    std::set<QString> found;
    for (const QString& id : ComputingThreads()) {
      if (!before.count(id)) found.insert(id);
    }
    return found;
  };
  std::unique_ptr<NetworkPanel, DeleteWithinSeconds> panel(new NetworkPanel);
  panel->show();
  auto* state = panel->findChild<QLabel*>(QStringLiteral("CurveState"));
  auto* stop = panel->findChild<QPushButton*>(QStringLiteral("StopCurve"));
  panel->ShowNetwork(grid, QStringLiteral("grid"), QStringLiteral("R(p), grid"), 0.5,
                     QStringLiteral("R(0.5)"), {}, {}, 0.5, netrel::RelMethod::Factoring);
  QVERIFY(stop->isEnabled());
  QVERIFY2(state->text().startsWith(QStringLiteral("R(p): computing")), qPrintable(state->text()));
  std::set<QString> first;
  QVERIFY2(QTest::qWaitFor([&] { return !(first = worker()).empty(); }, 10000),
           "no thread computes the curve");
  QTest::mouseClick(stop, Qt::LeftButton);
  QVERIFY2(state->text().startsWith(QStringLiteral("R(p): stopped")), qPrintable(state->text()));
  QVERIFY(!stop->isVisible());
  QVERIFY(!panel->CurveComplete());
  // Stop stops the computing too, not only the drawing (within a second; five are allowed).
  QVERIFY2(QTest::qWaitFor([&] { return StillComputing(first).empty(); }, 5000),
           "the curve's worker computes on after Stop");

  // A curve still in work ends with its panel: taking the panel down stops the worker and
  // waits only for that. A worker that went on computing would keep the window thread in the
  // panel's destructor for minutes (DeleteWithinSeconds ends the program then), or, let go,
  // stay busy behind it.
  panel->ShowNetwork(grid, QStringLiteral("grid"), QStringLiteral("R(p), grid"), 0.5,
                     QStringLiteral("R(0.5)"), {}, {}, 0.5, netrel::RelMethod::Factoring);
  QVERIFY2(state->text().startsWith(QStringLiteral("R(p): computing")), qPrintable(state->text()));
  std::set<QString> second;
  QVERIFY2(QTest::qWaitFor([&] { return !(second = worker()).empty(); }, 10000),
           "no thread computes the curve");
  panel.reset();
  QVERIFY2(QTest::qWaitFor([&] { return StillComputing(second).empty(); }, 5000),
           "the curve's worker computes on after its panel is gone");
}

QTEST_MAIN(ViewsTest)
#include "ViewsTest.moc"
