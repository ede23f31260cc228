// DESIGN SEARCH in the main window: the search on the fields START GENALG reads, its best
// design drawn as it is found, its result against the lower bound, Stop, Esc and closing, the
// fields it refuses, and the search over loaded sites within their budget in length.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "FormTest.h"
#include "app/NetworkView.h"
#include "design/DesignSearch.h"
#include "genetic/Sites.h"
#include "graph/Connectivity.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"
#include "tests/support/Enumeration.h"

namespace {

// sites_square.gml at p = 0.9: its ring of four holds while at most one link fails,
// p^4 + 4 p^3 q; a tree of three links holds only while all three work, p^3.
constexpr double kRing = 0.9477;
constexpr double kTree = 0.729;

QString Gap(const netrel::DesignResult& r) {
  return QString::number(static_cast<double>(r.Unreliability / r.UnreliabilityLow), 'f', 4);
}

}  // namespace

class DesignSearchTest : public FormTest {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  void init() {
    file_.clear();
    saveFile_.clear();
    NewForm();
  }
  void cleanup() { form_.reset(); }

  void searchShowsTheBestDesignAgainstTheBound();
  void stopEndsTheSearchKeepingItsBestDesign_data();
  void stopEndsTheSearchKeepingItsBestDesign();
  void refusedSearchLeavesTheWindowAsItWas_data();
  void refusedSearchLeavesTheWindowAsItWas();
  void searchOverSitesKeepsTheBudget_data();
  void searchOverSitesKeepsTheBudget();

 private:
  NetworkView* Drawing() const { return Find<NetworkView>(QStringLiteral("NetworkView")); }
  QString Result() const { return Caption(QStringLiteral("SearchResult")); }
  QProgressBar* Progress() const { return Find<QProgressBar>(QStringLiteral("Progress")); }
};

void DesignSearchTest::searchShowsTheBestDesignAgainstTheBound() {
  Type(QStringLiteral("Edit1"), QStringLiteral("8"));
  Type(QStringLiteral("Edit2"), QStringLiteral("12"));
  Type(QStringLiteral("Edit6"), QStringLiteral("0"));
  Type(QStringLiteral("Edit7"), QStringLiteral("3"));
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("1"));
  QStringList progressTexts;
  connect(Progress(), &QProgressBar::valueChanged, this,
          [&] { progressTexts << Progress()->text(); });
  QVERIFY(Run(QStringLiteral("DesignSearchButton")));
  QCOMPARE(messages_, QStringList());

  // The fields reach the search: a seed repeats it exactly, so the window's search is the
  // core's on the same settings (the Method field's factoring among them).
  netrel::RunSettings s;
  s.VertexCount = 8;
  s.EdgeCount = 12;
  s.Cost = 0;
  s.MaxDiam = 3;
  s.LinkP = 0.9;
  s.Seed = 1;
  const netrel::DesignResult expected = netrel::SearchDesign(netrel::CheckRunSettings(s), {});
  const auto& found = form_->Controller().SearchBest();
  QVERIFY(found);
  QVERIFY(found->Best.Links == expected.Best.Links);
  QCOMPARE(found->Evaluations, expected.Evaluations);
  QVERIFY(found->End == expected.End);

  // The design shown uses the whole budget within the diameter, and its R and 1 - R are those
  // of every state of its 12 links; the bound is below it.
  const netrel::Graph& g = found->Best.Gr;
  QCOMPARE(netrel::LinkCount(g), 12);
  QVERIFY(netrel::IsConnected(g) && netrel::Diameter(g) <= 3);
  const netrel::testing::EnumeratedValue value = netrel::testing::Enumerated(g);
  QVERIFY(std::abs(value.R - found->Reliability) < 1e-15L);
  QVERIFY(std::abs(value.Unreliability - found->Unreliability) < 1e-12L * value.Unreliability);
  QVERIFY(found->UnreliabilityLow > 0 && found->UnreliabilityLow <= found->Unreliability);

  // The result in words, where the run's times stand.
  const QString result = Result();
  for (const QString& words :
       {QStringLiteral("R = ") + Rel17(static_cast<double>(found->Reliability)),
        QStringLiteral("1 - R = ") + Rel17(static_cast<double>(found->Unreliability)),
        QStringLiteral("Lower bound on 1 - R (any design): ") +
            Rel17(static_cast<double>(found->UnreliabilityLow)),
        QStringLiteral("Gap ") + Gap(*found),
        QStringLiteral("Diameter %1, 12 links").arg(found->Diameter),
        QStringLiteral("Ended: ") +
            QString::fromStdString(netrel::DesignEndText(found->End, {}))}) {
    QVERIFY2(result.contains(words), qPrintable(words + QStringLiteral(" | ") + result));
  }
  QVERIFY(Find<QLabel>(QStringLiteral("SearchResult"))->isVisible());
  QVERIFY(!Find<QLabel>(QStringLiteral("Label15"))->isVisible());
  QVERIFY2(RunName().startsWith(QStringLiteral("Run 1: DESIGN SEARCH, 8 nodes, E = 12, seed 1: "
                                               "finished in ")),
           qPrintable(RunName()));
  // The progress told the round, the best 1 - R and the gap as the search went.
  const QRegularExpression round(
      QStringLiteral("^Round \\d+: 1 - R [0-9.e-]+, gap \\d+\\.\\d{4}$"));
  QVERIFY2(progressTexts.indexOf(round) >= 0, qPrintable(progressTexts.join(QLatin1Char('|'))));
  QCOMPARE(Progress()->text(), QStringLiteral("Search finished: gap ") + Gap(*found));

  // The design drawn, with its curve once the search has ended.
  QCOMPARE(Drawing()->Nodes(), 8);
  QCOMPARE(Drawing()->Links(), 12);
  QVERIFY2(Drawing()->Caption().contains(Rel17(static_cast<double>(found->Reliability))),
           qPrintable(Drawing()->Caption()));
  QVERIFY(WaitForCurve());

  // Save best network writes the search's design, each link's reliability with it.
  QTemporaryDir dir;
  saveFile_ = dir.filePath(QStringLiteral("best.gml"));
  form_->SaveBestNetworkClick();
  QCOMPARE(messages_, QStringList());
  netrel::LinkReliabilityChoice choice;
  choice.attribute = "reliability";
  const netrel::LoadedNetwork back =
      netrel::ReadNetwork(QFile::encodeName(saveFile_).toStdString(), "", choice);
  QVERIFY(std::abs(netrel::testing::EnumeratedReliability(back.G) - found->Reliability) < 1e-15L);

  // A genetic run afterwards shows its own figures again.
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QVERIFY(!form_->Controller().SearchBest());
  QVERIFY(Find<QLabel>(QStringLiteral("Label15"))->isVisible());
  QVERIFY(!Find<QLabel>(QStringLiteral("SearchResult"))->isVisible());
  QVERIFY2(RunName().startsWith(QStringLiteral("Run 2: START GENALG")), qPrintable(RunName()));
}

void DesignSearchTest::stopEndsTheSearchKeepingItsBestDesign_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Stop") << "Stop";
  QTest::newRow("Esc") << "Esc";
  QTest::newRow("closing the window") << "close";
}

void DesignSearchTest::stopEndsTheSearchKeepingItsBestDesign() {
  QFETCH(QString, how);
  // 30 nodes and 45 links by factoring: the first design comes at once, the search takes
  // minutes.
  Type(QStringLiteral("Edit1"), QStringLiteral("30"));
  Type(QStringLiteral("Edit2"), QStringLiteral("45"));
  Type(QStringLiteral("Edit6"), QStringLiteral("0"));
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("1"));
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("DesignSearchButton"));
  QVERIFY(form_->Running());
  // The other run commands and the fields wait, as during START GENALG.
  for (const char* name : {"Button5", "Button6", "DesignSearchButton", "LoadSitesButton"}) {
    QVERIFY2(!Find<QPushButton>(QLatin1String(name))->isEnabled(), name);
  }
  for (const char* name : {"Edit1", "Edit7", "SeedEdit", "LinkPEdit"}) {
    QVERIFY2(!Edit(QLatin1String(name))->isEnabled(), name);
  }
  QVERIFY(Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());

  // The first design is drawn and told while the search goes on.
  QTRY_VERIFY_WITH_TIMEOUT(Drawing()->Nodes() == 30, kCommandTimeoutMs);
  QCOMPARE(Drawing()->Links(), 45);
  QVERIFY2(Result().startsWith(QStringLiteral("R = ")), qPrintable(Result()));
  QVERIFY2(!Result().contains(QStringLiteral("Ended")), qPrintable(Result()));
  QVERIFY2(RunName().endsWith(QStringLiteral(": running")), qPrintable(RunName()));
  // The status line tells the time gone and how to stop first, then the round, the best
  // 1 - R and the gap.
  const QRegularExpression going(
      QStringLiteral("^\\d+ s \\(Stop or Esc ends it\\): Round \\d+: 1 - R [0-9.e-]+, gap "
                     "\\d+\\.\\d{4}, \\d+ of %1 rounds without a better design$")
          .arg(netrel::kDefaultPatience));
  QTRY_VERIFY2_WITH_TIMEOUT(going.match(Status()).hasMatch(), qPrintable(Status()),
                            kCommandTimeoutMs);
  const auto found = form_->Controller().SearchBest();
  QVERIFY(found);

  if (how == QLatin1String("Stop")) {
    Click(QStringLiteral("Stop"));
  } else if (how == QLatin1String("Esc")) {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  } else {
    form_->close();
    QCOMPARE(dialogs_.questions.size(), 1);
    QVERIFY2(dialogs_.questions[0].contains(QStringLiteral("DESIGN SEARCH")),
             qPrintable(dialogs_.questions[0]));
  }
  QVERIFY(WaitForSignals(ended, 1, kStopTimeoutMs));
  QCOMPARE(ended.size(), 1);
  QCOMPARE(ended.first().first().toBool(), false);
  QCOMPARE(messages_, QStringList());
  QVERIFY(!form_->Running());
  if (how == QLatin1String("close")) {
    QVERIFY(!form_->isVisible());
    return;
  }
  // The best design so far stays, said to be no more than that.
  QVERIFY2(Status().startsWith(QStringLiteral("Stopped")), qPrintable(Status()));
  QVERIFY2(RunName().contains(QStringLiteral("stopped")), qPrintable(RunName()));
  QVERIFY2(Result().contains(QStringLiteral("Ended: stopped")), qPrintable(Result()));
  QVERIFY(form_->Controller().SearchBest());
  QVERIFY(form_->Controller().SearchBest()->Unreliability <= found->Unreliability);
  QCOMPARE(Drawing()->Nodes(), 30);
  QVERIFY(Find<QPushButton>(QStringLiteral("DesignSearchButton"))->isEnabled());
  QVERIFY(!Find<QPushButton>(QStringLiteral("Stop"))->isEnabled());
}

void DesignSearchTest::refusedSearchLeavesTheWindowAsItWas_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // The fields as START GENALG reads and checks them, the unused ones too.
  QTest::newRow("population of one") << "Edit4"
                                     << "1"
                                     << "Size of Population: 1 is outside 2..65535";
  QTest::newRow("not a number") << "Edit2"
                                << "3a"
                                << "Number of Edges: '3a' is not a whole number";
  QTest::newRow("link reliability above 1") << "LinkPEdit"
                                            << "1.5"
                                            << "Link reliability: 1.5 is outside 0..1";
  // The search's own rule, met once it has begun: 10 nodes and E = 29.5 cannot link all 45
  // pairs.
  QTest::newRow("diameter 1 below every pair")
      << "Edit7"
      << "1"
      << "Diameter: 1 needs every pair linked (45 links), and the budget is 29";
}

void DesignSearchTest::refusedSearchLeavesTheWindowAsItWas() {
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  SmallRunFields();
  QVERIFY(Run(QStringLiteral("Button6")));
  QVERIFY(form_->SelectIndividual(true, 0));
  const QString runName = RunName(), best = Caption(QStringLiteral("BestLabel")),
                caption = Drawing()->Caption(), progress = Progress()->text();
  const int logged = Log()->columnCount();

  Preset(field, text);
  QSignalSpy ended(form_.get(), &TForm1::CommandFinished);
  Click(QStringLiteral("DesignSearchButton"));
  if (form_->Running()) QVERIFY(WaitForSignals(ended));
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_[0].contains(expected), qPrintable(messages_[0]));
  QVERIFY(!form_->Running());
  QVERIFY(Find<QPushButton>(QStringLiteral("DesignSearchButton"))->isEnabled());
  // Everything the run showed is still there.
  QCOMPARE(RunName(), runName);
  QCOMPARE(Caption(QStringLiteral("BestLabel")), best);
  QVERIFY(Find<QLabel>(QStringLiteral("Label15"))->isVisible());
  QVERIFY(!Find<QLabel>(QStringLiteral("SearchResult"))->isVisible());
  QCOMPARE(Drawing()->Caption(), caption);
  QCOMPARE(Progress()->text(), progress);
  QCOMPARE(Log()->columnCount(), logged);
  QVERIFY(!Population()->Cell(0, 2).isEmpty());
  QVERIFY(!form_->Controller().SearchBest());
}

void DesignSearchTest::searchOverSitesKeepsTheBudget_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("keep");
  QTest::addColumn<double>("budget");
  QTest::addColumn<int>("diameter");
  QTest::addColumn<double>("reliability");  // the best possible, NaN where not known
  QTest::newRow("square, the ring closes") << "sites_square.gml" << true << 1400.0 << 6 << kRing;
  // The ring takes 1400: within 1300 only a tree of three links fits.
  QTest::newRow("square, only a tree fits") << "sites_square.gml" << false << 1300.0 << 6 << kTree;
  QTest::newRow("thirty sites, their ring kept")
      << "sites30.gml" << true << 7000.0 << 8 << double(NAN);
}

void DesignSearchTest::searchOverSitesKeepsTheBudget() {
  QFETCH(QString, file);
  QFETCH(bool, keep);
  QFETCH(double, budget);
  QFETCH(int, diameter);
  QFETCH(double, reliability);
  file_ = DataFile(file.toLatin1().constData());
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  QVERIFY(Run(QStringLiteral("LoadSitesButton")));
  Type(QStringLiteral("Edit7"), QString::number(diameter));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("1"));
  Type(QStringLiteral("SiteBudgetEdit"), QString::number(budget));
  Find<QCheckBox>(QStringLiteral("KeepExistingCheck"))->setChecked(keep);
  QVERIFY(Run(QStringLiteral("DesignSearchButton")));
  QCOMPARE(messages_, QStringList());

  const auto& design = form_->Controller().LastDesign();
  QVERIFY(design && design->sites);
  const netrel::SiteDesign& sites = *design->sites;
  const auto& found = form_->Controller().SearchBest();
  QVERIFY(found);
  // Within the budget in length and the diameter, the sites' links kept where asked.
  const double cost = netrel::DesignCost(sites, found->Best.Links);
  QVERIFY2(cost <= budget, qPrintable(QString::number(cost, 'g', 17)));
  const netrel::Graph& g = found->Best.Gr;
  QCOMPARE(netrel::NodeCount(g), static_cast<int>(sites.Sites));
  QVERIFY(netrel::IsConnected(g) && netrel::Diameter(g) <= diameter);
  int added = 0;
  for (std::size_t j = 0; j < sites.Existing.size(); ++j) {
    const bool linked = found->Best.Links[j] > 0, existing = sites.Existing[j] > 0;
    if (keep && existing) QVERIFY2(linked, qPrintable(QString::number(j)));
    if (linked && !existing) ++added;
  }
  // Its R by another method than the search's.
  const netrel::Evaluation e = netrel::Evaluate(g, {.Method = netrel::RelMethod::Frontier});
  QVERIFY(std::abs(e.reliability - found->Reliability) < 1e-12L);
  if (!std::isnan(reliability)) QVERIFY(std::abs(found->Reliability - reliability) < 1e-12L);

  // On the sites' map, the new links dashed, its length against the budget said.
  QCOMPARE(Drawing()->Nodes(), static_cast<int>(sites.Sites));
  QCOMPARE(Drawing()->Links(), netrel::LinkCount(g));
  QCOMPARE(Drawing()->NodeName(1), QString::fromStdString(sites.Names[0]));
  QCOMPARE(static_cast<int>(Drawing()->Marks().size()), added);
  const QString length = QStringLiteral("length %1 of the budget %2")
                             .arg(QString::number(cost, 'g', 6), QString::number(budget));
  QVERIFY2(Result().contains(length), qPrintable(length + QStringLiteral(" | ") + Result()));
  QVERIFY2(RunName().contains(QStringLiteral("DESIGN SEARCH over ") + file), qPrintable(RunName()));
}

QTEST_MAIN(DesignSearchTest)
#include "DesignSearchTest.moc"
