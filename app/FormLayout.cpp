/*
 * Builds the controls of the main window, reads them back as text for a run, and stores and
 * restores what was typed. BuildForm1 makes the frame of splitters and passes one Form1Controls
 * through the builders of the fields, the results and the views; each fills in the pointers to
 * what it made, while Qt's parent widgets own the objects. The design fields come from one table
 * whose order is shared by the arrays beside it in BuildFields and FieldText, so a field is added
 * to all of them together. Object names are part of the contract: SaveFields and RestoreFields
 * find the controls by name and use the same names as settings keys, so they work only on a window
 * already built.
 */
#include "app/FormLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/Charts.h"
#include "app/DesignController.h"
#include "app/Format.h"
#include "app/LinkQuestions.h"
#include "app/NetworkPanel.h"

namespace {

// Pixels. RowGrid both sets the rows to this height and multiplies by it to fix the height of the
// whole view, so the two have to use the same value.
constexpr int kRowHeight = 24;
// A wish, not a limit: DefaultSize enlarges it to what the layout needs and cuts it to the screen.
constexpr QSize kPreferredSize(1240, 760);

// A field of the design: its edit, its label (number and caption, with the mnemonic), the
// text it opens with and the tooltip that says what it takes.
struct FieldRow {
  // The key by which FieldText finds the row and BuildFields recognises the cost, which gets extra
  // controls.
  netrel::RunField field;
  // Becomes the edit's object name. It also stands in kRememberedEdits, so renaming it in one
  // place stops the field from being stored and restored.
  const char* edit;
  // Goes into the object name of the label: 9 gives "Label9".
  int label;
  // The letter after "&" works with Alt. It moves the focus to the edit because BuildFields makes
  // the edit the label's buddy.
  const char* caption;
  // Shown over the edit and over its label alike.
  const char* tip;
};

// clang-format off
const FieldRow kDesignFields[] = {
    {netrel::RunField::VertexCount, "Edit1", 1, "Number of Verte&x",
     "Nodes of every network: 2..255 for a design run (the hop diameter needs them)"},
    {netrel::RunField::EdgeCount, "Edit2", 2, "Number of &Edges",
     "Links of the random networks of the initial population: from the node count - 1 (a "
     "tree) to every node pair, n(n-1)/2"},
    {netrel::RunField::PopSize, "Edit4", 9, "Si&ze of Population",
     "Individuals of the population: 2..65535"},
    {netrel::RunField::MutProb, "Edit5", 10, "Mutation Pro&b.",
     "Chance, 0..1, that a mutation flips a node pair (adds or removes its link)"},
    {netrel::RunField::Cost, "Edit6", 11, "&Cost (%)",
     "Share, 0..100 %, of the node pairs without a link that a design may link on top of the "
     "Number of Edges; E is the budget it gives"},
    {netrel::RunField::MaxDiam, "Edit7", 14, "&Diameter",
     "Largest hop diameter a design may have: 1..255"},
    {netrel::RunField::TourSize, "Edit8", 16, "To&urnament",
     "Individuals drawn for each tournament: 1..Size of Population"},
    {netrel::RunField::IterCount, "Edit9", 17, "&Iterations",
     "Generations of the run: 0..65535 (0 runs one); a run logs at most 65535 operations, two "
     "per individual and generation"},
};
// clang-format on

// Captions of the results labels at their numbers.
const char* const kResultCaptions[29] = {
    nullptr,   nullptr,   nullptr,   nullptr,  nullptr,     nullptr,  nullptr,   nullptr,
    nullptr,   nullptr,   nullptr,   nullptr,  nullptr,     nullptr,  nullptr,   "Time: ",
    nullptr,   nullptr,   "Time1: ", "E =",    "Prob:",     "Time2:", "TimeC1:", "TimeM1:",
    "TimeC2:", "TimeM2:", "DCut: ",  "RCut: ", "Approved: "};

// Indexed by label number, in step with kResultCaptions. The null entries are numbers that are no
// results label; the builders read only the entries of the numbers they place.
const char* const kResultTips[29] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Wall-clock time of the run",
    nullptr,
    nullptr,
    "Time of every exact evaluation, added up over all threads: with several threads it can "
    "exceed the run's wall-clock Time",
    "The link budget: the most links an individual may have",
    "Reliability of the last child placed in the next population",
    "Time of every cumulative evaluation, added up over all threads",
    "Exact evaluations of crossover children, added up over all threads",
    "Exact evaluations of mutants, added up over all threads",
    "Cumulative evaluations of crossover children, added up over all threads",
    "Cumulative evaluations of mutants, added up over all threads",
    "Children cut because they broke the budget, the diameter limit or connectivity",
    "Children cut because they were less reliable than required",
    "Children taken into the next population"};

// A label of one line that never pushes its neighbours away: a text longer than its room is
// cut after the last whole word that fits, with "...", and the tooltip holds it whole. text()
// stays the whole text. With share above 0 it asks for at most that share of its parent's
// width.
class OneLineLabel : public QLabel {
 public:
  // The parent is watched only when a share is set, since only then does the size hint depend on
  // the parent's width.
  OneLineLabel(double share, QWidget* parent) : QLabel(parent), share_(share) {
    setWordWrap(false);
    if (share_ > 0 && parent) parent->installEventFilter(this);
  }

  // Twice the width of "..." instead of the width of the text, so a layout may shrink the label
  // far below its text. Without this a long text would set the smallest width of the whole window.
  QSize minimumSizeHint() const override {
    return {fontMetrics().horizontalAdvance(QStringLiteral("...")) * 2,
            QLabel::minimumSizeHint().height()};
  }
  // The smaller of the text's own width and the share of the parent. With a share of 0.45 and a
  // parent 1000 pixels wide, a text of 300 pixels asks for 300 and one of 700 asks for 450.
  QSize sizeHint() const override {
    QSize hint = QLabel::sizeHint();
    if (share_ > 0 && parentWidget()) {
      hint.setWidth(std::min(hint.width(), static_cast<int>(parentWidget()->width() * share_)));
    }
    return hint;
  }

 protected:
  // Tells the layout to ask for the size hint again, because the cap moves with the parent's
  // width. The event is passed on, so the parent still handles its own resize.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) updateGeometry();
    return QLabel::eventFilter(watched, event);
  }
  // Draws the text itself, since QLabel would draw the whole text and clip it in mid-word. The cut
  // is worked out at each paint and never stored, which is why text() keeps the whole string.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    style()->drawItemText(&painter, room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          palette(), isEnabled(), Shown(room.width()), foregroundRole());
  }

 private:
  // Tries the cuts from the longest to the shortest and returns the first that fits. "Run stopped
  // early" becomes "Run stopped ..." and, with less room, "Run ...".
  QString Shown(int width) const {
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (metrics.horizontalAdvance(whole) <= width) return whole;
    const QString more = QStringLiteral(" ...");
    // The test for space > 0 ends the loop both when no space is left (-1) and at a space in front
    // of the text (0). Going on from 0 would search from -1, which lastIndexOf takes as the last
    // character, and the loop would start over.
    for (qsizetype space = whole.lastIndexOf(QLatin1Char(' ')); space > 0;
         space = whole.lastIndexOf(QLatin1Char(' '), space - 1)) {
      const QString cut = whole.left(space) + more;
      if (metrics.horizontalAdvance(cut) <= width) return cut;
    }
    // Not even the first word fits with the dots, or there is no space to cut at: cut inside the
    // word.
    return metrics.elidedText(whole, Qt::ElideRight, width);
  }

  // Part of the parent's width, 0..1; 0 means no cap.
  double share_;
};

// Keeps a widget at least as tall as its layout needs at its width: a splitter sizes its panes
// by their size hints, which know nothing of wrapped lines, and would cut the lines that a
// narrow window wraps.
class TallEnoughForWidth : public QObject {
 public:
  // The widget becomes the parent of this object, so the filter lives exactly as long as what it
  // watches and the caller need not keep the pointer.
  explicit TallEnoughForWidth(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->installEventFilter(this);
  }

 protected:
  // A resize changes where lines wrap, and a layout request follows a change of content such as a
  // longer label text; either can change the height needed. Other events go by untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
      QLayout* layout = widget_->layout();
      // A layout without wrapped lines needs the same height at every width, so its size hint
      // serves and no minimum is set.
      if (layout && layout->hasHeightForWidth()) {
        const int needed = layout->totalHeightForWidth(widget_->width());
        // Setting the minimum can resize the widget and bring this filter back. The width is then
        // the same, the height needed comes out the same, and the second pass stops here.
        if (needed != widget_->minimumHeight()) widget_->setMinimumHeight(needed);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* widget_;
};

// The number makes the object name, so 19 can be looked up as "Label19".
QLabel* NewLabel(int number, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("Label%1").arg(number));
  return label;
}

// A grid view of a few rows that scrolls sideways only: exactly tall enough for its rows, its
// header and its scroll bar, and as wide as the window lets it be.
QTableView* RowGrid(const char* name, QAbstractItemModel* model, bool header, QWidget* parent) {
  // The model must already have its rows when it gets here: the height is computed once, at the
  // end, and doesn't follow rows added later.
  auto* view = new QTableView(parent);
  view->setObjectName(QLatin1String(name));
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab passes through a grid as one control; the arrow keys move within it.
  view->setTabKeyNavigation(false);
  // Fixed rows can't be dragged taller, which would push the last ones out of a view that has no
  // vertical scrolling.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view->horizontalHeader()->setDefaultSectionSize(150);
  view->horizontalHeader()->setVisible(header);
  view->horizontalHeader()->setHighlightSections(false);
  view->verticalHeader()->setHighlightSections(false);
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Shown even when all columns fit, because its height is part of the fixed height below; a bar
  // that came and went would leave a gap.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An empty header has no height of its own yet: take what one line of it will need.
  const int headerHeight = header ? std::max(view->horizontalHeader()->sizeHint().height(),
                                             view->horizontalHeader()->fontMetrics().height() + 10)
                                  : 0;
  // Frame above and below, header, rows and scroll bar. Four rows take 4 * 24 = 96 pixels on top
  // of the other parts.
  view->setFixedHeight(2 * view->frameWidth() + headerHeight + model->rowCount() * kRowHeight +
                       view->horizontalScrollBar()->sizeHint().height());
  view->setMinimumWidth(240);
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return view;
}

// Returns the panel with the Design group, the Run group, the command buttons and the progress bar
// from top to bottom, and leaves the pointers to the controls in c. What depends on loaded sites
// or on a command going on starts disabled, as neither is there yet.
QWidget* BuildFields(Form1Controls& c, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("FieldsPanel"));
  auto* column = new QVBoxLayout(panel);
  column->setSpacing(4);
  column->setContentsMargins(4, 4, 4, 4);

  auto* design = new QGroupBox(QStringLiteral("Design"), panel);
  auto* form = new QFormLayout(design);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setVerticalSpacing(3);
  form->setContentsMargins(6, 4, 6, 4);
  // Where each edit's pointer goes, in the order of kDesignFields. This array, texts below and the
  // one in FieldText are matched by index alone: a row moved in the table but not here would put a
  // value in the wrong field.
  QLineEdit** edits[] = {&c.Edit1, &c.Edit2, &c.Edit4, &c.Edit5,
                         &c.Edit6, &c.Edit7, &c.Edit8, &c.Edit9};
  // The opening values come from a default RunSettings, so the form shows the defaults of the run
  // without a second copy of them.
  const netrel::RunSettings defaults;
  const QString texts[] = {QString::number(defaults.VertexCount),
                           QString::number(defaults.EdgeCount),
                           QString::number(defaults.PopSize),
                           RealText(defaults.MutProb),
                           RealText(defaults.Cost),
                           QString::number(defaults.MaxDiam),
                           QString::number(defaults.TourSize),
                           QString::number(defaults.IterCount)};
  for (std::size_t i = 0; i < std::size(kDesignFields); ++i) {
    const FieldRow& row = kDesignFields[i];
    auto* edit = new QLineEdit(texts[i], design);
    edit->setObjectName(QLatin1String(row.edit));
    edit->setToolTip(QLatin1String(row.tip));
    edit->setMaximumWidth(120);
    *edits[i] = edit;
    QLabel* label = NewLabel(row.label, QLatin1String(row.caption), design);
    label->setBuddy(edit);
    label->setToolTip(edit->toolTip());
    // The cost is the one field that shares its row with a label, and it brings a second row with
    // it.
    if (row.field == netrel::RunField::Cost) {
      // The budget the cost gives, beside it.
      auto* line = new QHBoxLayout;
      line->addWidget(edit);
      c.Label19 = NewLabel(19, QLatin1String(kResultCaptions[19]), design);
      c.Label19->setToolTip(QLatin1String(kResultTips[19]));
      line->addWidget(c.Label19, 1);
      form->addRow(label, line);
      // Over sites a link costs its length: the budget in length stands beside E.
      c.SiteBudgetEdit = new QLineEdit(design);
      c.SiteBudgetEdit->setObjectName(QStringLiteral("SiteBudgetEdit"));
      c.SiteBudgetEdit->setMaximumWidth(120);
      c.SiteBudgetEdit->setPlaceholderText(QStringLiteral("sites only"));
      c.SiteBudgetEdit->setToolTip(
          QStringLiteral("Over loaded sites: the most the links of a design may measure together "
                         "(km for longitude and latitude, else the file's units), 0 or more"));
      // The form opens without sites, so the edit shows its placeholder and takes no input.
      c.SiteBudgetEdit->setEnabled(false);
      auto* budgetLabel = new QLabel(QStringLiteral("Budget (len&gth)"), design);
      budgetLabel->setObjectName(QStringLiteral("SiteBudgetLabel"));
      budgetLabel->setBuddy(c.SiteBudgetEdit);
      budgetLabel->setToolTip(c.SiteBudgetEdit->toolTip());
      // Added inside the loop so that it lands directly under the cost and above the diameter.
      form->addRow(budgetLabel, c.SiteBudgetEdit);
    } else {
      form->addRow(label, edit);
    }
  }
  c.KeepExistingCheck = new QCheckBox(QStringLiteral("&Keep the sites' links"), design);
  c.KeepExistingCheck->setObjectName(QStringLiteral("KeepExistingCheck"));
  c.KeepExistingCheck->setToolTip(
      QStringLiteral("On: the links of the sites file are in every design and never removed; the "
                     "run adds links within the budget. Off: they only seed the first "
                     "population"));
  // Checked though disabled, so the choice is already on when the box is enabled. SaveFields
  // doesn't store it.
  c.KeepExistingCheck->setChecked(true);
  c.KeepExistingCheck->setEnabled(false);
  form->addRow(QString(), c.KeepExistingCheck);
  c.LoadSitesButton = new QPushButton(QStringLiteral("Load sites..."), design);
  c.LoadSitesButton->setObjectName(QStringLiteral("LoadSitesButton"));
  c.LoadSitesButton->setToolTip(
      QStringLiteral("Reads a network file whose nodes have coordinates: the designs are then "
                     "over its sites, each link costing its length"));
  c.ClearSitesButton = new QPushButton(QStringLiteral("No sites"), design);
  c.ClearSitesButton->setObjectName(QStringLiteral("ClearSitesButton"));
  c.ClearSitesButton->setToolTip(
      QStringLiteral("Back to designs of numbered nodes with the link budget E"));
  c.ClearSitesButton->setEnabled(false);
  auto* sitesLine = new QHBoxLayout;
  sitesLine->addWidget(c.LoadSitesButton);
  sitesLine->addWidget(c.ClearSitesButton);
  form->addRow(sitesLine);
  c.SitesLabel = new QLabel(QStringLiteral("No sites: nodes are numbered"), design);
  c.SitesLabel->setObjectName(QStringLiteral("SitesLabel"));
  c.SitesLabel->setWordWrap(true);
  form->addRow(c.SitesLabel);
  column->addWidget(design);

  auto* run = new QGroupBox(QStringLiteral("Run"), panel);
  auto* runForm = new QFormLayout(run);
  runForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  runForm->setVerticalSpacing(3);
  runForm->setContentsMargins(6, 4, 6, 4);
  c.SeedEdit = new QLineEdit(run);
  c.SeedEdit->setObjectName(QStringLiteral("SeedEdit"));
  c.SeedEdit->setPlaceholderText(QStringLiteral("clock"));
  c.SeedEdit->setMaximumWidth(120);
  c.SeedEdit->setToolTip(
      QStringLiteral("A whole number, 0..18446744073709551615, repeats a run; empty takes a new "
                     "seed from the clock"));
  c.ThreadsEdit = new QSpinBox(run);
  c.ThreadsEdit->setObjectName(QStringLiteral("ThreadsEdit"));
  c.ThreadsEdit->setRange(0, netrel::kMaxThreads);
  // Replaces the number at the lowest value, 0, on screen only: value() still returns 0, and that
  // is what FieldText and SaveFields pass on.
  c.ThreadsEdit->setSpecialValueText(QStringLiteral("all cores"));
  c.ThreadsEdit->setMaximumWidth(120);
  c.ThreadsEdit->setToolTip(
      QStringLiteral("Threads that evaluate a generation, 0..%1; 0 takes one per core. The "
                     "results are the same with any number.")
          .arg(netrel::kMaxThreads));
  c.CompareCheck = new QCheckBox(QStringLiteral("Compare meth&ods"), run);
  c.CompareCheck->setObjectName(QStringLiteral("CompareCheck"));
  c.CompareCheck->setChecked(defaults.Compare);
  c.CompareCheck->setToolTip(
      QStringLiteral("On: every child is evaluated twice and both are timed, exactly "
                     "(\"Original\") and cumulatively against the reliability it must reach, "
                     "which decides. Off: one evaluation, and a network met before takes its "
                     "remembered value; the same results, sooner."));
  c.DesignMethodBox = new QComboBox(run);
  c.DesignMethodBox->setObjectName(QStringLiteral("DesignMethodBox"));
  for (netrel::RelMethod method : DesignController::Methods()) {
    // The method's number is kept as item data beside its name, so the position in the list need
    // not equal the number.
    c.DesignMethodBox->addItem(DesignController::MethodName(method), static_cast<int>(method));
  }
  // Looked up by data, not by position. A default that Methods() doesn't list would give -1 and
  // leave the box with nothing chosen.
  c.DesignMethodBox->setCurrentIndex(
      c.DesignMethodBox->findData(static_cast<int>(defaults.Method)));
  c.DesignMethodBox->setToolTip(
      QStringLiteral("Exact method of the run's evaluations: factoring on links, the frontier "
                     "of a link order (fast on sparse networks with a narrow frontier), or auto, "
                     "which picks one per 2-connected block"));
  c.LinkPEdit = new QLineEdit(RealText(defaults.LinkP), run);
  c.LinkPEdit->setObjectName(QStringLiteral("LinkPEdit"));
  c.LinkPEdit->setMaximumWidth(120);
  c.LinkPEdit->setToolTip(
      QStringLiteral("Reliability of every link of a design, 0..1: the chance that it works"));
  // Copies the tooltip of the control it labels, so it must be called after that tooltip has been
  // set.
  auto caption = [run](const char* name, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QLatin1String(text), run);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    label->setToolTip(buddy->toolTip());
    return label;
  };
  runForm->addRow(caption("SeedLabel", "&Seed", c.SeedEdit), c.SeedEdit);
  runForm->addRow(caption("ThreadsLabel", "Th&reads", c.ThreadsEdit), c.ThreadsEdit);
  runForm->addRow(QString(), c.CompareCheck);
  runForm->addRow(caption("DesignMethodLabel", "&Method", c.DesignMethodBox), c.DesignMethodBox);
  runForm->addRow(caption("LinkPLabel", "&Link reliability", c.LinkPEdit), c.LinkPEdit);
  column->addWidget(run);

  c.Button5 = new QPushButton(QStringLiteral("Generate &P"), panel);
  c.Button5->setObjectName(QStringLiteral("Button5"));
  c.Button5->setToolTip(
      QStringLiteral("Builds and evaluates an initial population with these fields"));
  c.Stop = new QPushButton(QStringLiteral("Stop"), panel);
  c.Stop->setObjectName(QStringLiteral("Stop"));
  c.Stop->setShortcut(QKeySequence(Qt::Key_Escape));
  c.Stop->setToolTip(QStringLiteral("Stops the command going on (Esc)"));
  // No command is going on yet. The Esc shortcut belongs to the button, so it does nothing while
  // the button is disabled.
  c.Stop->setEnabled(false);
  auto* commands = new QHBoxLayout;
  commands->addWidget(c.Button5);
  commands->addWidget(c.Stop);
  column->addLayout(commands);
  c.Button6 = new QPushButton(QStringLiteral("ST&ART GENALG"), panel);
  c.Button6->setObjectName(QStringLiteral("Button6"));
  c.Button6->setToolTip(QStringLiteral("Runs the genetic design with these fields"));
  c.Button6->setMinimumHeight(40);
  // Starts from the button's own font and changes only the weight; both run buttons share it, and
  // their size comes from the minimum height.
  QFont large = c.Button6->font();
  large.setBold(true);
  c.Button6->setFont(large);
  c.DesignSearchButton = new QPushButton(QStringLiteral("DESIGN SEARCH"), panel);
  c.DesignSearchButton->setObjectName(QStringLiteral("DesignSearchButton"));
  c.DesignSearchButton->setToolTip(
      QStringLiteral("Searches for the most reliable design within the budget and the Diameter "
                     "of these fields, and says how far it can be from the best possible"));
  c.DesignSearchButton->setMinimumHeight(40);
  c.DesignSearchButton->setFont(large);
  auto* runs = new QHBoxLayout;
  runs->addWidget(c.Button6);
  runs->addWidget(c.DesignSearchButton);
  column->addLayout(runs);
  c.Progress = new QProgressBar(panel);
  c.Progress->setObjectName(QStringLiteral("Progress"));
  // An empty bar at rest. A range of 0..0 would make Qt show the moving "busy" bar instead.
  c.Progress->setRange(0, 1);
  c.Progress->setValue(0);
  // The text is switched on but its format is empty, so the bar shows none until a format is set.
  c.Progress->setFormat(QString());
  c.Progress->setTextVisible(true);
  column->addWidget(c.Progress);
  // Takes the spare height, so the groups stay together at the top of a tall window.
  column->addStretch(1);
  return panel;
}

// Stacks the population grid over the group of run results. Inside the group, rows 0 to 3 hold the
// numbered labels, 4 the best individual, 5 the run's facts, 6 a note and 7 the notice. The result
// of a design search occupies the same cells as rows 0 to 4, and its note those of row 6, so the
// labels of one kind have to be hidden when those of the other are shown.
QWidget* BuildResults(Form1Controls& c, QAbstractItemModel* population, QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("ResultsPanel"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Population: reliability and hop diameter of each "
                                          "individual, the best in bold"),
                           box);
  column->addWidget(title);
  c.SG2 = RowGrid("SG2", population, true, box);
  // Wide enough for a reliability of 6 digits in bold, the best individual's.
  QFont bold = c.SG2->font();
  bold.setBold(true);
  c.SG2->horizontalHeader()->setDefaultSectionSize(
      QFontMetrics(bold).horizontalAdvance(QStringLiteral("1.23457e-05")) + 12);
  c.SG2->setToolTip(QStringLiteral("Click an individual to draw its network and R(p) curve"));
  column->addWidget(c.SG2);

  auto* results = new QGroupBox(QStringLiteral("Run results"), box);
  results->setObjectName(QStringLiteral("RunResults"));
  auto* grid = new QGridLayout(results);
  // Label numbers by row and column of the grid; 0 leaves the cell empty.
  const int placed[4][3] = {{15, 22, 26}, {18, 23, 27}, {21, 24, 28}, {20, 25, 0}};
  // The same cells in one row after another, at 3 * row + column: row 2, column 1 is number 24
  // above and entry 7, Label24, here.
  QLabel** named[] = {&c.Label15, &c.Label22, &c.Label26, &c.Label18, &c.Label23, &c.Label27,
                      &c.Label21, &c.Label24, &c.Label28, &c.Label20, &c.Label25, nullptr};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) {
      const int n = placed[row][col];
      // Has to come before anything is read for the cell: number 0 has neither a caption nor a
      // tooltip, and its entry in named is null.
      if (n == 0) continue;
      QLabel* label = NewLabel(n, QLatin1String(kResultCaptions[n]), results);
      label->setToolTip(QLatin1String(kResultTips[n]));
      // Lets the user mark and copy a figure from the window.
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      *named[3 * row + col] = label;
      grid->addWidget(label, row, col);
      // The verdict tallies appear when a run has ended.
      if (n >= 26) label->hide();
    }
  }
  // What the run found and what it ran with: the best individual, and the facts that repeat
  // the run (its seed, drawn when the field left it to the clock).
  c.BestLabel = new QLabel(results);
  c.BestLabel->setObjectName(QStringLiteral("BestLabel"));
  c.BestLabel->setToolTip(
      QStringLiteral("The most reliable individual of the final population (Prob is the last "
                     "child placed)"));
  c.BestLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(c.BestLabel, 4, 0, 1, 3);
  c.RunFacts = new QLabel(results);
  c.RunFacts->setObjectName(QStringLiteral("RunFacts"));
  c.RunFacts->setToolTip(QStringLiteral("The settings that repeat the run shown"));
  c.RunFacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Wrapped lines make the height of the group depend on its width, which is what
  // TallEnoughForWidth looks after.
  c.RunFacts->setWordWrap(true);
  grid->addWidget(c.RunFacts, 5, 0, 1, 3);
  // What the run said about how it went on (individuals built to meet the diameter), shown
  // only when it said something.
  c.RunNotice = new QLabel(results);
  c.RunNotice->setObjectName(QStringLiteral("RunNotice"));
  c.RunNotice->setToolTip(QStringLiteral("What the run reported about how it went on"));
  c.RunNotice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  c.RunNotice->setWordWrap(true);
  c.RunNotice->hide();
  // Row 7, under the notes of row 6, which are added further down; the grid goes by row number,
  // not by the order of the calls. Hidden, it takes no height.
  grid->addWidget(c.RunNotice, 7, 0, 1, 3);
  // A design search has none of the run's times: its result takes their rows and the best
  // individual's, as tall as they are, so the views keep their room when it shows.
  c.SearchResult = new QLabel(results);
  c.SearchResult->setObjectName(QStringLiteral("SearchResult"));
  c.SearchResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
  c.SearchResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  c.SearchResult->setToolTip(
      QStringLiteral("The most reliable design the search has found, against the lower bound on "
                     "1 - R over every design within the budget"));
  // The height of five label rows with the four gaps between them. Labels 16 pixels high with gaps
  // of 6 give 5 * 16 + 4 * 6 = 104. The layout can report a spacing of -1, which counts as 0 here.
  c.SearchResult->setMinimumHeight(5 * c.Label15->sizeHint().height() +
                                   4 * std::max(grid->verticalSpacing(), 0));
  c.SearchResult->hide();
  // Over rows 0 to 4 and all three columns, the same cells as the figures of a run; it starts
  // hidden because the form opens with the run's labels.
  grid->addWidget(c.SearchResult, 0, 0, 5, 3);
  auto* note = new QLabel(
      QStringLiteral("Time: wall clock. Time1, Time2, TimeC, TimeM: summed over all threads."),
      results);
  note->setObjectName(QStringLiteral("TimesNote"));
  note->setToolTip(
      QStringLiteral("With several threads the evaluation times add up to more "
                     "than the run's wall-clock Time"));
  QFont small = note->font();
  small.setItalic(true);
  note->setFont(small);
  grid->addWidget(note, 6, 0, 1, 3);
  // Kept so that it can be hidden when SearchNote takes its place in row 6.
  c.TimesNote = note;
  c.SearchNote = new QLabel(
      QStringLiteral("Gap: the design's 1 - R over the lower bound, which holds for every design."),
      results);
  c.SearchNote->setObjectName(QStringLiteral("SearchNote"));
  c.SearchNote->setFont(small);
  c.SearchNote->hide();
  grid->addWidget(c.SearchNote, 6, 0, 1, 3);
  // Equal shares, so the columns don't shift when one figure grows longer than the others.
  for (int col = 0; col < 3; ++col) grid->setColumnStretch(col, 1);
  column->addWidget(results);
  // Not kept anywhere: box owns it and deletes it.
  new TallEnoughForWidth(box);
  return box;
}

// The tab added first is the one Qt shows at the start, here the convergence chart.
QTabWidget* BuildViews(Form1Controls& c, QWidget* parent) {
  auto* views = new QTabWidget(parent);
  views->setObjectName(QStringLiteral("Views"));
  c.Convergence = new ConvergenceChart(views);
  c.Convergence->setObjectName(QStringLiteral("ConvergenceChart"));
  // Tall enough for the axis numbers: a squeezed chart shows "..." in their place.
  c.Convergence->setMinimumSize(240, 200);
  views->addTab(c.Convergence, QStringLiteral("Convergence"));
  c.Network = new NetworkPanel(views);
  c.Network->setObjectName(QStringLiteral("NetworkPanel"));
  views->addTab(c.Network, QStringLiteral("Network"));
  c.Links = new LinksPanel(views);
  c.Links->setObjectName(QStringLiteral("LinksPanel"));
  views->addTab(c.Links, QStringLiteral("Links"));
  return views;
}

// The panes can't be collapsed, so dragging a handle stops at a pane's smallest size instead of
// making it vanish.
QSplitter* Splitter(const char* name, Qt::Orientation orientation, QWidget* parent) {
  auto* splitter = new QSplitter(orientation, parent);
  splitter->setObjectName(QLatin1String(name));
  splitter->setChildrenCollapsible(false);
  return splitter;
}

}  // namespace

// Gives what the control holds now, not checked or converted: an edit may be empty or hold
// something that is no number, and the caller has to deal with that. The fields of the design
// table are tried first, then the controls of the Run group.
std::optional<std::string> Form1Controls::FieldText(netrel::RunField field) const {
  // Matched by index with kDesignFields, in the same order as the array in BuildFields.
  QLineEdit* const edits[] = {Edit1, Edit2, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9};
  for (std::size_t i = 0; i < std::size(kDesignFields); ++i) {
    if (kDesignFields[i].field == field) return edits[i]->text().toStdString();
  }
  switch (field) {
    case netrel::RunField::Seed:
      return SeedEdit->text().toStdString();
    case netrel::RunField::Threads:
      // The number and not the text shown, so "all cores" comes back as "0".
      return std::to_string(ThreadsEdit->value());
    case netrel::RunField::Compare:
      return CompareCheck->isChecked() ? "on" : "off";
    case netrel::RunField::Method:
      // The name shown in the list, as DesignController::MethodName gave it, not the number stored
      // with it.
      return DesignMethodBox->currentText().toStdString();
    case netrel::RunField::LinkP:
      return LinkPEdit->text().toStdString();
    default:
      // The form has no control for this field, which is different from an empty string, a field
      // the user left empty.
      return std::nullopt;
  }
}

// Both models must have their rows already, as RowGrid sizes its view from them. The scroll area
// in the dock takes over testPanel and deletes it with itself. The Form1Controls is returned by
// value and owns nothing: its pointers are good as long as the window keeps its widgets.
Form1Controls BuildForm1(QMainWindow& window, QAbstractItemModel* population,
                         QAbstractItemModel* log, QWidget* testPanel) {
  Form1Controls c;
  c.MainSplitter = Splitter("MainSplitter", Qt::Vertical, &window);
  c.UpperSplitter = Splitter("UpperSplitter", Qt::Horizontal, c.MainSplitter);

  c.FieldsArea = new QScrollArea(c.UpperSplitter);
  c.FieldsArea->setObjectName(QStringLiteral("FieldsArea"));
  c.FieldsArea->setWidgetResizable(true);
  c.FieldsArea->setFrameShape(QFrame::NoFrame);
  // Without a horizontal bar whatever is too wide would be out of reach, so the minimum width set
  // below has to cover the fields in full. It is taken after the panel is built, when its size
  // hint counts all the rows.
  c.FieldsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QWidget* fields = BuildFields(c, c.FieldsArea);
  c.FieldsArea->setWidget(fields);
  // As wide as the fields need, with room for a vertical scroll bar when the window is low.
  c.FieldsArea->setMinimumWidth(fields->sizeHint().width() +
                                c.FieldsArea->verticalScrollBar()->sizeHint().width());
  // Far less than the fields need: a low window scrolls them rather than being forced to their
  // full height.
  c.FieldsArea->setMinimumHeight(120);

  QSplitter* right = Splitter("RightSplitter", Qt::Vertical, c.UpperSplitter);
  right->addWidget(BuildResults(c, population, right));
  c.Views = BuildViews(c, right);
  right->addWidget(c.Views);
  // Stretch factors go by pane index, so they follow the addWidget calls. The results keep their
  // height and the views take what a taller window adds.
  right->setStretchFactor(0, 0);
  right->setStretchFactor(1, 1);
  c.UpperSplitter->addWidget(c.FieldsArea);
  c.UpperSplitter->addWidget(right);
  // The fields keep their width; extra width goes to the results and views.
  c.UpperSplitter->setStretchFactor(0, 0);
  c.UpperSplitter->setStretchFactor(1, 1);

  auto* logBox = new QWidget(c.MainSplitter);
  logBox->setObjectName(QStringLiteral("LogPanel"));
  auto* logColumn = new QVBoxLayout(logBox);
  logColumn->setContentsMargins(4, 0, 4, 4);
  logColumn->addWidget(new QLabel(QStringLiteral("Operation log"), logBox));
  // Sized from the log's rows at this moment, like the population grid.
  c.SG4 = RowGrid("SG4", log, true, logBox);
  // A reliability of 6 digits fits a column.
  c.SG4->horizontalHeader()->setDefaultSectionSize(
      c.SG4->fontMetrics().horizontalAdvance(QStringLiteral("1.23457e-05")) + 12);
  logColumn->addWidget(c.SG4);
  c.MainSplitter->addWidget(c.UpperSplitter);
  c.MainSplitter->addWidget(logBox);
  // The log has a fixed grid in it, so extra height is given to the upper part.
  c.MainSplitter->setStretchFactor(0, 1);
  c.MainSplitter->setStretchFactor(1, 0);
  // On a screen smaller than what the layout wants (800 x 600) the window scrolls instead
  // of squeezing the grids and charts below what they need.
  auto* central = new QScrollArea(&window);
  central->setObjectName(QStringLiteral("CentralArea"));
  central->setWidgetResizable(true);
  central->setFrameShape(QFrame::NoFrame);
  // Moves the splitter, made as a child of the window, into the scroll area, which owns it from
  // here on.
  central->setWidget(c.MainSplitter);
  window.setCentralWidget(central);

  c.TestDock = new QDockWidget(QStringLiteral("Test commands"), &window);
  // saveState identifies a dock by its object name, so the dock needs one and it should stay the
  // same from one start to the next.
  c.TestDock->setObjectName(QStringLiteral("TestDock"));
  c.TestDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
  auto* testArea = new QScrollArea(c.TestDock);
  testArea->setObjectName(QStringLiteral("TestArea"));
  testArea->setWidgetResizable(true);
  testArea->setWidget(testPanel);
  testArea->setMinimumWidth(260);
  c.TestDock->setWidget(testArea);
  window.addDockWidget(Qt::RightDockWidgetArea, c.TestDock);
  // Hidden only after it has been added, so it already has its place on the right when it is
  // shown.
  c.TestDock->hide();

  // One line each however long the text: the run's name takes at most 45 % of the bar, the
  // status line the rest; each cuts its text after a whole word and shows it whole in its
  // tooltip.
  c.StatusLine = new OneLineLabel(0, window.statusBar());
  c.StatusLine->setObjectName(QStringLiteral("StatusLine"));
  // With Ignored the layout doesn't look at the width of the text, and the stretch of 1 below
  // gives the label all the room that is left.
  c.StatusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  c.RunLabel = new OneLineLabel(0.45, window.statusBar());
  c.RunLabel->setObjectName(QStringLiteral("RunLabel"));
  // Maximum makes the size hint, capped at 45 % of the bar, the widest the label can get; with
  // less room it may shrink towards its minimum.
  c.RunLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  window.statusBar()->addWidget(c.StatusLine, 1);
  // A permanent widget stands at the right end and isn't covered by the temporary messages of the
  // status bar.
  window.statusBar()->addPermanentWidget(c.RunLabel);
  return c;
}

// The preferred size, enlarged to the layout's minimum and cut to the screen. With a small
// minimum, a free area of 1024 x 728 leaves room for 1008 x 688, and that is the result; on one of
// 1920 x 1040 the preferred 1240 x 760 fits unchanged.
QSize DefaultSize(const QMainWindow& window) {
  QSize size = kPreferredSize.expandedTo(window.minimumSizeHint());
  // Without a screen to measure, the size is left uncut.
  if (const QScreen* screen = window.screen()) {
    // Room for a window frame and a task bar.
    const QSize room = screen->availableGeometry().size() - QSize(16, 40);
    size = size.boundedTo(room);
  }
  // The cut may have gone below the minimum, so that is applied once more and wins: on a very
  // small screen the window comes out larger than the room.
  return size.expandedTo(window.minimumSizeHint());
}

namespace {

// Object names that serve as settings keys too. Changing one leaves the value stored under the old
// name unread. SeedEdit isn't among them, so the seed isn't carried over from one start to the
// next.
const char* const kRememberedEdits[] = {"Edit1",
                                        "Edit2",
                                        "Edit4",
                                        "Edit5",
                                        "Edit6",
                                        "Edit7",
                                        "Edit8",
                                        "Edit9",
                                        "LinkPEdit",
                                        "Edit3",
                                        "Edit10",
                                        "Edit11",
                                        "LinkAttributeEdit",
                                        "AddLinksEdit",
                                        "SiteBudgetEdit"};
// Boxes stored by the text of their choice.
const char* const kRememberedChoices[] = {"DesignMethodBox", "MethodBox"};

}  // namespace

// Searches all children of the window by name and skips a name that no edit or box of that kind
// has. Texts are stored as they stand, even when a run wouldn't accept them.
void SaveFields(const QMainWindow& window, QSettings& settings) {
  settings.beginGroup(QStringLiteral("fields"));
  for (const char* name : kRememberedEdits) {
    if (auto* edit = window.findChild<QLineEdit*>(QLatin1String(name))) {
      settings.setValue(QLatin1String(name), edit->text());
    }
  }
  for (const char* name : kRememberedChoices) {
    if (auto* box = window.findChild<QComboBox*>(QLatin1String(name))) {
      // The text instead of the index, so a stored choice still means the same after the list has
      // been reordered or extended.
      settings.setValue(QLatin1String(name), box->currentText());
    }
  }
  if (auto* threads = window.findChild<QSpinBox*>(QStringLiteral("ThreadsEdit"))) {
    settings.setValue(QStringLiteral("ThreadsEdit"), threads->value());
  }
  if (auto* compare = window.findChild<QCheckBox*>(QStringLiteral("CompareCheck"))) {
    settings.setValue(QStringLiteral("CompareCheck"), compare->isChecked());
  }
  // Must come before the window keys, which would otherwise end up under "fields/".
  settings.endGroup();
  settings.setValue(QStringLiteral("window/geometry"), window.saveGeometry());
  settings.setValue(QStringLiteral("window/state"), window.saveState());
}

// Run it after BuildForm1, which creates the edits and fills in their defaults. A key that isn't
// stored leaves its control as it is, so the first start shows the defaults. The window's geometry
// and state, which SaveFields writes as well, are not applied here.
void RestoreFields(QMainWindow& window, QSettings& settings) {
  settings.beginGroup(QStringLiteral("fields"));
  for (const char* name : kRememberedEdits) {
    auto* edit = window.findChild<QLineEdit*>(QLatin1String(name));
    if (edit && settings.contains(QLatin1String(name))) {
      edit->setText(settings.value(QLatin1String(name)).toString());
    }
  }
  for (const char* name : kRememberedChoices) {
    auto* box = window.findChild<QComboBox*>(QLatin1String(name));
    if (!box || !settings.contains(QLatin1String(name))) continue;
    const int index = box->findText(settings.value(QLatin1String(name)).toString());
    // findText gives -1 for a name the list no longer has; the box then keeps its present choice
    // instead of being emptied.
    if (index >= 0) box->setCurrentIndex(index);
  }
  if (auto* threads = window.findChild<QSpinBox*>(QStringLiteral("ThreadsEdit"))) {
    // The present value stands in for a missing key. The spin box brings a number outside its
    // range to the nearest end, and a stored text that is no number reads as 0, all cores.
    threads->setValue(settings.value(QStringLiteral("ThreadsEdit"), threads->value()).toInt());
  }
  if (auto* compare = window.findChild<QCheckBox*>(QStringLiteral("CompareCheck"))) {
    compare->setChecked(
        settings.value(QStringLiteral("CompareCheck"), compare->isChecked()).toBool());
  }
  settings.endGroup();
}
