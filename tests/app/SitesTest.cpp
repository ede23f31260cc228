// Designs over real sites in the window: Load sites, the budget in length beside the link
// budget, the run over the sites and the best design on their map, exported for other tools.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "FormTest.h"
#include "app/NetworkView.h"
#include "genetic/OperationLog.h"
#include "graph/NetworkFile.h"
#include "reliability/Evaluate.h"

namespace {

// sites_square.gml with its three links kept and a budget of 1400: the one link that fits is
// the missing side 1-4 (400; a diagonal is 500), which closes a ring of four. At p = 0.9 a
// ring holds while at most one link fails: p^4 + 4 p^3 q = 0.6561 + 0.2916 = 0.9477; the
// path alone has p^3 = 0.729.
constexpr double kRing = 0.9477;

}  // namespace

class SitesTest : public FormTest {
  Q_OBJECT

 private slots:
  void init() { NewForm(); }
  void cleanup() { form_.reset(); }

  void sitesTurnTheLengthBudgetOn();
  void runOverSitesDrawsTheBestDesignWithItsNewLinks();
  void bestDesignExportsForOtherTools_data();
  void bestDesignExportsForOtherTools();
  void badBudgetsAndFilesSayWhatIsWrong_data();
  void badBudgetsAndFilesSayWhatIsWrong();
  void aPopulationNotBuiltNamesTheSitesFields();

 private:
  void LoadSquare();
  // The run of 6 designs over 3 generations with seed 7, links at 0.9.
  bool RunOverSquare(const QString& budget);
  NetworkView* Drawing() const { return Find<NetworkView>(QStringLiteral("NetworkView")); }
};

void SitesTest::LoadSquare() {
  file_ = DataFile("sites_square.gml");
  Type(QStringLiteral("LinkPEdit"), QStringLiteral("0.9"));
  QVERIFY(Run(QStringLiteral("LoadSitesButton")));
  QCOMPARE(messages_, QStringList());
}

bool SitesTest::RunOverSquare(const QString& budget) {
  // The sites give the nodes and the links: their fields are off.
  Type(QStringLiteral("Edit4"), QStringLiteral("6"));
  Type(QStringLiteral("Edit7"), QStringLiteral("6"));
  Type(QStringLiteral("Edit8"), QStringLiteral("2"));
  Type(QStringLiteral("Edit9"), QStringLiteral("3"));
  Type(QStringLiteral("SeedEdit"), QStringLiteral("7"));
  Type(QStringLiteral("SiteBudgetEdit"), budget);
  return Run(QStringLiteral("Button6"));
}

void SitesTest::sitesTurnTheLengthBudgetOn() {
  const QStringList numbered = {"Edit1", "Edit2", "Edit6"};
  QVERIFY(!Edit(QStringLiteral("SiteBudgetEdit"))->isEnabled());
  QVERIFY(!Find<QCheckBox>(QStringLiteral("KeepExistingCheck"))->isEnabled());
  for (const QString& edit : numbered) QVERIFY(Edit(edit)->isEnabled());
  LoadSquare();
  QVERIFY(Edit(QStringLiteral("SiteBudgetEdit"))->isEnabled());
  QVERIFY(Find<QCheckBox>(QStringLiteral("KeepExistingCheck"))->isEnabled());
  for (const QString& edit : numbered) QVERIFY(!Edit(edit)->isEnabled());
  QVERIFY2(Caption(QStringLiteral("SitesLabel")).contains(QStringLiteral("4 sites")),
           qPrintable(Caption(QStringLiteral("SitesLabel"))));
  // The sites drawn where the file puts them, with their names and today's links.
  QCOMPARE(Drawing()->Nodes(), 4);
  QCOMPARE(Drawing()->Links(), 3);
  QCOMPARE(Drawing()->NodeName(1), QStringLiteral("North-west"));
  // North-west above South-west, North-east to the right of North-west.
  QVERIFY(Drawing()->NodeCentre(1).y() < Drawing()->NodeCentre(4).y());
  QVERIFY(Drawing()->NodeCentre(2).x() > Drawing()->NodeCentre(1).x());
  // Back to numbered nodes.
  Click(QStringLiteral("ClearSitesButton"));
  QVERIFY(!Edit(QStringLiteral("SiteBudgetEdit"))->isEnabled());
  for (const QString& edit : numbered) QVERIFY(Edit(edit)->isEnabled());
  QVERIFY2(Caption(QStringLiteral("Label19")).startsWith(QStringLiteral("E = ")),
           qPrintable(Caption(QStringLiteral("Label19"))));
}

void SitesTest::runOverSitesDrawsTheBestDesignWithItsNewLinks() {
  LoadSquare();
  QVERIFY(RunOverSquare(QStringLiteral("1400")));
  QCOMPARE(messages_, QStringList());
  const netrel::PopPrDiam* final = Population()->Population(true);
  QVERIFY(final);
  // Every design keeps the path and stays within 1400: the path, or the ring.
  for (std::size_t i = 0; i < final->Pop.size(); ++i) {
    const int links = netrel::LinkCount(final->Pop[i].Gr);
    QVERIFY(links == 3 || links == 4);
    QVERIFY(std::abs(final->Pr[i] - (links == 4 ? kRing : 0.729)) < 1e-12);
  }
  const std::size_t best = netrel::BestIndividual(*final);
  QVERIFY(std::abs(final->Pr[best] - kRing) < 1e-12);
  // The best design on the map: four links, the new one dashed, its length and R said.
  QCOMPARE(Drawing()->Nodes(), 4);
  QCOMPARE(Drawing()->Links(), 4);
  QCOMPARE(Drawing()->NodeName(4), QStringLiteral("South-west"));
  const auto& marks = Drawing()->Marks();
  QCOMPARE(marks.size(), std::size_t{1});
  QVERIFY(marks[0].dashed);
  QCOMPARE(std::pair(marks[0].u, marks[0].v), std::pair(1, 4));
  const QString caption = Drawing()->Caption();
  QVERIFY2(caption.contains(QStringLiteral("4 links (1 new), length 1400 of the budget 1400")),
           qPrintable(caption));
  QVERIFY2(caption.contains(Rel17(final->Pr[best])), qPrintable(caption));
  QVERIFY2(Caption(QStringLiteral("BestLabel")).contains(QStringLiteral("1400 of 1400")),
           qPrintable(Caption(QStringLiteral("BestLabel"))));
}

void SitesTest::bestDesignExportsForOtherTools_data() {
  QTest::addColumn<QString>("file");
  QTest::addRow("GML") << "best.gml";
  QTest::addRow("GraphML") << "best.graphml";
}

// The file read back by the reader every command uses, with each link's reliability from it:
// the same ring, names and places, and the same R.
void SitesTest::bestDesignExportsForOtherTools() {
  QFETCH(QString, file);
  LoadSquare();
  QVERIFY(RunOverSquare(QStringLiteral("1400")));
  QTemporaryDir dir;
  saveFile_ = dir.filePath(file);
  form_->SaveBestNetworkClick();
  QCOMPARE(messages_, QStringList());
  netrel::LinkReliabilityChoice choice;
  choice.attribute = "reliability";
  const netrel::LoadedNetwork back =
      netrel::ReadNetwork(QFile::encodeName(saveFile_).toStdString(), "", choice);
  QCOMPARE(netrel::NodeCount(back.G), 4);
  QCOMPARE(netrel::LinkCount(back.G), 4);
  QCOMPARE(back.details.names.at(1), std::string("North-east"));
  QVERIFY(back.details.coordinateKind == netrel::NetworkDetails::Coordinates::Plane);
  const netrel::Evaluation e = netrel::Evaluate(back.G, {});
  QVERIFY2(std::abs(static_cast<double>(e.reliability) - kRing) < 1e-12,
           qPrintable(QString::number(static_cast<double>(e.reliability), 'g', 17)));
  QVERIFY2(Status().contains(saveFile_), qPrintable(Status()));
}

void SitesTest::badBudgetsAndFilesSayWhatIsWrong_data() {
  QTest::addColumn<QString>("sites");
  QTest::addColumn<QString>("budget");
  QTest::addColumn<QString>("message");
  QTest::addRow("budget no number") << "sites_square.gml"
                                    << "far"
                                    << "Budget (length): 'far'";
  QTest::addRow("budget empty") << "sites_square.gml"
                                << ""
                                << "Budget (length)";
  QTest::addRow("budget below the kept links") << "sites_square.gml"
                                               << "999"
                                               << "Budget: 999 is below the 1000 the kept links";
  QTest::addRow("sites without coordinates") << "triangle.txt"
                                             << "1400"
                                             << "triangle.txt";
}

void SitesTest::badBudgetsAndFilesSayWhatIsWrong() {
  QFETCH(QString, sites);
  QFETCH(QString, budget);
  QFETCH(QString, message);
  file_ = DataFile(sites.toLatin1().constData());
  const bool loaded = Run(QStringLiteral("LoadSitesButton"));
  QCOMPARE(loaded, sites.endsWith(QLatin1String(".gml")));
  if (loaded) {
    QVERIFY(!RunOverSquare(budget));
    QVERIFY(!form_->Running());
    QVERIFY(Population()->Population(true) == nullptr);
  } else {
    // No sites: the design stays over numbered nodes.
    QVERIFY(!Edit(QStringLiteral("SiteBudgetEdit"))->isEnabled());
  }
  QCOMPARE(messages_.size(), 1);
  QVERIFY2(messages_.first().startsWith(message) || messages_.first().contains(message),
           qPrintable(messages_.first()));
  QVERIFY2(!messages_.first().contains(QLatin1Char('\n')), qPrintable(messages_.first()));
}

// Within 1400 no design over the square has a diameter of 1, which takes all six pairs
// linked (2400): the message names what rules over sites, the length budget and the
// Diameter, never the fields that are off.
void SitesTest::aPopulationNotBuiltNamesTheSitesFields() {
  LoadSquare();
  Type(QStringLiteral("Edit4"), QStringLiteral("2"));
  Type(QStringLiteral("Edit8"), QStringLiteral("2"));
  Type(QStringLiteral("Edit7"), QStringLiteral("1"));
  Type(QStringLiteral("SiteBudgetEdit"), QStringLiteral("1400"));
  QVERIFY(!Run(QStringLiteral("Button5")));
  QCOMPARE(messages_.size(), 1);
  const QString message = messages_.first();
  for (const char* words : {"sites_square.gml (4 sites)", "length budget 1400", "Diameter 1",
                            "raise Budget (length) or Diameter"}) {
    QVERIFY2(message.contains(QLatin1String(words)), qPrintable(message));
  }
  for (const char* off : {"Number of Vertex", "Number of Edges", "E = "}) {
    QVERIFY2(!message.contains(QLatin1String(off)), qPrintable(message));
  }
}

QTEST_MAIN(SitesTest)
#include "SitesTest.moc"
