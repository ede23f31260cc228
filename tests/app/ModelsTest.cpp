// The models behind the population grid and the operation log, and the window's number texts,
// without any widget.
#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <cmath>

#include "app/Dialogs.h"
#include "app/Format.h"
#include "app/LogModel.h"
#include "app/PopulationModel.h"
#include "reliability/Bounds.h"
#include "tests/support/Networks.h"

namespace {

// Builds a population with one individual per reliability, all on the same path 1-2-3. Diameters
// are 1, 2, 3 and so on, not those of the path, so that a cell shows which individual it came
// from.
netrel::PopPrDiam Population(std::vector<double> rels) {
  netrel::PopPrDiam p;
  for (std::size_t i = 0; i < rels.size(); ++i) {
    netrel::MGraph individual;
    individual.Gr = netrel::testing::FromLinks(3, {{1, 2}, {2, 3}});
    p.Pop.push_back(individual);
    p.Diam.push_back(static_cast<std::uint16_t>(i + 1));
  }
  // Moved only now, since the loop above still needs the size of rels.
  p.Pr = std::move(rels);
  return p;
}

// An operation whose fields follow from its column: odd columns are named cr, even ones mut, and
// Edges is 10 + column, so column 3 gives cr3 with 13 edges. The two times are fixed so that one
// shows in milliseconds and the other in microseconds.
netrel::OperationRecord Operation(std::uint16_t column, std::int16_t verdict, double rel) {
  netrel::OperationRecord op;
  op.Column = column;
  op.Header = (column % 2 ? "cr" : "mut") + std::to_string(column);
  op.Verdict = verdict;
  op.Edges = static_cast<std::uint16_t>(10 + column);
  op.Rel = rel;
  op.TimeOrig = 0.0123456;
  op.TimeCumul = 0.0000042;
  return op;
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the rest, and calls a
// test once per row of the _data slot that bears its name.
class ModelsTest : public QObject {
  Q_OBJECT

 private slots:
  // The number texts take their decimal sign from the default locale, so it is pinned here;
  // otherwise the expected texts would depend on the machine's settings.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void populationRowsAndBest();
  void populationGrowsPastItsColumnsAndClears();
  void logColumnsFollowTheOperations();
  void timeText_data();
  void timeText();
  void relTextHasSeventeenDigits();
  void countText();
  void gapText();
  void durationsInTheCoresText_data();
  void durationsInTheCoresText();
  void boundsNearOneSayOneMinusR();
  void sitesAreOpenedInADialogThatSaysSo();
};

void ModelsTest::populationRowsAndBest() {
  PopulationModel model;
  QCOMPARE(model.rowCount(), 4);
  QCOMPARE(model.columnCount(), PopulationModel::kMinColumns);
  // -1 stands for no best individual, as there is no population yet.
  QCOMPARE(model.Best(false), -1);
  model.SetPopulation(Population({0.25, 0.75, 0.5}), false);
  // The flag picks the population: false the initial one, true the final one. They differ in size
  // here, so the shorter one must leave its cells empty past its end.
  model.SetPopulation(Population({0.1, 0.2, 0.3, 0.3}), true);
  // Cell takes the column first and the row second, the reverse of model.index(row, col) below.
  QCOMPARE(model.Cell(1, PopulationModel::kInitialRel), QStringLiteral("0.75"));
  QCOMPARE(model.Cell(2, PopulationModel::kInitialDiam), QStringLiteral("3"));
  QCOMPARE(model.Cell(3, PopulationModel::kInitialRel), QString());  // three individuals
  QCOMPARE(model.Cell(3, PopulationModel::kFinalRel), QStringLiteral("0.29999999999999999"));
  QCOMPARE(model.Best(false), 1);
  QCOMPARE(model.Best(true), 2);  // the first of equals
  // The best individual of each population, and only it, stands out in its two rows.
  auto bold = [&model](int row, int col) {
    return model.data(model.index(row, col), Qt::FontRole).value<QFont>().bold();
  };
  // Rows 0 and 1 belong to the initial population, whose best is in column 1; rows 2 and 3 to the
  // final one, whose best is in column 2. Column 3 holds an equal 0.3 and must stay plain.
  QVERIFY(bold(0, 1) && bold(1, 1) && !bold(2, 1));
  QVERIFY(bold(2, 2) && bold(3, 2) && !bold(0, 2) && !bold(2, 3));
  QVERIFY(model.data(model.index(0, 1), Qt::ToolTipRole).toString().contains("most reliable"));
  // The grid shows 6 significant digits, its tooltip all 17: 0.3 is 0.29999999999999999 as a
  // double.
  QCOMPARE(model.data(model.index(PopulationModel::kFinalRel, 3), Qt::DisplayRole).toString(),
           "0.3");
  QVERIFY(model.data(model.index(PopulationModel::kFinalRel, 3), Qt::ToolTipRole)
              .toString()
              .endsWith("R = 0.29999999999999999"));
  QCOMPARE(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "Final rels");
  QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toInt(), 1);
}

void ModelsTest::populationGrowsPastItsColumnsAndClears() {
  PopulationModel model;
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.SetPopulation(Population(std::vector<double>(150, 0.5)), false);
  QCOMPARE(model.columnCount(), 150);
  QCOMPARE(model.Cell(149, 0), QStringLiteral("0.5"));
  model.SetPopulation(Population({0.5}), true);
  // Only the initial population goes. The final one keeps its single individual, so the column
  // count falls from 150 back to the minimum.
  model.ClearPopulation(false);
  QCOMPARE(model.columnCount(), PopulationModel::kMinColumns);
  QCOMPARE(model.Population(false), nullptr);
  QCOMPARE(model.Cell(0, PopulationModel::kFinalRel), QStringLiteral("0.5"));
  model.Clear();
  QCOMPARE(model.Population(true), nullptr);
  QCOMPARE(model.Cell(0, PopulationModel::kFinalRel), QString());
  QCOMPARE(model.Best(true), -1);
  // Two calls of SetPopulation, one of ClearPopulation and one of Clear, with one reset for each.
  QCOMPARE(reset.size(), 4);  // a view redraws after every change
}

void ModelsTest::logColumnsFollowTheOperations() {
  LogModel model;
  QCOMPARE(model.columnCount(), 0);
  // Column 0 of Cell holds the row titles and row 0 the operations' names, so the operations start
  // at column 1.
  QCOMPARE(model.Cell(0, 1), QStringLiteral("TimeOrig"));
  QCOMPARE(model.Cell(0, 4), QStringLiteral("Rel"));
  QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
  model.Append({Operation(1, netrel::kApproved, 0.125), Operation(2, netrel::kConstraintCut, 0)});
  model.Append({});
  model.Append({Operation(3, netrel::kReliabilityCut, 0.1)});
  // One signal per batch, not per operation: the first Append adds two columns at once, and the
  // empty one must announce nothing.
  QCOMPARE(inserted.size(), 2);
  QCOMPARE(model.columnCount(), 3);
  QCOMPARE(model.Cell(1, 0), QStringLiteral("cr1"));
  QCOMPARE(model.Cell(2, 0), QStringLiteral("mut2"));
  // 0.0123456 s is 12.3456 ms, rounded to three decimals; the 4.2 µs below is rounded to a whole
  // number.
  QCOMPARE(model.Cell(1, 1), QStringLiteral("12.346 ms"));
  QCOMPARE(model.Cell(1, 2), QStringLiteral("4 µs"));
  QCOMPARE(model.Cell(3, 3), QStringLiteral("13"));
  QCOMPARE(model.Cell(3, 4), QStringLiteral("0.10000000000000001"));
  QCOMPARE(model.Cell(4, 0), QString());
  QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "cr3");
  // The view's indexes leave out the titles, which it gets as headers, so index(0, 0) is Cell(1,
  // 1).
  QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), model.Cell(1, 1));
  // Rel shows 6 significant digits in the grid and all 17 in its tooltip.
  QCOMPARE(model.data(model.index(LogModel::kRel, 2), Qt::DisplayRole).toString(),
           QStringLiteral("0.1"));
  QVERIFY(model.data(model.index(LogModel::kRel, 2), Qt::ToolTipRole)
              .toString()
              .endsWith(QStringLiteral("Rel = 0.10000000000000001")));
  // Children not taken are told apart from the approved ones.
  QVERIFY(!model.data(model.index(0, 0), Qt::ForegroundRole).isValid());
  // Column 1 is the operation cut by a constraint, column 2 the one cut for its reliability. The
  // approved one gives no colour at all, which leaves the view its own.
  QVERIFY(model.data(model.index(0, 1), Qt::ForegroundRole).isValid());
  QVERIFY(model.data(model.index(0, 2), Qt::ToolTipRole).toString().contains("less reliable"));
  model.Clear();
  QCOMPARE(model.columnCount(), 0);
  QVERIFY(model.Records().empty());
}

void ModelsTest::timeText_data() {
  QTest::addColumn<double>("seconds");
  QTest::addColumn<QString>("text");
  QTest::newRow("nothing") << 0.0 << "0 µs";
  // 0.4 µs rounds down to zero.
  QTest::newRow("below a microsecond") << 4e-7 << "0 µs";
  QTest::newRow("microseconds") << 850e-6 << "850 µs";
  QTest::newRow("just below a millisecond") << 999.4e-6 << "999 µs";
  QTest::newRow("milliseconds") << 0.012345 << "12.345 ms";
  QTest::newRow("just below a second") << 0.9999994 << "999.999 ms";
  // The unit has to be chosen after rounding: 999.9996 ms would otherwise read 1000.000 ms. The
  // same holds for 59.9996 s, which must not read 60.000 s.
  QTest::newRow("rounds up to a second") << 0.9999996 << "1.000 s";
  QTest::newRow("a second and more") << 1.148 << "1.148 s";
  QTest::newRow("just below a minute") << 59.9994 << "59.999 s";
  QTest::newRow("rounds up to a minute") << 59.9996 << "1 min 0 s";
  QTest::newRow("minutes") << 125.4 << "2 min 5 s";
  // 1 h + 2 min + 3.5 s rounds half away from zero to 4 s.
  QTest::newRow("hours") << 3723.5 << "1 h 2 min 4 s";
  // Hours are the largest unit and do not wrap into days: 90000 / 3600 = 25.
  QTest::newRow("more than a day") << 90000.0 << "25 h 0 min 0 s";
  // A year counts as 365.25 days, 31557600 s; this is one second beyond it.
  QTest::newRow("a year and a second") << 365.25 * 86400 + 1 << "more than a year";
  QTest::newRow("beyond any clock") << 4.18e18 << "more than a year";
  QTest::newRow("never") << HUGE_VAL << "more than a year";
  // A negative duration reads as zero, without a sign.
  QTest::newRow("negative clock step") << -0.5 << "0 µs";
}

void ModelsTest::timeText() {
  QFETCH(double, seconds);
  QFETCH(QString, text);
  QCOMPARE(TimeText(seconds), text);
}

// Up to 17 significant digits without trailing zeros, so 0.5 stays short while 0.1 shows the
// double nearest to it.
void ModelsTest::relTextHasSeventeenDigits() {
  QCOMPARE(RelText(0.5), QStringLiteral("0.5"));
  QCOMPARE(RelText(0.1), QStringLiteral("0.10000000000000001"));
  QCOMPARE(RelText(1e-40), QStringLiteral("9.9999999999999993e-41"));
  QCOMPARE(RelText(2.0 / 3), QStringLiteral("0.66666666666666663"));
  QCOMPARE(RelText(std::nan("")), QStringLiteral("not computed"));
  // Enough to tell two doubles apart that 15 digits would show alike.
  QVERIFY(RelText(0.1) != RelText(std::nextafter(0.1, 1.0)));
  // The locale is changed in mid-test to show that the texts follow the default at the time of the
  // call. It is process-wide, so it must be set back for the tests that expect a point.
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  QCOMPARE(RelText(0.25), QStringLiteral("0,25"));
  QCOMPARE(TimeText(0.0015), QStringLiteral("1,500 ms"));
  QCOMPARE(TimeText(1.148), QStringLiteral("1,148 s"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Only a count of 1 takes the singular; 0 takes the plural.
void ModelsTest::countText() {
  QCOMPARE(CountText(1, "link", "links"), QStringLiteral("1 link"));
  QCOMPARE(CountText(2, "link", "links"), QStringLiteral("2 links"));
  QCOMPARE(CountText(0, "link", "links"), QStringLiteral("0 links"));
}

void ModelsTest::gapText() {
  // The gap is the first value divided by the second, to four decimals: 1.5e-3 / 1e-3 = 1.5. The
  // next line shows that very small values still give a ratio.
  QCOMPARE(GapText(1.5e-3L, 1e-3L), QStringLiteral("1.5000"));
  QCOMPARE(GapText(1e-30L, 1e-30L), QStringLiteral("1.0000"));
  // Where nothing can fail, the design is the best possible; a bound of 0 alone says nothing.
  QCOMPARE(GapText(0, 0), QStringLiteral("1"));
  // With a bound of 0 there is nothing to divide by, so the text says so instead of showing
  // infinity.
  QCOMPARE(GapText(1e-3L, 0), QStringLiteral("unknown"));
  QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
  QCOMPARE(GapText(1.25e-3L, 1e-3L), QStringLiteral("1,2500"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ModelsTest::durationsInTheCoresText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");
  // A number with an exponent must be taken whole, and so must inf in the next row, where the
  // words after the duration are kept.
  QTest::newRow("beyond a year") << "frontier is predicted to take 4.18e+18 s"
                                 << "frontier is predicted to take more than a year";
  QTest::newRow("never") << "factoring is predicted to take inf s, beyond the time left"
                         << "factoring is predicted to take more than a year, beyond the time left";
  QTest::newRow("minutes") << "subsets is predicted to take 125 s"
                           << "subsets is predicted to take 2 min 5 s";
  // Here a number is followed by a space and an s, but the s begins a word, so the text must come
  // back unchanged.
  QTest::newRow("no duration") << "5 sites and 12 links"
                               << "5 sites and 12 links";
}

void ModelsTest::durationsInTheCoresText() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QCOMPARE(DurationsInText(text), shown);
}

void ModelsTest::boundsNearOneSayOneMinusR() {
  // Near 1 the figures of R would all read 0.99999 and 1: those of 1 - R tell the network.
  // 2^-27 and 2^-26, each rounded outward to 6 digits.
  netrel::Bounds near;
  // Powers of two are exact in binary, so only the printing rounds: 2^-27 = 7.450580...e-09 goes
  // down to 7.45058e-09, and 2^-26 = 1.490116...e-08 goes up to 1.49012e-08.
  near.unreliabilityLow = std::ldexp(1.0L, -27);
  near.unreliabilityHigh = std::ldexp(1.0L, -26);
  // The ends swap: the highest 1 - R gives the lowest R.
  near.reliabilityLow = 1 - near.unreliabilityHigh;
  near.reliabilityHigh = 1 - near.unreliabilityLow;
  QCOMPARE(BoundsText(near), QStringLiteral("bounds: 7.45058e-09 <= 1 - R <= 1.49012e-08"));
  // Elsewhere both.
  const netrel::Bounds middle{0.5L, 0.75L, 0.25L, 0.5L};
  QCOMPARE(BoundsText(middle), QStringLiteral("bounds: 0.5 <= R <= 0.75, 0.25 <= 1 - R <= 0.5"));
}

// The file dialog of Load sites is titled for sites, not for a network to open.
void ModelsTest::sitesAreOpenedInADialogThatSaysSo() {
  QWidget window;
  window.show();
  QtDialogs dialogs(&window);
  QString title;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&title] {
    // The open call blocks in the dialog's own event loop, so only a timer can reach the dialog. A
    // tick that finds no modal window does nothing, and the next one tries again.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      title = dialog->windowTitle();
      dialog->close();
    }
  });
  // Started before the first dialog and left repeating, so that it closes the second one too.
  closer.start(50);
  // A dialog closed without a choice gives an empty name.
  QCOMPARE(dialogs.OpenSitesFile(), QString());
  QVERIFY2(title.startsWith(QStringLiteral("Load sites")), qPrintable(title));
  // Cleared so that the second check cannot pass or fail on the first dialog's title.
  title.clear();
  QCOMPARE(dialogs.OpenTextFile(), QString());
  QCOMPARE(title, QStringLiteral("Open network"));
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
QTEST_MAIN(ModelsTest)
#include "ModelsTest.moc"
