/*
 * Builds the panel of test commands and runs them against the controller that the host hands out.
 * Networks are generated and rebuilt at once in the calling thread, while evaluations are packed
 * as tasks for the host's RunTask, with a shared result object that the task fills and the done
 * callback reads. A command clears its old output, reads its fields, computes, then fills a grid
 * or a label; Load alone checks its terminals before it clears. Exceptions are not caught here and
 * reach whoever called the command. Count depends on two flags, one for a saved individual and one
 * for a command in progress.
 */
#include "app/TestPanel.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <type_traits>

#include "app/Format.h"
#include "app/StringGrid.h"

namespace {

// Captions of the labels the panel keeps for the record; nothing shows them.
const char* const kHiddenCaptions[] = {"KAO", "FO", "VTMS", "KAO<-", "FO<-"};

// Writes one vector into a grid row, then clears the row from the first column past it, so a
// shorter vector leaves no tail of a longer one: 4 values written over an old 7 fill columns 0 to
// 3 and hand ClearRow a start of 4. The choice between RealText and QString::number is made at
// compile time from value_type, so one template serves whole-number and real vectors.
template <typename Numbers>
void ShowRow(StringGrid* grid, int row, const Numbers& values) {
  const int count = static_cast<int>(values.size());
  for (int c = 0; c < count; ++c) {
    if constexpr (std::is_floating_point_v<typename Numbers::value_type>) {
      grid->SetCell(c, row, RealText(values[c]));
    } else {
      grid->SetCell(c, row, QString::number(values[c]));
    }
  }
  grid->ClearRow(row, count);
}

// Fills a grid of two columns and three rows: one column per evaluation, with its heading, time
// and probability from top to bottom. SetCell takes the column first and the row second. An
// estimate has no cumulative counterpart, so its second column says that it was not run instead of
// showing a zero that could pass for a result.
void ShowComparison(StringGrid* grid, const MethodComparison& c) {
  if (const auto& estimate = c.exact.estimate) {
    // An estimate is never shown where an exact value stands.
    grid->SetCell(0, 0, QStringLiteral("Estimate"));
    grid->SetCell(0, 1, QStringLiteral("Time: ") + TimeText(c.seconds[0]));
    // The digits its interval can back, no more.
    grid->SetCell(
        0, 2, QStringLiteral("Prob: ~") + NumberText(static_cast<double>(estimate->reliability)));
    grid->SetCell(1, 0, QStringLiteral("Cumulative"));
    grid->SetCell(1, 1, QStringLiteral("not run"));
    grid->SetCell(1, 2, QStringLiteral("(no exact value)"));
    grid->WidenToContents();
    return;
  }
  grid->SetCell(0, 0, QStringLiteral("Original"));
  grid->SetCell(1, 0, QStringLiteral("Cumulative"));
  // Both values are held as long double and narrowed to double only for the text. The index is
  // shared with c.seconds, so entry 0 must stay the exact evaluation and entry 1 the cumulative
  // one.
  const long double rel[2] = {c.exact.reliability, c.cumulative.reliability};
  for (int col = 0; col < 2; ++col) {
    grid->SetCell(col, 1, QStringLiteral("Time: ") + TimeText(c.seconds[col]));
    grid->SetCell(col, 2, QStringLiteral("Prob: ") + RelText(static_cast<double>(rel[col])));
  }
  grid->WidenToContents();
}

}  // namespace

// The host is kept by reference and must outlive the panel. It is not called during construction,
// which lets a window pass itself as host while it is still building its own parts.
TestPanel::TestPanel(TestPanelHost& host, QWidget* parent) : QGroupBox(parent), host_(host) {
  // The dock that holds the panel carries its title.
  setObjectName(QStringLiteral("TestPanel"));
  setFlat(true);
  Build();
}

// Looks the field up by the object name that Build gave it. A name that belongs to no line edit
// below the panel gives null, so callers must use the exact names.
QLineEdit* TestPanel::Field(const char* name) const {
  return findChild<QLineEdit*>(QLatin1String(name));
}

void TestPanel::Build() {
  // The window connects the buttons: it shows what a command that fails raises.
  auto button = [this](const char* name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    return b;
  };
  // Object names are part of the contract: Field finds an edit by the name set here, so renaming
  // one breaks its lookup without a compile error.
  auto edit = [this](const char* name, const QString& text, const QString& tip) {
    auto* e = new QLineEdit(text, this);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(tip);
    e->setMaximumWidth(110);
    return e;
  };
  // Two columns mean a comparison grid with three rows (heading, time, probability). Anything else
  // is the network grid with five rows: Generate fills rows 0 to 2 and Back fills rows 3 and 4.
  auto grid = [this](const char* name, int cols, int colWidth) {
    auto* g = new StringGrid(cols, cols == 2 ? 3 : 5, colWidth, false, false, this);
    g->setObjectName(QLatin1String(name));
    return g;
  };
  const QString required = QStringLiteral("Required reliability, 0..1");

  Button1 = button("Button1", QStringLiteral("Generate"),
                   QStringLiteral("A random connected network with the Number of Vertex and "
                                  "Number of Edges of the main fields"));
  Button3 = button("Button3", QStringLiteral("Back"),
                   QStringLiteral("Rebuilds the network from its link vector"));
  Button4 = button("Button4", QStringLiteral("Rel Y/N"),
                   QStringLiteral("Does the generated network reach the required reliability?"));
  Button2 = button("Button2", QStringLiteral("Count"),
                   QStringLiteral("Both evaluations of the last individual a finished run saved"));
  // Off until SetCountEnabled says that a run has saved an individual for it to evaluate.
  Button2->setEnabled(false);
  LoadButton = button("Load", QStringLiteral("Load"),
                      QStringLiteral("Reads a network file and compares both evaluations on it"));
  ImportanceButton =
      button("ImportanceButton", QStringLiteral("Importance"),
             QStringLiteral("How much each link of the loaded network matters: its Birnbaum "
                            "importance dR/dp and what making it perfect gains; the drawing "
                            "colours the links by it and the Links tab lists them"));
  AddLinksButton =
      button("AddLinksButton", QStringLiteral("Best links"),
             QStringLiteral("The links whose addition raises the loaded network's reliability "
                            "most, chosen one at a time; drawn dashed on the network"));
  AddLinksEdit = edit("AddLinksEdit", QStringLiteral("1"),
                      QStringLiteral("How many links Best links adds, 1..65535"));
  // Narrower than the 110 that the edit helper has just set, so this call has to follow it.
  AddLinksEdit->setMaximumWidth(60);
  Edit3 = edit("Edit3", RealText(0.5), required + QStringLiteral(" of Rel Y/N"));
  Edit10 = edit("Edit10", QStringLiteral("0"),
                required + QStringLiteral(" of Count's cumulative evaluation; 0 keeps the last"));
  Edit11 = edit("Edit11", QStringLiteral("0"),
                required + QStringLiteral(" of Load's cumulative evaluation; 0 keeps the last"));
  LinkAttributeEdit =
      edit("LinkAttributeEdit", QString(),
           QStringLiteral("Link attribute of a GML, GraphML or Pajek file that holds each link's "
                          "reliability; an edge list's third column is read without it"));
  LinkAttributeEdit->setPlaceholderText(QStringLiteral("none"));
  TerminalsEdit =
      edit("TerminalsEdit", QString(),
           QStringLiteral("The nodes Load's evaluations must join, by commas: names as the file "
                          "gives them, or numbers 1..n; two or more make the value the k-terminal "
                          "reliability (auto or frontier). Empty: every node"));
  TerminalsEdit->setPlaceholderText(QStringLiteral("all nodes"));
  SG1 = grid("SG1", 50, 30);
  SG1->FitHeight();
  SG1->setMinimumWidth(200);
  SG3 = grid("SG3", 2, 120);
  SG3->FitToCells();
  SG5 = grid("SG5", 2, 120);
  SG5->FitToCells();
  MethodBox = new QComboBox(this);
  MethodBox->setObjectName(QStringLiteral("MethodBox"));
  // The method travels as the item's data, not as its position, so the order of Methods() can
  // change without effect on LoadMethod, which casts the data back to the enum. The preselected
  // entry is found by its data for the same reason.
  for (netrel::RelMethod method : DesignController::Methods()) {
    MethodBox->addItem(DesignController::MethodName(method), static_cast<int>(method));
  }
  MethodBox->setCurrentIndex(MethodBox->findData(static_cast<int>(netrel::RelMethod::Auto)));
  MethodBox->setToolTip(
      QStringLiteral("Exact method of both evaluations of Load: auto picks per block (frontier "
                     "for sparse networks with a narrow frontier, else factoring)"));
  Label8 = new QLabel(QStringLiteral("Rel:"), this);
  Label8->setObjectName(QStringLiteral("Label8"));
  // The five captions become Label3 to Label7: index 0 gives Label3 and index 4 gives Label7. The
  // array must keep at least as many entries as the loop counts.
  for (int i = 0; i < 5; ++i) {
    auto* hidden = new QLabel(QLatin1String(kHiddenCaptions[i]), this);
    hidden->setObjectName(QStringLiteral("Label%1").arg(i + 3));
    hidden->hide();
  }

  auto row = [](std::initializer_list<QWidget*> widgets) {
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets) line->addWidget(w);
    line->addStretch(1);
    return line;
  };
  auto caption = [this](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, this);
    label->setBuddy(buddy);
    return label;
  };
  // Giving the layout the panel as parent installs it, so the widgets and rows added below are
  // arranged in the order of the addWidget and addLayout calls.
  auto* column = new QVBoxLayout(this);
  column->addLayout(row({Button1, Button3}));
  column->addWidget(SG1);
  column->addLayout(row({Button4, caption(QStringLiteral("Required:"), Edit3), Edit3, Label8}));
  column->addLayout(row({Button2, caption(QStringLiteral("Required:"), Edit10), Edit10}));
  column->addWidget(SG3);
  column->addLayout(row({LoadButton, caption(QStringLiteral("Required:"), Edit11), Edit11,
                         caption(QStringLiteral("Method:"), MethodBox), MethodBox}));
  column->addLayout(
      row({caption(QStringLiteral("Link attribute:"), LinkAttributeEdit), LinkAttributeEdit,
           caption(QStringLiteral("Terminals:"), TerminalsEdit), TerminalsEdit}));
  column->addWidget(SG5);
  LoadTerminals = new QLabel(this);
  LoadTerminals->setObjectName(QStringLiteral("LoadTerminals"));
  LoadTerminals->setWordWrap(true);
  LoadTerminals->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(LoadTerminals);
  LoadBounds = new QLabel(this);
  LoadBounds->setObjectName(QStringLiteral("LoadBounds"));
  LoadBounds->setWordWrap(true);
  LoadBounds->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(LoadBounds);
  column->addLayout(row({ImportanceButton, AddLinksButton,
                         caption(QStringLiteral("Links to add:"), AddLinksEdit), AddLinksEdit}));
  column->addStretch(1);
}

// Remembers the wish even while a command runs, and enables the button only when nothing does.
// With busy_ set, a call with true leaves the button off, and the later SetBusy(false) turns it
// on.
void TestPanel::SetCountEnabled(bool enabled) {
  countEnabled_ = enabled;
  Button2->setEnabled(enabled && !busy_);
}

// Count's button is left out of the list because it must not come back on merely because a command
// has ended: it also needs countEnabled_.
void TestPanel::SetBusy(bool busy) {
  busy_ = busy;
  for (QWidget* w : std::initializer_list<QWidget*>{
           Button1, Button3, Button4, LoadButton, Edit3, Edit10, Edit11, LinkAttributeEdit,
           TerminalsEdit, MethodBox, ImportanceButton, AddLinksButton, AddLinksEdit}) {
    w->setEnabled(!busy);
  }
  Button2->setEnabled(countEnabled_ && !busy);
}

netrel::RelMethod TestPanel::LoadMethod() const {
  return static_cast<netrel::RelMethod>(MethodBox->currentData().toInt());
}

// A start column of 0 empties the whole row. Generate clears from row 0, which also removes what
// Back showed, while Back clears from row 3 and keeps the generated network above it.
void TestPanel::ClearNetworkRows(int fromRow) {
  for (int row = fromRow; row < SG1->rowCount(); ++row) SG1->ClearRow(row, 0);
}

void TestPanel::ClearComparison(StringGrid* grid) {
  for (int row = 0; row < grid->rowCount(); ++row) grid->ClearRow(row, 0);
}

void TestPanel::Generate() {
  // The network of an earlier Generate is gone whether or not this one succeeds: no later
  // command may take it for the new one.
  ClearNetworkRows(0);
  Label8->setText(QStringLiteral("Rel:"));
  DesignController& controller = host_.Controller();
  // If this throws, the rows are already empty and the label has lost its verdict. The rows are
  // read from the controller afterwards, so they show the network it holds now.
  controller.GenerateNetwork();
  ShowRow(SG1, 0, controller.Network().Start);
  ShowRow(SG1, 1, controller.Network().Adj);
  ShowRow(SG1, 2, controller.Links());
}

void TestPanel::Back() {
  ClearNetworkRows(3);
  DesignController& controller = host_.Controller();
  controller.RebuildNetwork();
  ShowRow(SG1, 3, controller.Network().Start);
  ShowRow(SG1, 4, controller.Network().Adj);
}

void TestPanel::RelYesNo() {
  // The old verdict goes before the field is read, so a required value that is refused does not
  // leave a Y or N standing that was given for another value.
  Label8->setText(QStringLiteral("Rel:"));
  const double required =
      DesignController::ReadRequired(Edit3->text(), "Required value of Rel Y/N");
  // Shared by the task, which fills it, and the done callback, which reads it. RunTask returns
  // before the work has ended, so a local object would be gone by then.
  auto verdict = std::make_shared<RequiredVerdict>();
  host_.RunTask(QStringLiteral("Rel Y/N"), Button4,
                host_.Controller().CheckRequired(required, verdict), [this, verdict] {
                  Label8->setText(verdict->passed ? QStringLiteral("Rel: Y ") +
                                                        RelText(static_cast<double>(verdict->rel))
                                                  : QStringLiteral("Rel: N"));
                });
}

void TestPanel::Count() {
  DesignController& controller = host_.Controller();
  // The flag is the window's view and CanCount the controller's; either one ends the command
  // before the old comparison is cleared.
  if (!countEnabled_ || !controller.CanCount()) return;  // no finished run saved one
  ClearComparison(SG3);
  const double required = DesignController::ReadRequired(Edit10->text(), "Required value of Count");
  auto result = std::make_shared<MethodComparison>();
  host_.RunTask(QStringLiteral("Count"), Button2, controller.Count(required, result),
                [this, result] { ShowComparison(SG3, *result); });
}

void TestPanel::LoadClick() {
  // Without a function set in openFile the path is empty, which is treated like a cancelled
  // dialog.
  const QString path = openFile ? openFile() : QString();
  if (!path.isEmpty()) Load(path);  // nothing when cancelled
}

// Runs in two halves: the fields are read and the old result cleared here, and the callbacks show
// the outcome once the work has ended. A network beyond exact reach may start a second call with
// estimate set, which goes through the same checks and clears again.
void TestPanel::Load(const QString& path, bool estimate) {
  // The terminals are checked before anything goes: an entry that is wrong leaves what the last
  // Load showed. Of a file other than the one loaded, the names are known only once it is read.
  const std::vector<std::string> terminals =
      DesignController::ReadTerminalList(TerminalsEdit->text());
  host_.Controller().CheckTerminals(path, terminals, LoadMethod());
  // What an earlier Load showed goes first; "Loading" shows only once the fields have read.
  ClearComparison(SG5);
  LoadBounds->clear();
  LoadTerminals->clear();
  // Cleared with an empty message first, because reading the required value or preparing the task
  // may still throw. The window then shows nothing, and no "Loading" that would never end.
  host_.ClearLoaded(QString());
  const double required = DesignController::ReadRequired(Edit11->text(), "Required value of Load");
  auto result = std::make_shared<LoadedComparison>();
  RunJob::Task work =
      host_.Controller().Load(path, LinkAttributeEdit->text().trimmed().toStdString(), LoadMethod(),
                              required, result, estimate, terminals);
  const QString name = QFileInfo(path).fileName();
  host_.ClearLoaded(QStringLiteral("Loading ") + name + QStringLiteral("..."));
  host_.RunTask(
      QStringLiteral("Load"), LoadButton, std::move(work),
      [this, result, path, name] {
        // The bounds are shown before the outcome is looked at, so they stay visible both with an
        // exact value and when no exact method was within reach.
        const QString bounds = result->bounds ? BoundsText(*result->bounds) : QString();
        if (!bounds.isEmpty()) LoadBounds->setText(QStringLiteral("Certified ") + bounds);
        if (!result->beyondReach.empty()) {
          const QString why = DurationsInText(QString::fromStdString(result->beyondReach));
          if (host_.Confirm(QStringLiteral("No exact method can evaluate %1 within reach: %2.\n\n"
                                           "Estimate its reliability instead? An estimate comes "
                                           "with its 95 % interval; it is not an exact value.")
                                .arg(name, why))) {
            // Once this command has ended, the estimate as a command of its own.
            QTimer::singleShot(0, this, [this, path] { Load(path, true); });
          } else {
            host_.LoadUndone(
                name,
                QStringLiteral("found no exact method within reach (") + why + QStringLiteral(")"),
                QStringLiteral("certified ") + bounds);
          }
          // Neither the comparison grid nor ShowLoaded may run on this path, since the result
          // holds no evaluation to show.
          return;
        }
        ShowComparison(SG5, result->comparison);
        LoadTerminals->setText(
            result->terminals.empty()
                ? QStringLiteral("all-terminal: R is the probability that every node is joined")
                : DesignController::TerminalsCaption(result->terminals, result->network.details) +
                      QStringLiteral(": R is the probability that these nodes are joined"));
        // The result is passed by reference and stays alive through the shared pointer that this
        // callback captured.
        host_.ShowLoaded(*result, path);
      },
      [this, name](const QString& what) { host_.LoadUndone(name, what); });
}
