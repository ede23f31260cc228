// The questions a designer asks of a loaded network, driven as a user drives them: which link
// matters most, which links to add. Every expected value is worked out by hand or by
// enumerating the states of the links.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "FormTest.h"
#include "app/Charts.h"
#include "app/LinkQuestions.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "graph/GraphFile.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"
#include "support/Text.h"
#include "tests/support/Enumeration.h"
#include "tests/support/Networks.h"

namespace {

double Number(const QTableView* table, int row, int col) {
  return table->model()->index(row, col).data(Qt::UserRole).toDouble();
}
QString Text(const QTableView* table, int row, int col) {
  return table->model()->index(row, col).data().toString();
}

bool Close(double a, double b, double relative = 1e-12) {
  return std::abs(a - b) <= relative * std::max(std::abs(a), std::abs(b));
}

}  // namespace

class QuestionsTest : public FormTest {
  Q_OBJECT

 private slots:
  void init() { NewForm(); }
  void cleanup() { form_.reset(); }

  void importanceColoursTheLinksAndFillsASortableTable();
  void questionsRefuseWhatTheyCannotTake_data();
  void questionsRefuseWhatTheyCannotTake();
  void stopOrCloseLeavesTheDrawingAsItWas_data();
  void stopOrCloseLeavesTheDrawingAsItWas();
  void bestLinksAreListedAndDrawnDashed();
  void aNewLoadForgetsTheAnswers();
  void curveComesFromThePolynomialWhereLinksShareOneReliability_data();
  void curveComesFromThePolynomialWhereLinksShareOneReliability();
  void curveBeyondThePolynomialsReachComesPointByPoint();
  void answersAreAtTheLinkReliabilityShownWhenAsked_data();
  void answersAreAtTheLinkReliabilityShownWhenAsked();
  void importanceAfterATerminalLoadSaysItIsAllTerminal();
  void aFileGoneSinceLoadIsSaidByTheQuestion();

 private:
  // Loads the file with every link at p (the design's Link reliability), the test commands
  // shown.
  void LoadAt(const char* file, const QString& p);
  void LoadPathAt(const QString& path, const QString& p);
  NetworkView* Drawing() const { return Find<NetworkView>(QStringLiteral("NetworkView")); }
  QTableView* Table(const char* name) const { return Find<QTableView>(QLatin1String(name)); }
};

void QuestionsTest::LoadAt(const char* file, const QString& p) { LoadPathAt(DataFile(file), p); }

void QuestionsTest::LoadPathAt(const QString& path, const QString& p) {
  ShowTestCommands();
  Type(QStringLiteral("LinkPEdit"), p);
  file_ = path;
  QVERIFY(Run(QStringLiteral("Load")));
  QCOMPARE(messages_, QStringList());
}

// A triangle 1-2-3 with a tail 3-4, every link at p = 0.9 (q = 0.1). The tail is a bridge:
// R(it works) - R(it fails) = R(triangle) - 0 = p^3 + 3 p^2 q = 0.972. A triangle link that
// works leaves the triangle joined when one of the other two works, 1 - q^2; failing, when
// both do, p^2; times the tail's p: (1 - q^2 - p^2) p = 2 p q p = 0.162. Gain if perfect:
// q times each, 0.0972 and 0.0162.
void QuestionsTest::importanceColoursTheLinksAndFillsASortableTable() {
  LoadAt("triangle_tail.txt", QStringLiteral("0.9"));
  QVERIFY(Run(QStringLiteral("ImportanceButton")));
  QCOMPARE(messages_, QStringList());

  QTableView* table = Table("ImportanceTable");
  QCOMPARE(table->model()->rowCount(), 4);
  // The most important first: the tail.
  QCOMPARE(Text(table, 0, 1), QStringLiteral("3 - 4"));
  QCOMPARE(Text(table, 0, 0), QStringLiteral("4"));  // the last link by its ends
  QVERIFY2(Close(Number(table, 0, 2), 0.972), qPrintable(Text(table, 0, 2)));
  QVERIFY2(Close(Number(table, 0, 3), 0.0972), qPrintable(Text(table, 0, 3)));
  for (int row = 1; row < 4; ++row) {
    QVERIFY2(Close(Number(table, row, 2), 0.162), qPrintable(Text(table, row, 2)));
    QVERIFY2(Close(Number(table, row, 3), 0.0162), qPrintable(Text(table, row, 3)));
  }
  // Sorting by gain, smallest first, puts the tail last; by link number, in order of the ends.
  table->sortByColumn(3, Qt::AscendingOrder);
  QCOMPARE(Text(table, 3, 1), QStringLiteral("3 - 4"));
  table->sortByColumn(0, Qt::AscendingOrder);
  const QStringList ends = {QStringLiteral("1 - 2"), QStringLiteral("1 - 3"),
                            QStringLiteral("2 - 3"), QStringLiteral("3 - 4")};
  for (int row = 0; row < 4; ++row) QCOMPARE(Text(table, row, 1), ends[row]);

  // The drawing: every link marked, the tail last (on top), strongest and widest; the three
  // equal links in one pen.
  QCOMPARE(Find<QTabWidget>(QStringLiteral("Views"))->currentWidget()->objectName(),
           QStringLiteral("NetworkPanel"));
  const auto& marks = Drawing()->Marks();
  QCOMPARE(marks.size(), std::size_t{4});
  QCOMPARE(std::pair(marks.back().u, marks.back().v), std::pair(3, 4));
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    QVERIFY(marks[i].width < marks.back().width);
    QCOMPARE(marks[i].width, marks.front().width);
    QCOMPARE(marks[i].colour, marks.front().colour);
    // Darker: the strong end of the scale has less light.
    QVERIFY(marks[i].colour.lightness() > marks.back().colour.lightness());
  }
  QVERIFY(!Drawing()->Legend().empty());
  QVERIFY(Drawing()->Legend().front().text.contains(QStringLiteral("0.972")));
  QVERIFY(!Drawing()->LegendRect().isEmpty());
  QVERIFY(Drawing()->rect().contains(Drawing()->LegendRect().toRect()));
}

void QuestionsTest::questionsRefuseWhatTheyCannotTake_data() {
  QTest::addColumn<bool>("load");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("count");
  QTest::addColumn<QString>("message");
  QTest::addRow("importance, nothing loaded") << false << "ImportanceButton"
                                              << "1"
                                              << "Link importance: no network is loaded";
  QTest::addRow("best links, nothing loaded") << false << "AddLinksButton"
                                              << "1"
                                              << "Best links: no network is loaded";
  QTest::addRow("no link to add") << true << "AddLinksButton"
                                  << "0"
                                  << "Links to add: 0 is outside";
  QTest::addRow("a count that is no number") << true << "AddLinksButton"
                                             << "two"
                                             << "Links to add: 'two' is not a whole number";
  QTest::addRow("too many") << true << "AddLinksButton"
                            << "70000"
                            << "Links to add: 70000 is outside 1..65535";
}

void QuestionsTest::questionsRefuseWhatTheyCannotTake() {
  QFETCH(bool, load);
  QFETCH(QString, button);
  QFETCH(QString, count);
  QFETCH(QString, message);
  if (load) {
    LoadAt("triangle_tail.txt", QStringLiteral("0.9"));
  } else {
    ShowTestCommands();
  }
  const QString caption = Drawing()->Caption();
  Type(QStringLiteral("AddLinksEdit"), count);
  Click(button);
  QVERIFY(!form_->Running());
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_.first().startsWith(message), qPrintable(messages_.first()));
  // Nothing drawn or listed changed.
  QCOMPARE(Drawing()->Caption(), caption);
  QVERIFY(Drawing()->Marks().empty());
  QCOMPARE(Table("ImportanceTable")->model()->rowCount(), 0);
  QCOMPARE(Table("AdditionsTable")->model()->rowCount(), 0);
}

void QuestionsTest::stopOrCloseLeavesTheDrawingAsItWas_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("close");
  for (const char* button : {"ImportanceButton", "AddLinksButton"}) {
    QTest::addRow("%s, Stop", button) << button << false;
    QTest::addRow("%s, close", button) << button << true;
  }
}

// Networks that the command takes about a minute on, loaded in about a second: the
// importance of K16 (a dense network, so every one of its 120 links takes two evaluations of
// the whole), and the best links of the 10 x 10 grid (one evaluation per pair not linked, 4770
// of them, each round). Stop or close comes long before either ends.
void QuestionsTest::stopOrCloseLeavesTheDrawingAsItWas() {
  QFETCH(QString, button);
  QFETCH(bool, close);
  QTemporaryDir dir;
  const bool importance = button == QLatin1String("ImportanceButton");
  if (importance) {
    const QString k16 = dir.filePath(QStringLiteral("k16.txt"));
    netrel::WriteGraphFile(k16.toStdString(), netrel::testing::Complete(16));
    LoadPathAt(k16, QStringLiteral("0.9"));
  } else {
    LoadAt("grid10x10.txt", QStringLiteral("0.9"));
  }
  const int nodes = importance ? 16 : 100;
  const QString caption = Drawing()->Caption();
  Type(QStringLiteral("AddLinksEdit"), QStringLiteral("3"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(button);
  QVERIFY(form_->Running());
  if (close) {
    form_->close();
    // The window closes as the command ends.
    QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
    QVERIFY(!form_->isVisible());
  } else {
    Click(QStringLiteral("Stop"));
    QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
    QVERIFY(!form_->Running());
    QVERIFY2(Status().contains(QStringLiteral("stopped")), qPrintable(Status()));
  }
  QCOMPARE(ended.size(), 1);
  QCOMPARE(ended.first().first().toBool(), false);
  QCOMPARE(messages_, QStringList());
  QCOMPARE(Drawing()->Nodes(), nodes);
  QCOMPARE(Drawing()->Caption(), caption);
  QVERIFY(Drawing()->Marks().empty());
  QVERIFY(Drawing()->Legend().empty());
  QCOMPARE(Table("ImportanceTable")->model()->rowCount(), 0);
  QCOMPARE(Table("AdditionsTable")->model()->rowCount(), 0);
}

// The triangle with its tail at p = 0.9 lacks two pairs, 1-4 and 2-4, which the network's
// symmetry makes equal: the first round takes the lower, 1-4, the second 2-4 (giving K4), and
// a third finds no pair left. Each R is the enumeration of the grown network.
void QuestionsTest::bestLinksAreListedAndDrawnDashed() {
  // The triangle with its tail, each link 0.9 by the file's third column.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("triangle_tail.edges"));
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write("1 2 0.9\n1 3 0.9\n2 3 0.9\n3 4 0.9\n");
  out.close();
  LoadPathAt(path, QStringLiteral("0.3"));
  // A design's Link reliability that differs: the 0.9 the file gives every link is what
  // they get.
  Type(QStringLiteral("AddLinksEdit"), QStringLiteral("3"));
  QVERIFY(Run(QStringLiteral("AddLinksButton")));
  QCOMPARE(messages_, QStringList());
  using netrel::testing::FromLinks;
  const netrel::Graph once = FromLinks(4, {{1, 2}, {1, 3}, {2, 3}, {3, 4}, {1, 4}}, 0.9);
  const netrel::Graph twice = netrel::testing::Complete(4, 0.9);
  const netrel::testing::EnumeratedValue truth[] = {netrel::testing::Enumerated(once),
                                                    netrel::testing::Enumerated(twice)};
  QTableView* table = Table("AdditionsTable");
  QCOMPARE(table->model()->rowCount(), 2);
  const QStringList ends = {QStringLiteral("1 - 4"), QStringLiteral("2 - 4")};
  for (int row = 0; row < 2; ++row) {
    QCOMPARE(Text(table, row, 0), QString::number(row + 1));
    QCOMPARE(Text(table, row, 1), ends[row]);
    QVERIFY2(Close(Number(table, row, 2), double(truth[row].R)), qPrintable(Text(table, row, 2)));
    QVERIFY2(Close(Number(table, row, 3), double(truth[row].Unreliability), 1e-9),
             qPrintable(Text(table, row, 3)));
  }
  const QString caption = Find<LinksPanel>(QStringLiteral("LinksPanel"))->AdditionsCaption();
  QVERIFY2(caption.contains(QStringLiteral("only 2 of 3")), qPrintable(caption));
  QVERIFY2(caption.contains(QStringLiteral("the one its links share")), qPrintable(caption));
  // Drawn dashed between their ends, over the four links the network has.
  QCOMPARE(Drawing()->Links(), 4);
  const auto& marks = Drawing()->Marks();
  QCOMPARE(marks.size(), std::size_t{2});
  for (std::size_t i = 0; i < 2; ++i) {
    QVERIFY(marks[i].dashed);
    QCOMPARE(marks[i].v, 4);
    QCOMPARE(marks[i].u, static_cast<int>(i) + 1);
  }
  QCOMPARE(Drawing()->Legend().size(), std::size_t{2});
}

void QuestionsTest::aNewLoadForgetsTheAnswers() {
  LoadAt("triangle_tail.txt", QStringLiteral("0.9"));
  QVERIFY(Run(QStringLiteral("ImportanceButton")));
  QCOMPARE(Table("ImportanceTable")->model()->rowCount(), 4);
  // A failed Load leaves no network to ask about.
  file_ = DataFile("bad_value.edges");
  QVERIFY(!Run(QStringLiteral("Load")));
  messages_.clear();
  QCOMPARE(Table("ImportanceTable")->model()->rowCount(), 0);
  Click(QStringLiteral("ImportanceButton"));
  QVERIFY(!form_->Running());
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_.first().contains(QStringLiteral("no network is loaded")),
           qPrintable(messages_.first()));
}

void QuestionsTest::curveComesFromThePolynomialWhereLinksShareOneReliability_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("polynomial");
  QTest::addColumn<int>("shape");
  // triangle_tail.txt takes the design's 0.9 for every link: one reliability. R(p) of a
  // triangle with a tail: the tail works and two of the triangle's links do,
  // p (p^3 + 3 p^2 q).
  QTest::addRow("one reliability") << "triangle_tail.txt" << true << 0;
  // reliabilities.gml gives its links their own values: the curve is evaluated point by
  // point, as it always was. Its links form a ring of four (the parallel pair merged):
  // R(p) = p^4 + 4 p^3 q.
  QTest::addRow("links of their own reliability") << "reliabilities.gml" << false << 1;
}

void QuestionsTest::curveComesFromThePolynomialWhereLinksShareOneReliability() {
  QFETCH(QString, file);
  QFETCH(bool, polynomial);
  QFETCH(int, shape);
  LoadAt(file.toLatin1().constData(), QStringLiteral("0.9"));
  auto* panel = Find<NetworkPanel>(QStringLiteral("NetworkPanel"));
  QVERIFY(WaitForCurve());
  QVERIFY(panel->CurveComplete());
  QCOMPARE(panel->FromPolynomial(), polynomial);
  QCOMPARE(panel->Curve()->CurveName().contains(QStringLiteral("polynomial")), polynomial);
  QCOMPARE(panel->CurveNote().contains(QStringLiteral("polynomial")), polynomial);
  const auto truth = [shape](double p) {
    const double q = 1 - p;
    return shape == 0 ? p * (p * p * p + 3 * p * p * q) : std::pow(p, 4) + 4 * std::pow(p, 3) * q;
  };
  const QList<QPointF> drawn = panel->Curve()->Drawn();
  QCOMPARE(drawn.size(), NetworkPanel::kCurveSamples + 1);
  for (const QPointF& point : drawn) {
    QVERIFY2(std::abs(point.y() - truth(point.x())) <= 1e-12,
             qPrintable(QStringLiteral("p = %1: %2").arg(point.x()).arg(point.y())));
  }
  // The nines view: 1 - R at p = 0.98, where it is about 0.02 and the subtraction loses
  // nothing that matters at this tolerance.
  panel->NinesCheck()->setChecked(true);
  bool seen = false;
  for (const QPointF& point : panel->Curve()->Drawn()) {
    if (std::abs(point.x() - 0.98) > 1e-12) continue;
    seen = true;
    QVERIFY2(Close(point.y(), 1 - truth(0.98), 1e-9), qPrintable(QString::number(point.y())));
  }
  QVERIFY(seen);
  // A Load that fails leaves no network: the legend no longer says how a curve was computed.
  file_ = DataFile("missing.txt");
  QVERIFY(!Run(QStringLiteral("Load")));
  messages_.clear();
  QVERIFY(panel->Curve()->Empty());
  QCOMPARE(panel->Curve()->CurveName(), QStringLiteral("R(p)"));
}

// K12: its sweep keeps all twelve nodes open, more than the polynomial takes; its points are
// evaluated one by one, and the curve's tooltip says why.
void QuestionsTest::curveBeyondThePolynomialsReachComesPointByPoint() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("k12.txt"));
  QFile out(path);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(QByteArray::fromStdString(netrel::GraphFileText(netrel::testing::Complete(12))));
  out.close();
  ShowTestCommands();
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  file_ = path;
  QVERIFY(Run(QStringLiteral("Load")));
  auto* panel = Find<NetworkPanel>(QStringLiteral("NetworkPanel"));
  QVERIFY(WaitForCurve());
  QVERIFY(panel->CurveComplete());
  QVERIFY(!panel->FromPolynomial());
  QCOMPARE(panel->Curve()->CurveName(), QStringLiteral("R(p)"));
  QVERIFY2(panel->Curve()->toolTip().contains(QStringLiteral("keeps 12 nodes open")),
           qPrintable(panel->Curve()->toolTip()));
  QCOMPARE(panel->Curve()->Drawn().size(), NetworkPanel::kCurveSamples + 1);
}

namespace {

// R of the file at p as `netrel rel --p` computes it: each link without a value of its own at
// p and its complement, both from the decimal digits typed.
double ReliabilityAt(const QString& file, const QString& typed) {
  std::string point = typed.toStdString();
  std::replace(point.begin(), point.end(), ',', '.');
  const netrel::Probability p = netrel::ReadProbability(point, "p");
  netrel::LinkReliabilityChoice choice;
  choice.p = p.value;
  choice.q = p.complement;
  const netrel::LoadedNetwork network = netrel::ReadNetwork(file.toStdString(), "", choice);
  return static_cast<double>(netrel::Evaluate(network.G, {}).reliability);
}

double ReadProbabilityValue(QString typed) {
  return typed.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

}  // namespace

void QuestionsTest::answersAreAtTheLinkReliabilityShownWhenAsked_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("typed");
  for (const char* button : {"Load", "ImportanceButton", "AddLinksButton"}) {
    for (const char* typed : {"0.99", "0,999999"}) {
      QTest::addRow("%s at %s", button, typed) << button << typed;
    }
  }
}

// Loaded at 0.5, asked once the field shows another p: the answer is at the p shown, to the
// digits the command line gives, and its caption says which p and which reliability.
void QuestionsTest::answersAreAtTheLinkReliabilityShownWhenAsked() {
  QFETCH(QString, button);
  QFETCH(QString, typed);
  const QString file = DataFile("petersen.txt");
  LoadPathAt(file, QStringLiteral("0.5"));
  Type(QStringLiteral("LinkPEdit"), typed);
  QVERIFY(Run(button));
  QCOMPARE(messages_, QStringList());
  const auto* links = Find<LinksPanel>(QStringLiteral("LinksPanel"));
  const QString caption = button == QLatin1String("Load")               ? Drawing()->Caption()
                          : button == QLatin1String("ImportanceButton") ? links->ImportanceCaption()
                                                                        : links->AdditionsCaption();
  const QString p = Real(ReadProbabilityValue(typed));
  QVERIFY2(caption.contains(Rel17(ReliabilityAt(file, typed))), qPrintable(caption));
  QVERIFY2(caption.contains(QStringLiteral("all-terminal")), qPrintable(caption));
  QVERIFY2(caption.contains(QStringLiteral("p = ") + p), qPrintable(caption));
  if (button == QLatin1String("AddLinksButton")) {
    QVERIFY2(caption.contains(QStringLiteral("each of reliability ") + p), qPrintable(caption));
  }
}

void QuestionsTest::importanceAfterATerminalLoadSaysItIsAllTerminal() {
  ShowTestCommands();
  Type(QStringLiteral("TerminalsEdit"), QStringLiteral("1,4"));
  LoadAt("triangle_tail.txt", QStringLiteral("0.9"));
  QVERIFY(Run(QStringLiteral("ImportanceButton")));
  QCOMPARE(messages_, QStringList());
  const QString caption = Find<LinksPanel>(QStringLiteral("LinksPanel"))->ImportanceCaption();
  // The importance is of the all-terminal R, never taken for Load's k-terminal value.
  QVERIFY2(caption.contains(QStringLiteral("all-terminal at p = 0.9")), qPrintable(caption));
  QVERIFY2(caption.contains(QStringLiteral("not the k-terminal (k = 2: 1, 4) value")),
           qPrintable(caption));
}

// A question at a p other than Load's reads the file again; a file that is no longer the
// network drawn is said, and what is shown stays.
void QuestionsTest::aFileGoneSinceLoadIsSaidByTheQuestion() {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tail.txt"));
  QVERIFY(QFile::copy(DataFile("triangle_tail.txt"), path));
  LoadPathAt(path, QStringLiteral("0.9"));
  QVERIFY(QFile::remove(path));
  QVERIFY(QFile::copy(DataFile("petersen.txt"), path));
  const QString caption = Drawing()->Caption();
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.8"));
  QVERIFY(!Run(QStringLiteral("ImportanceButton")));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_.first().contains(QStringLiteral("tail.txt has changed since it was loaded")),
           qPrintable(messages_.first()));
  QCOMPARE(Drawing()->Caption(), caption);
  QCOMPARE(Table("ImportanceTable")->model()->rowCount(), 0);
}

QTEST_MAIN(QuestionsTest)
#include "QuestionsTest.moc"
