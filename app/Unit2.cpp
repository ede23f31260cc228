/*
 * Turns one stored graph into read-only text in one of three notations. ShowNetwork and
 * ClearNetwork replace or drop the stored graph, and a change of radio button leaves it alone; all
 * three then go through Redraw, which rebuilds the text from the graph and the checked button.
 * With no graph stored, a hint takes the place of the text.
 */
#include "app/Unit2.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "graph/Representation.h"

namespace {

// The values serve both as button ids and as indexes into captions, so the two lists must keep the
// same order.
enum Form { kMatrix, kLinks, kBrackets };

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("netrel: network representation"));
  // Taller than the radio group alone needs: the text of a network of 20 nodes fits whole.
  resize(635, 560);
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);

  auto* group = new QGroupBox(QStringLiteral("Representation"), this);
  group->setObjectName(QStringLiteral("Представление"));
  auto* items = new QVBoxLayout(group);
  choice_ = new QButtonGroup(this);
  const QString captions[] = {QStringLiteral("&Adjacency matrix"), QStringLiteral("&List of links"),
                              QStringLiteral("&Bracket form")};
  for (int form : {kMatrix, kLinks, kBrackets}) {
    auto* item = new QRadioButton(captions[form], group);
    items->addWidget(item);
    choice_->addButton(item, form);
  }
  // Checked before the connect below, so that no Redraw runs while Text is still uninitialized.
  choice_->button(kMatrix)->setChecked(true);
  // A switch from matrix to links signals twice, off for id 0 and on for id 1; testing on redraws
  // once.
  connect(choice_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) Redraw();
  });

  Title = new QLabel(this);
  Title->setObjectName(QStringLiteral("Title"));
  Title->setWordWrap(true);
  Text = new QPlainTextEdit(this);
  Text->setObjectName(QStringLiteral("Text"));
  Text->setReadOnly(true);
  Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(group, 0, Qt::AlignLeft);
  group->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  column->addWidget(Title);
  column->addWidget(Text, 1);
  Redraw();
}

void TForm2::ShowNetwork(const netrel::Graph& G, const QString& title) {
  // A copy is kept, because later radio clicks redraw without the caller's graph.
  network_ = G;
  Title->setText(title);
  Redraw();
}

void TForm2::ClearNetwork() {
  network_.reset();
  Title->clear();
  Redraw();
}

void TForm2::Redraw() {
  // The wrap mode is set on both paths, since the hint needs wrapping even after a matrix turned
  // it off.
  if (!network_) {
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setPlainText(
        QStringLiteral("No network selected: click a column of the population grid in the main "
                       "window (an individual of the initial or the final population)."));
    return;
  }
  const int form = choice_->checkedId();
  // A matrix or a list reads by its lines; the bracket form is one long line that wraps.
  Text->setLineWrapMode(form == kBrackets ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  std::string text;
  if (form == kMatrix) text = netrel::AdjacencyMatrixText(*network_);
  if (form == kLinks) text = netrel::LinkListText(*network_);
  if (form == kBrackets) text = netrel::BracketText(*network_);
  Text->setPlainText(QString::fromStdString(text));
}
