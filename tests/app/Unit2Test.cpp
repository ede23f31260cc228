// The representation window on its own: the network it is given, in the form its radio group
// names, switched by clicking the radio buttons.
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QtTest>

#include "app/Unit2.h"
#include "tests/support/Networks.h"

// Each test gets a fresh, exposed TForm2, hands it a graph through ShowNetwork, clicks a radio
// button by index, and reads the result back from the child widgets. The helpers find those
// children by object name, so renaming one in the window breaks the tests. Expected texts are
// compared down to the last newline. The metatype declaration lets a graph be stored as a column
// of the data table.
Q_DECLARE_METATYPE(netrel::Graph)

using netrel::testing::FromLinks;

class Unit2Test : public QObject {
  Q_OBJECT

 private slots:
  void init();
  // Qt Test calls this after each test function and each data row, so a chosen form or network
  // cannot leak into the next.
  void cleanup() { form2_.reset(); }

  void saysWhenNothingIsSelected();
  void showsTheFormItsRadioGroupNames_data();
  void showsTheFormItsRadioGroupNames();
  void switchingBackAndForth();
  void aNewNetworkKeepsTheChosenForm();
  void clearedAfterANetwork();

 private:
  // The index is the button's place in the order findChildren returns: 0 matrix, 1 links, 2
  // brackets.
  QRadioButton* Item(int index) const {
    return form2_->findChild<QGroupBox*>(QStringLiteral("Представление"))
        ->findChildren<QRadioButton*>()
        .at(index);
  }
  // Sends mouse events rather than setting the checked state, so the window's own reaction to a
  // click is what gets tested.
  void Choose(int index) { QTest::mouseClick(Item(index), Qt::LeftButton); }
  QString Shown() const { return Text()->toPlainText(); }
  QPlainTextEdit* Text() const {
    return form2_->findChild<QPlainTextEdit*>(QStringLiteral("Text"));
  }
  QString Title() const { return form2_->findChild<QLabel*>(QStringLiteral("Title"))->text(); }

  std::unique_ptr<TForm2> form2_;
};

namespace {

// Node 1 reaches 4 through 2 and through 3: the tree takes 2 - 4 and leaves 3 - 4 outside.
netrel::Graph Kite() { return FromLinks(5, {{1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 5}}); }

}  // namespace

void Unit2Test::init() {
  form2_ = std::make_unique<TForm2>();
  form2_->show();
  // The geometry checks need a window that has been laid out. When this fails, Qt Test skips the
  // test function.
  QVERIFY(QTest::qWaitForWindowExposed(form2_.get()));
}

void Unit2Test::saysWhenNothingIsSelected() {
  QVERIFY2(Shown().startsWith(QStringLiteral("No network selected")), qPrintable(Shown()));
  QVERIFY(Text()->isReadOnly());
  QCOMPARE(form2_->windowTitle(), QStringLiteral("netrel: network representation"));
  // Columns of the matrix line up: every character is as wide as any other.
  const QFontMetrics metrics(Text()->font());
  QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1111")),
           metrics.horizontalAdvance(QStringLiteral("0 00")));
  // In a proportional font an i is much narrower than a W, so four of each match only at fixed
  // pitch.
  QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
           metrics.horizontalAdvance(QStringLiteral("WWWW")));
  // The text sits under the radio group, inside the window.
  const QRect group = form2_->findChild<QGroupBox*>(QStringLiteral("Представление"))->geometry();
  // QRect::bottom() is top + height - 1, so a group at 10 with height 50 ends at 59 and text
  // starting at 60 passes.
  QVERIFY(Text()->geometry().top() > group.bottom());
  QVERIFY(form2_->rect().contains(Text()->geometry()));
}

void Unit2Test::showsTheFormItsRadioGroupNames_data() {
  QTest::addColumn<netrel::Graph>("network");
  QTest::addColumn<int>("form");
  QTest::addColumn<QString>("expected");
  const netrel::Graph k4 = netrel::testing::Complete(4);
  QTest::newRow("K4 matrix") << k4 << 0 << "0 1 1 1\n1 0 1 1\n1 1 0 1\n1 1 1 0\n";
  QTest::newRow("K4 links") << k4 << 1 << "1 - 2\n1 - 3\n1 - 4\n2 - 3\n2 - 4\n3 - 4\n";
  QTest::newRow("K4 brackets") << k4 << 2 << "1 (2 3 4)\noutside the tree: 2 - 3, 2 - 4, 3 - 4\n";
  QTest::newRow("kite matrix") << Kite() << 0
                               << "0 1 1 0 0\n1 0 0 1 0\n1 0 0 1 0\n0 1 1 0 1\n0 0 0 1 0\n";
  QTest::newRow("kite links") << Kite() << 1 << "1 - 2\n1 - 3\n2 - 4\n3 - 4\n4 - 5\n";
  // Five nodes need four tree links, so one of the five is left over. Node 3 hangs from 1, not
  // from 4 as a depth-first walk would have it.
  QTest::newRow("kite brackets") << Kite() << 2 << "1 (2 (4 (5)) 3)\noutside the tree: 3 - 4\n";
}

void Unit2Test::showsTheFormItsRadioGroupNames() {
  QFETCH(netrel::Graph, network);
  QFETCH(int, form);
  QFETCH(QString, expected);
  form2_->ShowNetwork(network, QStringLiteral("the network"));
  // For form 0 this clicks the button that is already checked, which must leave the matrix in
  // place.
  Choose(form);
  QVERIFY(Item(form)->isChecked());
  QCOMPARE(Shown(), expected);
  QCOMPARE(Title(), QStringLiteral("the network"));
}

void Unit2Test::switchingBackAndForth() {
  form2_->ShowNetwork(netrel::testing::Complete(4), QStringLiteral("K4"));
  QVERIFY(Item(0)->isChecked());  // the matrix, as the window opens
  const QString matrix = Shown();
  QVERIFY2(matrix.startsWith(QStringLiteral("0 1 1 1\n")), qPrintable(matrix));
  Choose(2);
  QVERIFY2(Shown().startsWith(QStringLiteral("1 (2 3 4)")), qPrintable(Shown()));
  Choose(1);
  QVERIFY2(Shown().startsWith(QStringLiteral("1 - 2\n")), qPrintable(Shown()));
  Choose(0);
  // The whole text is compared, so switching forms must not alter the network held.
  QCOMPARE(Shown(), matrix);
}

void Unit2Test::aNewNetworkKeepsTheChosenForm() {
  form2_->ShowNetwork(netrel::testing::Complete(4), QStringLiteral("K4"));
  Choose(1);
  form2_->ShowNetwork(Kite(), QStringLiteral("kite"));
  QVERIFY(Item(1)->isChecked());
  // No click follows the second ShowNetwork, so that call itself must rewrite the text in the
  // chosen form.
  QCOMPARE(Shown(), QStringLiteral("1 - 2\n1 - 3\n2 - 4\n3 - 4\n4 - 5\n"));
  QCOMPARE(Title(), QStringLiteral("kite"));
}

void Unit2Test::clearedAfterANetwork() {
  // Without a network shown first, the opening message alone would satisfy the checks below.
  form2_->ShowNetwork(Kite(), QStringLiteral("kite"));
  form2_->ClearNetwork();
  QVERIFY2(Shown().startsWith(QStringLiteral("No network selected")), qPrintable(Shown()));
  QCOMPARE(Title(), QString());
  Choose(2);  // still nothing to show in any form
  QVERIFY2(Shown().startsWith(QStringLiteral("No network selected")), qPrintable(Shown()));
}

// Supplies main() with the QApplication that widgets require.
QTEST_MAIN(Unit2Test)
#include "Unit2Test.moc"
