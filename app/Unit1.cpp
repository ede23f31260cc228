/*
 * Runs the main window: it turns clicks and menu commands into jobs for the controller's runner
 * and shows what they report. A command passes a guard that refuses it while another runs and
 * shows exceptions as messages, then has its fields read and starts a job. Batches reported on the
 * way update the grid, log, chart and drawing, and an end handler settles the progress bar and
 * captions. One drawing serves the population grid, loaded files, sites and the design search, so
 * the selected cell and the loaded-network flag must be kept in step with what it shows. Closing
 * during a job stops the job first.
 */
#include "app/Unit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/Charts.h"
#include "app/Exports.h"
#include "app/Format.h"
#include "app/LinkQuestions.h"
#include "app/LogModel.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "app/PopulationModel.h"
#include "app/Unit2.h"
#include "genetic/OperationLog.h"
#include "graph/CoordinateLayout.h"
#include "graph/DesignFile.h"

namespace {

constexpr const char* kSelectHint =
    "Select a column of the population grid to draw that individual's network";
constexpr const char* kNoNetworkSelected =
    "No network selected: click a column of the population grid first";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The link reliability a value was computed at: the p the links share, else the file's own
// with p for the links it gives none.
QString LinksAtText(const std::optional<netrel::Probability>& shared, double p) {
  // When the links share one p that value is named and the argument p plays no part; otherwise p
  // is quoted as the value for links the file leaves open.
  if (shared) return QStringLiteral("p = ") + RealText(shared->value);
  return QStringLiteral("the file's link reliabilities (p = %1 where it gives none)")
      .arg(RealText(p));
}

// The captions the results labels show before a run has ended.
void ResetCaption(QLabel* label, const char* caption) { label->setText(QLatin1String(caption)); }

}  // namespace

TForm1::TForm1(std::unique_ptr<DialogSeam> dialogs, std::unique_ptr<QSettings> settings,
               QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(this)),
      settings_(std::move(settings)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("netrel: reliable network design"));
  // The controller is made before the widgets exist. That works because the lambda captures the
  // window and looks into c_ only when a field is asked for, which must not happen before
  // BuildForm1 has filled c_ below.
  controller_ =
      new DesignController([this](netrel::RunField field) { return c_.FieldText(field); }, this);
  runner_ = &controller_->Jobs();
  population_ = new PopulationModel(this);
  log_ = new LogModel(this);
  // The panel stores the window as its host and needs no widget of it yet. It has to exist before
  // BuildForm1, which takes it as an argument.
  tests_ = new TestPanel(*this);
  tests_->openFile = [this] { return dialogs_->OpenTextFile(); };
  c_ = BuildForm1(*this, population_, log_, tests_);
  CreateMenus();
  Connect();
  // The signals are connected by now, so a restored text that differs from the one in the field
  // already reaches Edit6Change like typing does.
  if (settings_) RestoreFields(*this, *settings_);
  FormCreate();
  // Called once by hand because textChanged is sent only for a text that changes: with no
  // settings, or with values equal to the defaults, E would otherwise stay without a value.
  Edit6Change();
  c_.Network->Clear(QLatin1String(kSelectHint));
  // The default size comes first and a saved geometry then replaces it, so a first start without
  // settings still gets a sensible window.
  resize(DefaultSize(*this));
  if (settings_ && settings_->contains(QStringLiteral("window/geometry"))) {
    restoreGeometry(settings_->value(QStringLiteral("window/geometry")).toByteArray());
  }
}

TForm1::~TForm1() {
  // The representation window lives on; the controller's runner stops and waits for a job
  // still running.
  if (form2_ && form2_->parent() == this) form2_->setParent(nullptr, Qt::Window);
}

// ---------------------------------------------------------------- building

void TForm1::Connect() {
  // These three fields feed the link budget, so a change in one of them recomputes E at once.
  for (QLineEdit* e : {c_.Edit1, c_.Edit2, c_.Edit6}) {
    connect(e, &QLineEdit::textChanged, this, &TForm1::Edit6Change);
  }
  connect(c_.Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(c_.Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(c_.DesignSearchButton, &QPushButton::clicked, this, &TForm1::DesignSearchClick);
  connect(c_.Stop, &QPushButton::clicked, this, &TForm1::StopClick);
  connect(tests_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(tests_->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(tests_->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(tests_->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(tests_->LoadButton, &QPushButton::clicked, this, &TForm1::LoadClick);
  connect(c_.LoadSitesButton, &QPushButton::clicked, this, &TForm1::LoadSitesClick);
  connect(c_.ClearSitesButton, &QPushButton::clicked, this, &TForm1::ClearSitesClick);
  connect(tests_->ImportanceButton, &QPushButton::clicked, this, &TForm1::ImportanceClick);
  connect(tests_->AddLinksButton, &QPushButton::clicked, this, &TForm1::BestLinksClick);
  // A cell drawn is a cell selected, by a click or a key that selects (the arrows, Space).
  // Focus alone never draws: a grid that takes the focus by Tab makes its first cell the
  // current one without selecting it, and what is shown must stay.
  connect(c_.SG2->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) {
            // The argument holds just the newly selected cells. Clearing the selection therefore
            // arrives with an empty list and leaves selectedRow_ and selectedCol_ alone, which is
            // why the places that clear the selection also set both to -1 themselves.
            const QModelIndexList cells = selected.indexes();
            if (!cells.isEmpty()) SG2SelectCell(cells.first().row(), cells.first().column());
          });
  // A click on the cell selected already (the best design a run selected) shows its drawing.
  connect(c_.SG2, &QTableView::clicked, this, [this](const QModelIndex& cell) {
    // No selection change is sent for a cell that is selected already, so this compares the click
    // with the remembered cell and only brings the Network tab forward; the drawing itself is not
    // made again.
    if (cell.row() == selectedRow_ && cell.column() == selectedCol_) {
      c_.Views->setCurrentWidget(c_.Network);
    }
  });
  connect(c_.Network, &NetworkPanel::CurveFinished, this, &TForm1::CurveFinished);
  // Reported carries the results of the running job in batches, while Tick just refreshes the
  // elapsed time in the status line.
  connect(runner_, &JobRunner::Reported, this, &TForm1::Report);
  connect(runner_, &JobRunner::Tick, this, &TForm1::TickProgress);
  // The population grid is in the Tab order; taking the focus selects nothing (above).
  c_.SG2->setFocusPolicy(Qt::StrongFocus);
}

void TForm1::CreateMenus() {
  // Each picture is saved from its own context menu, or from the File menu.
  auto picture = [this](QWidget* view, const char* name, const char* caption,
                        std::function<bool()> empty, QString why) {
    auto* action = new QAction(QLatin1String(caption), this);
    action->setObjectName(QLatin1String(name));
    // Whether the view is empty is asked when the action is triggered, not when the menu is built,
    // since the views are still empty at this point. The action then passes the answer and the
    // reason to SavePictureOf.
    connect(action, &QAction::triggered, this,
            [this, view, empty, why] { SavePictureOf(view, empty(), why); });
    // With ActionsContextMenu Qt builds the context menu from the widget's own actions, so adding
    // the action to the view is all it takes to offer it there. The same action object is put into
    // the File menu below.
    view->addAction(action);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
  };
  const QString noNetwork = QLatin1String(kNoNetworkSelected);
  SaveConvergencePng = picture(
      c_.Convergence, "SaveConvergencePng", "Save convergence chart as PNG or SVG...",
      [this] { return c_.Convergence->Empty(); },
      QStringLiteral("The convergence chart is empty: START GENALG draws it"));
  SaveNetworkPng = picture(
      c_.Network->Drawing(), "SaveNetworkPng", "Save network drawing as PNG or SVG...",
      [this] { return c_.Network->Drawing()->Empty(); }, noNetwork);
  SaveCurvePng = picture(
      c_.Network->Curve(), "SaveCurvePng", "Save reliability curve as PNG or SVG...",
      [this] { return c_.Network->Curve()->Empty(); }, noNetwork);

  // The slot is a template parameter, so that any member function of the window can be given. The
  // object name matters beyond styling: SetRunning finds two of these actions by it.
  auto add = [this](QMenu* menu, const char* name, const QString& text, auto slot,
                    QKeySequence shortcut = {}) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("File1"));
  add(file, "OpenNetwork1", QStringLiteral("&Open network..."), &TForm1::LoadClick,
      QKeySequence::Open);
  add(file, "LoadSites1", QStringLiteral("Load &sites..."), &TForm1::LoadSitesClick);
  add(file, "SaveBest1", QStringLiteral("Save &best network..."), &TForm1::SaveBestNetworkClick,
      QKeySequence::Save);
  add(file, "ExportLog1", QStringLiteral("&Export log..."), &TForm1::ExportLogClick);
  file->addSeparator();
  file->addActions({SaveConvergencePng, SaveNetworkPng, SaveCurvePng});
  file->addSeparator();
  // Replaces the shortcut just passed to add: the platform's Quit key may be unset, and Ctrl+Q
  // then still works. Help does the same with F1 further down.
  add(file, "Exit1", QStringLiteral("E&xit"), &TForm1::Exit1Click, QKeySequence::Quit)
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("View1"));
  // The dock's own action: its check mark follows the dock however it is closed.
  ShowTestAction = c_.TestDock->toggleViewAction();
  ShowTestAction->setText(QStringLiteral("Show &test commands"));
  ShowTestAction->setObjectName(QStringLiteral("ShowTestCommands"));
  ShowTestAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  view->addAction(ShowTestAction);

  QMenu* network = menuBar()->addMenu(QStringLiteral("&Network"));
  network->setObjectName(QStringLiteral("Network1"));
  add(network, "LinkImportance1", QStringLiteral("Link &importance"), &TForm1::ImportanceClick);
  add(network, "BestLinks1", QStringLiteral("&Best links to add"), &TForm1::BestLinksClick);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  add(tools, "rees1", QStringLiteral("&Trees"), &TForm1::rees1Click);
  QAction* general = tools->addAction(QStringLiteral("&General GA"));
  general->setObjectName(QStringLiteral("GeneralGA1"));
  general->setEnabled(false);
  general->setToolTip(QStringLiteral("Not available"));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("Help1"));
  add(help, "Help1Contents", QStringLiteral("&Contents"), &TForm1::HelpClick,
      QKeySequence::HelpContents)
      ->setShortcut(QKeySequence(Qt::Key_F1));
  add(help, "About1", QStringLiteral("&About"), &TForm1::AboutClick);
}

// ---------------------------------------------------------------- reading the fields

void TForm1::Guard(const std::function<void()>& command) {
  // Also covers nested commands: LoadSitesClick calls LoadSites inside its own guard, and the
  // inner one still passes because the state changes only when StartJob runs.
  if (Running()) return;  // the state is lent to the command going on
  ShowErrors(command);
}

// Shows exceptions derived from std::exception as a message and lets others through. Commands that
// only read the window's results, such as saving and exporting, call it directly instead of Guard
// and so stay usable while a job runs. It covers just the synchronous part of a command: callbacks
// of a job run after it has returned.
void TForm1::ShowErrors(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    dialogs_->ShowMessage(Q(e.what()));
  }
}

void TForm1::SetSeedText(const QString& seed) { c_.SeedEdit->setText(seed); }
void TForm1::SetSiteBudgetText(const QString& budget) { c_.SiteBudgetEdit->setText(budget); }
// Tab texts may hold an ampersand that marks the access key, so it is removed before the
// comparison: "&Network" matches the title "Network". A title that matches no tab leaves the
// current view in place.
void TForm1::ShowView(const QString& title) {
  for (int i = 0; i < c_.Views->count(); ++i) {
    if (c_.Views->tabText(i).remove(QLatin1Char('&')) == title) c_.Views->setCurrentIndex(i);
  }
}

// ---------------------------------------------------------------- handlers

void TForm1::FormCreate() {
  if (Running()) return;
  controller_->ResetOperations();
}

void TForm1::Edit6Change() {
  // With sites loaded the budget is a length and not the E of these fields, and during a run the
  // controller's state must not change, so both cases leave the label as it is.
  if (Running() || controller_->Sites()) return;
  // Typing passes through texts that are no number (an empty field): the budget then stays
  // and the status line says why, without a box in the way of the typing.
  try {
    const netrel::RunBudget budget = controller_->UpdateBudget();
    c_.Label19->setText(QStringLiteral("E = ") + RealText(budget.LinkBudget));
    ShowStatus(Q(budget.Warning));
  } catch (const std::exception& e) {
    c_.Label19->setText(QStringLiteral("E = ?"));
    ShowStatus(Q(e.what()));
  }
}

void TForm1::Button5Click() { StartDesign(RunJob::Kind::Population); }
void TForm1::Button6Click() { StartDesign(RunJob::Kind::Evolution); }
void TForm1::Button1Click() {
  Guard([this] { tests_->Generate(); });
}
void TForm1::Button3Click() {
  Guard([this] { tests_->Back(); });
}
void TForm1::Button4Click() {
  Guard([this] { tests_->RelYesNo(); });
}
void TForm1::Button2Click() {
  Guard([this] { tests_->Count(); });
}
void TForm1::LoadClick() {
  Guard([this] { tests_->LoadClick(); });
}
void TForm1::LoadFile(const QString& path) {
  Guard([this, &path] { tests_->Load(path); });
}

// The report is shared by the task that fills it and the callback that shows it. The controller
// builds the task as an argument of RunTask, so if it throws because the command cannot run, the
// guard shows the message and no job has been started. BestLinksClick follows the same pattern.
void TForm1::ImportanceClick() {
  Guard([this] {
    auto report = std::make_shared<ImportanceResult>();
    RunTask(QStringLiteral("Link importance"), tests_->ImportanceButton,
            controller_->LinkImportance(report), [this, report] { ShowImportance(*report); }, {});
  });
}

void TForm1::BestLinksClick() {
  Guard([this] {
    auto result = std::make_shared<AdditionsResult>();
    RunTask(QStringLiteral("Best links"), tests_->AddLinksButton,
            controller_->BestLinks(tests_->AddLinksEdit->text(), result),
            [this, result] { ShowAdditions(*result); }, {});
  });
}

void TForm1::LoadSitesClick() {
  Guard([this] {
    const QString path = dialogs_->OpenSitesFile();
    if (!path.isEmpty()) LoadSites(path);
  });
}

// Takes the path directly, so a caller can skip the dialog. The sites are kept only in the done
// callback: a load that fails or is stopped leaves the earlier sites, if any, and the fields as
// they were.
void TForm1::LoadSites(const QString& path) {
  Guard([this, &path] {
    auto result = std::make_shared<netrel::LoadedNetwork>();
    const QString name = QFileInfo(path).fileName();
    RunTask(QStringLiteral("Load sites"), c_.LoadSitesButton, controller_->LoadSites(path, result),
            [this, result, name] {
              // The sites must be kept before ApplySitesMode runs, because that reads them back
              // from the controller to choose the enabled fields and the label.
              controller_->KeepSites(result, name);
              ApplySitesMode(Running());
              const netrel::Graph& g = result->G;
              const QString caption =
                  QStringLiteral(
                      "Sites of %1: %2, %3 between them today; the designs are over these "
                      "sites")
                      .arg(name, CountText(netrel::NodeCount(g), "site", "sites"),
                           CountText(netrel::LinkCount(g), "link", "links"));
              DrawLoaded(*result, caption);
              // DrawLoaded has just set the flag to true, so it is taken back here and not before.
              // With it false, RedrawLoaded draws the last loaded network again before links are
              // marked on it.
              loadedDrawn_ = false;  // the sites, not a network to ask questions of
              c_.Network->SetCurveNote(
                  QStringLiteral("START GENALG and DESIGN SEARCH design over these sites"));
            },
            {});
  });
}

void TForm1::ClearSitesClick() {
  Guard([this] {
    // The order matters: Edit6Change returns at once while sites are held, so they have to go
    // first. It then works out E from the fields again and replaces the "by length" text.
    controller_->KeepSites(nullptr, QString());
    ApplySitesMode(Running());
    Edit6Change();
  });
}

// Enables the fields of one of two modes. Numbered nodes use the vertex, edge and cost fields,
// while sites bring their own nodes and use the length budget and the keep-links box. Both groups
// are off during a run. Running state comes as an argument, so that SetRunning can state what is
// about to hold.
void TForm1::ApplySitesMode(bool running) {
  const bool sites = controller_->Sites() != nullptr;
  const bool idle = !running;
  for (QWidget* w : std::initializer_list<QWidget*>{c_.Edit1, c_.Edit2, c_.Edit6}) {
    w->setEnabled(idle && !sites);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{c_.SiteBudgetEdit, c_.KeepExistingCheck,
                                                    c_.ClearSitesButton}) {
    w->setEnabled(idle && sites);
  }
  c_.LoadSitesButton->setEnabled(idle);
  if (sites) {
    const netrel::Graph& g = controller_->Sites()->G;
    // The length unit follows from the coordinates: kilometres for geographic ones, otherwise
    // whatever unit the file was written in.
    const bool geographic = controller_->Sites()->details.coordinateKind ==
                            netrel::NetworkDetails::Coordinates::Geographic;
    c_.SitesLabel->setText(
        QStringLiteral("Sites: %1, %2 and %3; budget in %4")
            .arg(controller_->SitesName(), CountText(netrel::NodeCount(g), "site", "sites"),
                 CountText(netrel::LinkCount(g), "link", "links"),
                 geographic ? QStringLiteral("km") : QStringLiteral("the file's units")));
    c_.Label19->setText(QStringLiteral("E: by length"));
  } else {
    c_.SitesLabel->setText(QStringLiteral("No sites: nodes are numbered"));
  }
}

void TForm1::StopClick() {
  // A second press while the job is already stopping does nothing. Stopping is a request, so the
  // controls come back only when the runner reports the end.
  if (runner_->Current() != JobRunner::State::Running) return;
  runner_->Stop();
  // Focus leaving the disabled Stop would pass to the population grid, which then selects
  // its first cell and replaces the network drawn (by Load, say) with an empty column.
  if (c_.Stop->hasFocus()) c_.Views->setFocus();
  c_.Stop->setEnabled(false);
  ShowStatus(QStringLiteral("Stopping %1...").arg(runner_->Name()));
}

void TForm1::Exit1Click() { close(); }

// Reparenting makes the window a child of this one, so it would be deleted with it; the destructor
// detaches it again. Null is accepted and simply leaves no second window. The current drawing is
// then repeated, so that a window attached late is not left empty.
void TForm1::SetForm2(TForm2* form2) {
  form2_ = form2;
  // A window of its own that stays above this one.
  if (form2_ && !form2_->parent()) form2_->setParent(this, Qt::Window);
  ShowSelected();
}

void TForm1::rees1Click() {
  if (!form2_) return;
  form2_->show();
  form2_->raise();
}

void TForm1::ShowTestCommands(bool shown) {
  // Making the dock visible can widen the window through its minimum sizes, so the width is
  // checked after this call and cut back to the screen's available width.
  c_.TestDock->setVisible(shown);
  // The dock takes its room from the views; the window never grows past the screen.
  if (const QScreen* s = screen(); s && width() > s->availableGeometry().width()) {
    resize(s->availableGeometry().width(), height());
  }
}

void TForm1::HelpClick() {
  dialogs_->ShowInfo(
      QStringLiteral("netrel help"),
      QStringLiteral(
          "<p><b>Generate P</b> builds an initial population of random connected networks "
          "with the Number of Vertex and Number of Edges, each within the link budget E and "
          "the Diameter, and shows each individual's reliability and hop diameter.</p>"
          "<p><b>START GENALG</b> runs the genetic design: tournaments pick parents, "
          "crossover and mutation make children, and a child is taken when it keeps the "
          "budget and the diameter and is at least as reliable as required. The log shows "
          "every operation; the run results show the times and the verdict tallies.</p>"
          "<p><b>DESIGN SEARCH</b> reads the same fields and looks for the most reliable "
          "design that uses the budget E within the Diameter, by exchanging links, drawing "
          "each better design as it finds one. It ends by itself and says how far its design "
          "can be from the best possible: the gap, its 1 - R over a lower bound on every "
          "design's (1 is the best possible).</p>"
          "<p><b>Stop</b> (Esc) ends any long command within a second; what it showed "
          "stays. Click an individual of the population grid to draw its network and its "
          "R(p) curve. File &gt; Open network reads a network file and compares the two "
          "evaluations on it.</p><p>Every field's tooltip says what it takes.</p>"));
}

void TForm1::AboutClick() {
  dialogs_->ShowInfo(
      QStringLiteral("About netrel"),
      QStringLiteral("<p><b>netrel</b> workbench</p><p>All-terminal reliability of networks "
                     "whose links fail independently, and a genetic design of reliable "
                     "networks within a link budget and a hop-diameter limit.</p>"));
}

// A close during a job is always refused at first: the job is told to stop, and the end callback
// in StartJob calls close() again once it has ended. Only that later pass, with nothing running,
// saves the fields and really closes.
void TForm1::closeEvent(QCloseEvent* event) {
  if (Running()) {
    // The job stops within a second; the window closes when it has.
    if (!closeAfterJob_ &&
        !dialogs_->Confirm(QStringLiteral("%1 is still running. Stop it and close the window?")
                               .arg(runner_->Name()))) {
      event->ignore();
      return;
    }
    // Set before the stop, so the end callback finds it. A second close request while the job is
    // still stopping sees the flag and does not ask the user again.
    closeAfterJob_ = true;
    runner_->Stop();
    // As for Stop: the focus must not fall to the population grid, which would replace the
    // network drawn.
    if (c_.Stop->hasFocus()) c_.Views->setFocus();
    c_.Stop->setEnabled(false);
    ShowStatus(QStringLiteral("Stopping %1 before closing...").arg(runner_->Name()));
    event->ignore();
    return;
  }
  if (settings_) SaveFields(*this, *settings_);
  QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- long commands

void TForm1::StartJob(std::unique_ptr<RunJob> job, const QString& name, QPushButton* button,
                      JobRunner::Ended ended) {
  // Must be set before a command ends, because SetRunning(false) gives the focus back to this
  // button.
  commandButton_ = button;
  stage_ = name;
  SetRunning(true);
  // The order in this callback counts. The controls are released first, so that the end handler
  // can set states of its own, such as enabling Count, without having them overwritten.
  // CommandFinished follows when the window already shows the outcome, and the delayed close comes
  // last.
  runner_->Start(std::move(job), name, [this, ended = std::move(ended)](RunJob& finished) {
    SetRunning(false);
    ended(finished);
    emit CommandFinished(finished.Result() == RunJob::Outcome::Done);
    if (closeAfterJob_) close();
  });
  // Shows the status line at once instead of leaving the old text until the runner's first tick.
  TickProgress();
}

void TForm1::SetRunning(bool running) {
  // Focus leaving a control that is disabled goes to Stop during a command and back to the
  // command's button after it.
  if (running) {
    // Stop is enabled and focused before the other controls are disabled. In the opposite order
    // the focus would leave a disabled button and Qt would pick the next widget itself, possibly
    // the population grid.
    c_.Stop->setEnabled(true);
    c_.Stop->setFocus();
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           c_.Edit1, c_.Edit2, c_.Edit4, c_.Edit5, c_.Edit6, c_.Edit7, c_.Edit8, c_.Edit9,
           c_.SeedEdit, c_.LinkPEdit, c_.ThreadsEdit, c_.CompareCheck, c_.DesignMethodBox,
           c_.Button5, c_.Button6, c_.DesignSearchButton}) {
    w->setEnabled(!running);
  }
  tests_->SetBusy(running);
  // Both actions are found by the object names given in CreateMenus and used directly, so a name
  // changed in only one of the two places would give a null pointer here.
  findChild<QAction*>(QStringLiteral("OpenNetwork1"))->setEnabled(!running);
  findChild<QAction*>(QStringLiteral("LoadSites1"))->setEnabled(!running);
  // Has to come after the loop above, which enables the vertex, edge and cost fields whenever no
  // job runs. With sites loaded this call switches them off again.
  ApplySitesMode(running);
  if (running) {
    // A range from 0 to 0 makes the bar a busy indicator until the job reports something
    // countable. The end handlers test for a maximum of 0 to recognise a job that never did.
    c_.Progress->setRange(0, 0);
    c_.Progress->setFormat(QString());
  } else {
    // The focus returns to the command's button only if it is still on Stop. If the user has moved
    // on, or StopClick has sent it to the views, it stays there.
    if (c_.Stop->hasFocus() && commandButton_ && commandButton_->isVisible()) {
      commandButton_->setFocus();
    }
    c_.Stop->setEnabled(false);
  }
}

void TForm1::TickProgress() {
  if (!Running()) return;
  // Whole seconds: the line changes once a second.
  const double seconds = std::floor(runner_->Elapsed());
  const QString elapsed = seconds < 60 ? QStringLiteral("%1 s").arg(seconds) : TimeText(seconds);
  if (runner_->Current() == JobRunner::State::Stopping) {
    ShowStatus(QStringLiteral("Stopping %1...").arg(runner_->Name()));
    return;
  }
  // The time and how to stop first: a long stage is what gives way when the line is short.
  ShowStatus(QStringLiteral("%1 (Stop or Esc ends it): %2").arg(elapsed, stage_));
}

// Wraps a plain task as a job and turns its outcome into callbacks and status texts. The callbacks
// run in the window thread after the controls have been released. An empty undone is allowed and
// means that a stop or a failure needs no clearing up.
void TForm1::RunTask(const QString& name, QPushButton* button, RunJob::Task work,
                     std::function<void()> done, std::function<void(const QString&)> undone) {
  StartJob(
      std::make_unique<RunJob>(std::move(work)), name, button,
      [this, name, done = std::move(done), undone = std::move(undone)](RunJob& job) {
        // The bar goes back to an empty, finite range first, because SetRunning left it as a busy
        // indicator that would otherwise go on moving.
        c_.Progress->setRange(0, 1);
        c_.Progress->setValue(0);
        c_.Progress->setFormat(QString());
        const QString took = TimeText(runner_->Elapsed());
        switch (job.Result()) {
          case RunJob::Outcome::Done:
            // The command shows its result before the status line is written, so a status set on
            // the way by the callback does not hide the final "done in" text.
            done();
            ShowStatus(QStringLiteral("%1: done in %2").arg(name, took));
            break;
          case RunJob::Outcome::Stopped:
            ShowStatus(QStringLiteral("%1: stopped after %2; it shows no result").arg(name, took));
            if (undone) undone(QStringLiteral("stopped"));
            break;
          default:
            ShowStatus(QStringLiteral("%1 failed: %2").arg(name, job.Message()));
            // The window is brought into its final state before the message box opens, so what
            // stands behind the box already belongs to the failed command.
            if (undone) undone(QStringLiteral("failed"));
            dialogs_->ShowMessage(job.Message());
            break;
        }
      });
}

// ---------------------------------------------------------------- design commands

void TForm1::StartDesign(RunJob::Kind kind) {
  // Prepares, clears, starts, in that order. If a field is refused, PrepareDesign throws out of
  // this function and the figures of the last run are still in place, under the number and name
  // they had.
  Guard([this, kind] {
    const bool evolution = kind == RunJob::Kind::Evolution;
    // Every field is read and checked before anything of the last run goes.
    const DesignController::Design design = controller_->PrepareDesign(
        evolution, {c_.SiteBudgetEdit->text(), c_.KeepExistingCheck->isChecked()});
    const netrel::RunSettings& s = design.settings;
    if (!design.warning.empty()) dialogs_->ShowWarning(Q(design.warning));

    ClearDesignFigures();
    // The job is created after the old figures have gone, and the budget label is filled
    // afterwards from the controller's value. Over sites that label keeps its text, since the
    // budget there is a length.
    std::unique_ptr<RunJob> job = controller_->StartDesign(design, kind);
    if (!design.sites)
      c_.Label19->setText(QStringLiteral("E = ") + RealText(controller_->LinkBudget()));
    ++runNumber_;
    // The seed is optional in the settings but is read here without a test: a prepared design must
    // carry one, also when it came from the clock. It is shown so that a run can be repeated with
    // the same value.
    const QString seed = design.seedFromClock
                             ? QStringLiteral("seed %1 from the clock").arg(*s.Seed)
                             : QStringLiteral("seed %1").arg(*s.Seed);
    const QString command =
        evolution ? QStringLiteral("START GENALG") : QStringLiteral("Generate P");
    if (design.sites) {
      const std::string unit = design.sites->Unit();
      // The run number fills %1 first, and the call with several arguments then fills the rest in
      // one pass. A sites name that itself contains something like %2 is therefore inserted as it
      // is and not taken for a placeholder, as it could be in a chain of single calls.
      runName_ = QStringLiteral("Run %1: %2 over %3, %4, budget %5%6, %7")
                     .arg(runNumber_)
                     .arg(command, controller_->SitesName(),
                          CountText(s.VertexCount, "site", "sites"), RealText(design.sites->Budget),
                          unit.empty() ? QString() : QLatin1Char(' ') + Q(unit), seed);
    } else {
      runName_ = QStringLiteral("Run %1: %2, %3, %4, %5")
                     .arg(runNumber_)
                     .arg(command, CountText(s.VertexCount, "node", "nodes"),
                          CountText(s.EdgeCount, "link", "links"), seed);
    }
    NameRun(runName_ + QStringLiteral(": running"));
    c_.RunFacts->setText(RunFactsText());
    c_.Convergence->Clear(s.IterCount);
    // At least one generation is assumed, so that the generation counter never reads "of 0". The
    // operation count is an estimate for the bar: a population of 10 over 5 generations gives 2 *
    // 10 * 5 = 100.
    plannedGenerations_ = std::max<int>(1, s.IterCount);
    plannedOperations_ = 2 * s.PopSize * plannedGenerations_;
    lastGeneration_ = 0;
    StartJob(std::move(job),
             evolution ? QStringLiteral("START GENALG") : QStringLiteral("Generate P"),
             evolution ? c_.Button6 : c_.Button5, [this](RunJob& ended) { DesignEnded(ended); });
    // StartJob has set stage_ to the bare name, so this more exact text must come after it. The
    // first report that carries a stage replaces it.
    stage_ = command + QStringLiteral(": starting");  // the run's name stands beside it
  });
}

// Describes the last design kept by the controller, for the facts label, exported logs and saved
// pictures. It is empty before the first design. A search has no population, generations or
// tournament, so it gets a shorter text, and a run over sites names a length budget in place of a
// number of links.
QString TForm1::RunFactsText() const {
  const auto& design = controller_->LastDesign();
  if (!design) return {};
  const netrel::RunSettings& s = design->settings;
  if (design->search) {
    QString facts = QStringLiteral("Design search: seed %1, link reliability p = %2, method %3")
                        .arg(QString::number(*s.Seed), RealText(s.LinkP),
                             DesignController::MethodName(s.Method));
    if (design->sites) {
      const std::string unit = design->sites->Unit();
      facts += QStringLiteral(", over %1 (%2), budget %3%4%5")
                   .arg(controller_->SitesName(), CountText(s.VertexCount, "site", "sites"),
                        RealText(design->sites->Budget),
                        unit.empty() ? QString() : QLatin1Char(' ') + Q(unit),
                        design->sites->KeepExisting ? QStringLiteral(", the sites' links kept")
                                                    : QString());
    } else {
      facts += QStringLiteral(", %1, E = %2")
                   .arg(CountText(s.VertexCount, "node", "nodes"), RealText(design->linkBudget));
    }
    return facts + QStringLiteral(", diameter %1").arg(s.MaxDiam);
  }
  if (design->sites) {
    const std::string unit = design->sites->Unit();
    // The text is built from two literals because the call with several arguments takes at most
    // nine. The second literal starts again at %1, since it is filled on its own before the two
    // are joined.
    return QStringLiteral(
               "Seed %1, link reliability p = %2, method %3, over %4 (%5), budget %6%7%8, "
               "population %9")
               .arg(QString::number(*s.Seed), RealText(s.LinkP),
                    DesignController::MethodName(s.Method), controller_->SitesName(),
                    CountText(s.VertexCount, "site", "sites"), RealText(design->sites->Budget),
                    unit.empty() ? QString() : QLatin1Char(' ') + Q(unit),
                    design->sites->KeepExisting ? QStringLiteral(", the sites' links kept")
                                                : QString())
               .arg(s.PopSize) +
           QStringLiteral(", %1, diameter %2, tournament %3")
               .arg(CountText(s.IterCount, "generation", "generations"))
               .arg(s.MaxDiam)
               .arg(s.TourSize);
  }
  // Each call of arg fills the lowest placeholders still open: the first takes %1 to %5, and the
  // four that follow take %6 to %9. Adding a value means keeping the calls in the order of the
  // numbers.
  return QStringLiteral(
             "Seed %1, link reliability p = %2, method %3, %4, %5, population %6, "
             "%7, diameter %8, tournament %9")
      .arg(QString::number(*s.Seed), RealText(s.LinkP), DesignController::MethodName(s.Method),
           CountText(s.VertexCount, "node", "nodes"), CountText(s.EdgeCount, "link", "links"))
      .arg(s.PopSize)
      .arg(CountText(s.IterCount, "generation", "generations"))
      .arg(s.MaxDiam)
      .arg(s.TourSize);
}

// What a design command replaces: the population grid, the log, the results, the chart, the
// network drawn from the grid and the comparison made on the last run's saved individual.
void TForm1::ClearDesignFigures() {
  // The model is emptied before ShowSelected runs, so a cell that is still selected finds no
  // population and the drawing says that it is not there yet, instead of showing an individual of
  // the last run.
  population_->Clear();
  log_->Clear();
  // The cell selected stays: its individual of the new population is drawn when it comes.
  ShowSelected();
  const struct {
    QLabel* label;
    const char* caption;
  } captions[] = {{c_.Label15, "Time: "},  {c_.Label18, "Time1: "},   {c_.Label21, "Time2:"},
                  {c_.Label22, "TimeC1:"}, {c_.Label23, "TimeM1:"},   {c_.Label24, "TimeC2:"},
                  {c_.Label25, "TimeM2:"}, {c_.Label20, "Prob:"},     {c_.Label26, "DCut: "},
                  {c_.Label27, "RCut: "},  {c_.Label28, "Approved: "}};
  for (const auto& c : captions) ResetCaption(c.label, c.caption);
  // The tallies are hidden until a run has counted them; ShowRunResults shows them again once it
  // has filled them.
  for (QLabel* tally : {c_.Label26, c_.Label27, c_.Label28}) tally->hide();
  c_.BestLabel->clear();
  c_.SearchResult->clear();
  // Goes back to the labels of a genetic run. AdoptSearch calls this function too and switches to
  // the search's labels afterwards.
  ShowSearchFigures(false);
  searchProgress_.reset();
  c_.RunNotice->clear();
  c_.RunNotice->hide();
  tests_->SetCountEnabled(false);
  tests_->ClearCount();
}

// Applies one batch from the running job. The parts are optional and each updates its own view, so
// a batch may carry just a stage or a mixture. The order matters for stage_: the batch's own text
// is set first, and progress on the population, the search or the operations then replaces it with
// something more exact.
void TForm1::Report(const RunBatch& batch) {
  if (batch.stage) stage_ = *batch.stage;
  for (const QString& notice : batch.notices) ShowNotice(notice);
  if (batch.loaded) {
    const netrel::Graph& g = batch.loaded->G;
    // Remembered so that LoadUndone can tell whether the network in view came from the file whose
    // load has just failed or been stopped. The network is also kept by the controller, for the
    // questions about its links.
    drawnLoad_ = batch.loadedName;
    controller_->KeepLoaded(batch.loaded);
    DrawLoaded(*batch.loaded,
               QStringLiteral("%1: %2, %3; computing its reliability...")
                   .arg(batch.loadedName, CountText(netrel::NodeCount(g), "node", "nodes"),
                        CountText(netrel::LinkCount(g), "link", "links")));
  }
  if (batch.population) ShowPopulationProgress(*batch.population);
  if (batch.searchBest) ShowSearchBest(*batch.searchBest);
  if (batch.searchProgress) ShowSearchProgress(*batch.searchProgress);
  if (batch.initial) {
    population_->SetPopulation(*batch.initial, false);
    // The drawing is refreshed only when the selected row belongs to the initial population; a row
    // of the final one has nothing new to show yet.
    if (selectedRow_ >= 0 && selectedRow_ < PopulationModel::kFinalRel) ShowSelected();
  }
  log_->Append(batch.operations);
  for (const netrel::GenerationStats& stats : batch.generations) c_.Convergence->Add(stats);
  if (batch.lastChildRel)
    c_.Label20->setText(QStringLiteral("Prob: ") + RelText(*batch.lastChildRel));
  if (!batch.operations.empty()) {
    // The last operation's column serves as the number of operations done so far, which is why the
    // newest entry of the batch is enough.
    const int done = batch.operations.back().Column;
    if (!batch.generations.empty()) lastGeneration_ = batch.generations.back().Generation;
    // Reported generations are finished ones, so the one in progress is the next, capped at the
    // plan: after generation 3 of 10 the bar says 4, and after the last it stays at 10.
    const int generation = std::min(plannedGenerations_, lastGeneration_ + 1);
    // The planned count may be passed, and the range then grows with it. Without this, setValue
    // would ignore a value beyond the maximum and the bar would stand still.
    c_.Progress->setRange(0, std::max(plannedOperations_, done));
    c_.Progress->setValue(done);
    c_.Progress->setFormat(QStringLiteral("Generation %1 of %2, operation %v of %m")
                               .arg(generation)
                               .arg(plannedGenerations_));
    // The status line follows: the initial population is over once operations come.
    stage_ = c_.Progress->text();  // the run's name stands beside it
  }
}

// A notice stays beside the run's facts for the rest of the run, and the status line says it
// once; the progress bar counts the individuals it concerns.
void TForm1::ShowNotice(const QString& notice) {
  // Several notices of one run are kept below each other, the newest last. The label is emptied
  // only when the next design begins.
  const QString shown = c_.RunNotice->text();
  c_.RunNotice->setText(shown.isEmpty() ? notice : shown + QLatin1Char('\n') + notice);
  c_.RunNotice->show();
  ShowStatus(notice);
}

void TForm1::ShowPopulationProgress(const netrel::PopulationProgress& p) {
  // The bar covers two phases of equal length, building and then evaluating. With 50 individuals
  // its range is 100: 20 built stand at 20, and all built with 10 evaluated stand at 60.
  c_.Progress->setRange(0, 2 * p.Size);
  QString text;
  if (p.Built < p.Size) {
    c_.Progress->setValue(p.Built);
    text = QStringLiteral("Initial population: individual %1 of %2, %3 tries")
               .arg(p.Built + 1)
               .arg(p.Size)
               .arg(p.Tries);
  } else {
    c_.Progress->setValue(p.Size + p.Evaluated);
    // Names the individual being worked on, so one is added to the number finished. The limit
    // keeps the last report from reading 51 of 50.
    text = QStringLiteral("Initial population: reliability %1 of %2")
               .arg(std::min<int>(p.Evaluated + 1, p.Size))
               .arg(p.Size);
  }
  if (p.Constructed > 0) {
    text += QStringLiteral(", %1 built to meet the diameter").arg(p.Constructed);
  }
  c_.Progress->setFormat(text);
  stage_ = c_.Progress->text();  // the run's name stands beside it
}

void TForm1::DesignEnded(RunJob& job) {
  const RunJob::Outcome outcome = job.Result();
  const bool evolution = job.JobKind() == RunJob::Kind::Evolution;
  // The bar's text with its placeholders filled, as it was shown last.
  const QString progress = c_.Progress->text();
  // The controller takes over the job's state here. It must come before ShowRunResults, which
  // reads that state, and before the checks on what the run produced.
  controller_->EndDesign(job);
  const DesignController::Design& design = *controller_->LastDesign();
  const QString took = TimeText(runner_->Elapsed());
  if (outcome == RunJob::Outcome::Done) {
    if (evolution) ShowRunResults();
    c_.Progress->setRange(0, 1);
    c_.Progress->setValue(1);
    c_.Progress->setFormat(evolution ? QStringLiteral("Run finished")
                                     : QStringLiteral("Population built"));
    NameRun(runName_ + QStringLiteral(": finished in ") + took);
    ShowStatus(QString());
    return;
  }
  // A maximum of 0 means the job ended before it reported any count. The range is made finite so
  // that the bar stops moving.
  if (c_.Progress->maximum() == 0) c_.Progress->setRange(0, 1);
  const QString where = progress.isEmpty() ? QString() : QStringLiteral(" at ") + progress;
  if (outcome == RunJob::Outcome::Stopped) {
    c_.Progress->setFormat(progress + QStringLiteral(" (stopped)"));
    NameRun(runName_ +
            QStringLiteral(": stopped after %1; the figures are what it reached").arg(took));
    ShowStatus(QStringLiteral("Stopped") + where);
    return;
  }
  c_.Progress->setFormat(progress + QStringLiteral(" (failed)"));
  NameRun(runName_ + QStringLiteral(": failed"));
  QString message = job.Message();
  // No initial population in the model means that the run failed while building it, so the message
  // adds which fields make that hard. A failure later in the run gets the plain message. Sites are
  // tested first, because the fields worth changing are different ones there.
  if (population_->Population(false) == nullptr && design.sites) {
    // Over sites the nodes, links and cost fields play no part: the sites, the length
    // budget and the diameter do.
    const std::string unit = design.sites->Unit();
    message +=
        QStringLiteral(
            "\n\nThe initial population was not built over %1 (%2) with the length "
            "budget %3%4 and Diameter %5%6. A short budget leaves few links, and few "
            "links make a large diameter: raise Budget (length) or Diameter.")
            .arg(controller_->SitesName(), CountText(design.settings.VertexCount, "site", "sites"),
                 RealText(design.sites->Budget),
                 unit.empty() ? QString() : QLatin1Char(' ') + Q(unit))
            .arg(design.settings.MaxDiam)
            .arg(where);
  } else if (population_->Population(false) == nullptr) {
    // The initial population was never complete: name the fields that make it hard.
    message += QStringLiteral(
                   "\n\nThe initial population was not built with Number of Vertex %1, "
                   "Number of Edges %2, Diameter %3 and E = %4%5. Random networks with few "
                   "links have a large diameter: raise Number of Edges or Diameter.")
                   .arg(design.settings.VertexCount)
                   .arg(design.settings.EdgeCount)
                   .arg(design.settings.MaxDiam)
                   .arg(RealText(design.linkBudget), where);
  }
  // The status line gets the short message, and the box the one with the advice added.
  ShowStatus(job.Message());
  dialogs_->ShowMessage(message);
}

// Shows the figures of a finished genetic run and selects its best individual. It relies on
// EndDesign having handed the final state to the controller. An empty final population still gets
// its times and tallies, but no best design.
void TForm1::ShowRunResults() {
  const netrel::RunState& s = controller_->State();
  const auto time = [](const char* prefix, double seconds) {
    return QLatin1String(prefix) + TimeText(seconds);
  };
  c_.Label15->setText(time("Time: ", s.RunTime));
  c_.Label18->setText(time("Time1: ", s.Time1));
  c_.Label21->setText(time("Time2: ", s.Time2));
  c_.Label22->setText(time("TimeC1: ", s.TimeC1));
  c_.Label23->setText(time("TimeM1: ", s.TimeM1));
  c_.Label24->setText(time("TimeC2: ", s.TimeC2));
  c_.Label25->setText(time("TimeM2: ", s.TimeM2));
  c_.Label26->setText(QStringLiteral("DCut: ") + QString::number(s.DCutCount));
  c_.Label27->setText(QStringLiteral("RCut: ") + QString::number(s.RCutCount));
  c_.Label28->setText(QStringLiteral("Approved: ") + QString::number(s.ApprovedCount));
  for (QLabel* tally : {c_.Label26, c_.Label27, c_.Label28}) tally->show();
  population_->SetPopulation(s.CurPop, true);
  // On an empty list max_element returns the end, which the test catches, so the label stays as
  // ClearDesignFigures left it. The position counts from 0 and is shown from 1: the first column
  // is individual 1.
  if (const auto best = std::max_element(s.CurPop.Pr.begin(), s.CurPop.Pr.end());
      best != s.CurPop.Pr.end()) {
    const auto index = best - s.CurPop.Pr.begin();
    c_.BestLabel->setText(
        QStringLiteral("Best: %1, individual %2").arg(NumberText(*best)).arg(index + 1));
    c_.BestLabel->setToolTip(QStringLiteral("The most reliable individual of the final "
                                            "population: R = %1")
                                 .arg(RelText(*best)));
  }
  const auto& design = controller_->LastDesign();
  // BestIndividual below needs at least one individual, so an empty population leaves here. A
  // selected final row is still refreshed, because the model now holds a population, though one
  // without that column.
  if (s.CurPop.Pop.empty()) {
    if (selectedRow_ >= PopulationModel::kFinalRel) ShowSelected();
    tests_->SetCountEnabled(s.HasSavedIndividual);
    return;
  }
  // The answer of a run is its best design: selected and drawn (over sites on the map, its
  // new links marked).
  const auto best = netrel::BestIndividual(s.CurPop);
  if (design && design->sites) {
    const std::string unit = design->sites->Unit();
    // Appends to the text written above, so the cost stands behind the reliability and the
    // individual's number. The cost is in the sites' length unit, like the budget beside it.
    c_.BestLabel->setText(
        c_.BestLabel->text() +
        QStringLiteral(", %1 of %2%3")
            .arg(NumberText(netrel::DesignCost(*design->sites, s.CurPop.Pop[best].Links)),
                 RealText(design->sites->Budget),
                 unit.empty() ? QString() : QLatin1Char(' ') + Q(unit)));
  }
  // The best individual's cell may be selected already, from the run before. A run over
  // numbered nodes keeps its convergence in view; its best design waits in the Network tab.
  selectedRow_ = selectedCol_ = -1;
  // Selecting an individual brings the Network tab forward, so the current tab is remembered first
  // and put back for a run without sites.
  QWidget* shown = c_.Views->currentWidget();
  SelectIndividual(true, static_cast<int>(best));
  if (!design || !design->sites) c_.Views->setCurrentWidget(shown);
  tests_->SetCountEnabled(s.HasSavedIndividual);
}

// ---------------------------------------------------------------- design search

void TForm1::DesignSearchClick() {
  // The prepared design is only held as pending here. The window goes on showing the last run
  // until the first design arrives and AdoptSearch takes over, so a search that is refused or
  // stopped before that costs the user nothing.
  Guard([this] {
    // Every field is read and checked as START GENALG reads it, before anything changes.
    DesignController::Design design =
        controller_->PrepareSearch({c_.SiteBudgetEdit->text(), c_.KeepExistingCheck->isChecked()});
    auto result = std::make_shared<netrel::DesignResult>();
    RunJob::Task task = controller_->SearchDesign(design, result);
    if (!design.warning.empty()) dialogs_->ShowWarning(Q(design.warning));
    const netrel::RunSettings& s = design.settings;
    const QString seed = design.seedFromClock
                             ? QStringLiteral("seed %1 from the clock").arg(*s.Seed)
                             : QStringLiteral("seed %1").arg(*s.Seed);
    if (design.sites) {
      const std::string unit = design.sites->Unit();
      pendingName_ = QStringLiteral("DESIGN SEARCH over %1, %2, budget %3%4, %5")
                         .arg(controller_->SitesName(), CountText(s.VertexCount, "site", "sites"),
                              RealText(design.sites->Budget),
                              unit.empty() ? QString() : QLatin1Char(' ') + Q(unit), seed);
    } else {
      pendingName_ =
          QStringLiteral("DESIGN SEARCH, %1, E = %2, %3")
              .arg(CountText(s.VertexCount, "node", "nodes"), RealText(design.linkBudget), seed);
    }
    // The design is moved away here, and s refers into it, so neither may be used below this line.
    pendingSearch_ = std::move(design);
    // SetRunning turns the bar into a busy indicator, so its state is saved before StartJob.
    // SearchEnded puts it back if no design was found.
    progressBefore_ = {c_.Progress->minimum(), c_.Progress->maximum(), c_.Progress->value(),
                       c_.Progress->format()};
    StartJob(std::make_unique<RunJob>(std::move(task)), QStringLiteral("DESIGN SEARCH"),
             c_.DesignSearchButton, [this, result](RunJob& ended) { SearchEnded(ended, *result); });
    // The next number is shown but not yet taken. After run 4 the line says "Run 5", and if the
    // search ends without a design, the next command is still run 5.
    stage_ = QStringLiteral("Run %1: %2: its first design").arg(runNumber_ + 1).arg(pendingName_);
    TickProgress();
  });
}

void TForm1::AdoptSearch() {
  const DesignController::Design design = std::move(*pendingSearch_);
  // An empty pendingSearch_ is the sign for ShowSearchBest and SearchEnded that the window now
  // belongs to the search.
  pendingSearch_.reset();
  ++runNumber_;
  runName_ = QStringLiteral("Run %1: %2").arg(runNumber_).arg(pendingName_);
  // The search's designs take the drawing: no individual of the grid stays selected.
  c_.SG2->selectionModel()->clear();
  selectedRow_ = selectedCol_ = -1;
  // Must precede the calls below, which look up the last design: RunFactsText would otherwise
  // describe the run before. The cell selection is dropped earlier still, so that clearing the
  // figures leaves the drawing empty.
  controller_->KeepDesign(design);
  ClearDesignFigures();
  c_.Convergence->Clear(1);
  if (!design.sites) c_.Label19->setText(QStringLiteral("E = ") + RealText(design.linkBudget));
  NameRun(runName_ + QStringLiteral(": running"));
  c_.RunFacts->setText(RunFactsText());
  // Has to follow ClearDesignFigures, which brings back the labels of a genetic run.
  ShowSearchFigures(true);
}

void TForm1::ShowSearchFigures(bool search) {
  for (QLabel* genetic : {c_.Label15, c_.Label18, c_.Label20, c_.Label21, c_.Label22, c_.Label23,
                          c_.Label24, c_.Label25, c_.BestLabel, c_.TimesNote}) {
    genetic->setVisible(!search);
  }
  c_.SearchResult->setVisible(search);
  c_.SearchNote->setVisible(search);
}

// The first design found adopts the search before it is kept or drawn, since drawing reads the
// controller's last design. Later ones just replace the drawing and the result text.
void TForm1::ShowSearchBest(const netrel::DesignResult& best) {
  if (pendingSearch_) AdoptSearch();
  controller_->KeepSearchBest(best);
  DrawSearchBest(best, QStringLiteral("R(p) is drawn once the search has ended"));
  c_.Views->setCurrentWidget(c_.Network);
  c_.SearchResult->setText(SearchResultText(best, QString()));
}

// A note in curveNote stands in place of the curve, and an empty one has the curve drawn.
// Intermediate designs pass a note, because the next better one would replace the curve soon, and
// SearchEnded passes none.
void TForm1::DrawSearchBest(const netrel::DesignResult& best, const QString& curveNote) {
  const DesignController::Design& design = *controller_->LastDesign();
  const double rel = static_cast<double>(best.Reliability);
  const QString title = QStringLiteral("Design search, best design");
  if (design.sites) {
    ShowSiteDesign(*design.sites, best.Best, title, rel, best.Diameter, curveNote);
    return;
  }
  const netrel::Graph& network = best.Best.Gr;
  ShowIndividual(network, title,
                 title + QStringLiteral(": %1, %2, diameter %3, reliability %4, 1 - R = %5")
                             .arg(CountText(netrel::NodeCount(network), "node", "nodes"),
                                  CountText(best.Links, "link", "links"))
                             .arg(best.Diameter)
                             .arg(RelText(rel), RelText(static_cast<double>(best.Unreliability))),
                 rel, {}, {}, curveNote);
}

void TForm1::ShowSearchProgress(const netrel::DesignProgress& p) {
  searchProgress_ = p;
  const netrel::DesignOptions options = DesignController::SearchOptions();
  // Zero or less in the options means that the default applies, so the bar uses the same limit as
  // the search.
  const int patience = options.Patience > 0 ? options.Patience : netrel::kDefaultPatience;
  // The bar fills as rounds pass without a better design: full, the search ends.
  c_.Progress->setRange(0, patience);
  c_.Progress->setFormat(QStringLiteral("Round %1: 1 - R %2, gap %3")
                             .arg(p.Round)
                             .arg(NumberText(static_cast<double>(p.Unreliability)),
                                  GapText(p.Unreliability, p.Bound)));
  // Capped at the limit, so the bar ends full: with a patience of 40, 55 rounds without gain would
  // still show as 40.
  c_.Progress->setValue(std::min(p.RoundsWithoutGain, patience));
  // The run's name stands beside the status line: the elapsed time that follows stays in view.
  stage_ = c_.Progress->text() + QStringLiteral(", %1 of %2 rounds without a better design")
                                     .arg(std::min(p.RoundsWithoutGain, patience))
                                     .arg(patience);
}

void TForm1::SearchEnded(RunJob& job, const netrel::DesignResult& result) {
  const RunJob::Outcome outcome = job.Result();
  const QString took = TimeText(runner_->Elapsed());
  // A search can end well without having reported a design on the way. Its final result then
  // adopts the window here, pendingSearch_ becomes empty and the next block is skipped.
  if (pendingSearch_ && outcome == RunJob::Outcome::Done) ShowSearchBest(result);
  if (pendingSearch_) {
    // It ended before its first design (its own rules refused the fields, or a stop): the
    // window shows what it showed before.
    pendingSearch_.reset();
    c_.Progress->setRange(progressBefore_.minimum, progressBefore_.maximum);
    c_.Progress->setValue(progressBefore_.value);
    c_.Progress->setFormat(progressBefore_.format);
    if (outcome == RunJob::Outcome::Stopped) {
      ShowStatus(
          QStringLiteral("DESIGN SEARCH: stopped after %1, before its first design").arg(took));
    } else {
      ShowStatus(QStringLiteral("DESIGN SEARCH failed: ") + job.Message());
      dialogs_->ShowMessage(job.Message());
    }
    return;
  }
  const QString progress = c_.Progress->text();
  // The final result replaces the last reported best, so the drawing below and a later save use
  // the same design. After a stop or a failure the last reported one stays.
  if (outcome == RunJob::Outcome::Done) controller_->KeepSearchBest(result);
  // The best design again, now with its R(p) curve.
  DrawSearchBest(*controller_->SearchBest(), QString());
  if (outcome == RunJob::Outcome::Done) {
    const QString ended = Q(netrel::DesignEndText(result.End, DesignController::SearchOptions()));
    c_.SearchResult->setText(SearchResultText(result, ended));
    c_.Progress->setRange(0, 1);
    c_.Progress->setValue(1);
    c_.Progress->setFormat(QStringLiteral("Search finished: gap %1")
                               .arg(GapText(result.Unreliability, result.UnreliabilityLow)));
    NameRun(runName_ + QStringLiteral(": finished in ") + took);
    ShowStatus(QStringLiteral("DESIGN SEARCH ended: ") + ended);
    return;
  }
  // Stopped or failed once it had a design: the best one so far stays, said to be no more.
  netrel::DesignResult reached = *controller_->SearchBest();
  // The best design carries the counts of the round that found it, but the search went on. If it
  // was found in round 12 and the last progress was round 30, the text has to say 30 rounds, with
  // the evaluations and time of that round. Only this copy is changed, not the controller's
  // design.
  if (searchProgress_ && searchProgress_->Round >= reached.Rounds) {
    reached.Rounds = searchProgress_->Round;
    reached.Evaluations = searchProgress_->Evaluations;
    reached.Seconds = searchProgress_->Seconds;
  }
  if (c_.Progress->maximum() == 0) c_.Progress->setRange(0, 1);
  const QString where = progress.isEmpty() ? QString() : QStringLiteral(" at ") + progress;
  if (outcome == RunJob::Outcome::Stopped) {
    c_.Progress->setFormat(progress + QStringLiteral(" (stopped)"));
    c_.SearchResult->setText(
        SearchResultText(reached, QStringLiteral("stopped, the best design so far")));
    NameRun(runName_ +
            QStringLiteral(": stopped after %1; the figures are what it reached").arg(took));
    ShowStatus(QStringLiteral("Stopped") + where);
    return;
  }
  c_.Progress->setFormat(progress + QStringLiteral(" (failed)"));
  c_.SearchResult->setText(
      SearchResultText(reached, QStringLiteral("failed, the best design so far")));
  NameRun(runName_ + QStringLiteral(": failed"));
  ShowStatus(job.Message());
  dialogs_->ShowMessage(job.Message());
}

// Builds the lines of the result label. While the search runs, ended is empty and the last two
// lines, with the reason and the effort, are left out. The length line part appears only over
// sites, where the budget is a length.
QString TForm1::SearchResultText(const netrel::DesignResult& r, const QString& ended) const {
  // Short lines, so that the result fits where the run's times stand.
  const auto& design = controller_->LastDesign();
  QString size =
      QStringLiteral("Diameter %1, %2").arg(r.Diameter).arg(CountText(r.Links, "link", "links"));
  if (design && design->sites) {
    const std::string unit = design->sites->Unit();
    size += QStringLiteral(", length %1 of the budget %2%3")
                .arg(NumberText(r.Cost), RealText(design->sites->Budget),
                     unit.empty() ? QString() : QLatin1Char(' ') + Q(unit));
  }
  QStringList lines = {QStringLiteral("R = %1, 1 - R = %2")
                           .arg(RelText(static_cast<double>(r.Reliability)),
                                RelText(static_cast<double>(r.Unreliability))),
                       QStringLiteral("Lower bound on 1 - R (any design): %1")
                           .arg(RelText(static_cast<double>(r.UnreliabilityLow))),
                       QStringLiteral("Gap %1 (1 is the best possible)")
                           .arg(GapText(r.Unreliability, r.UnreliabilityLow)),
                       size};
  if (!ended.isEmpty()) {
    lines << QStringLiteral("Ended: ") + ended
          << QStringLiteral("%1, %2 in %3")
                 .arg(CountText(r.Rounds, "round", "rounds"),
                      CountText(static_cast<long long>(r.Evaluations), "exact evaluation",
                                "exact evaluations"),
                      TimeText(r.Seconds));
  }
  return lines.join(QLatin1Char('\n'));
}

void TForm1::ShowStatus(const QString& text) {
  // The same text goes into the tooltip, so that a line cut short by the window's width can still
  // be read in full.
  c_.StatusLine->setText(text);
  c_.StatusLine->setToolTip(text);
}

void TForm1::NameRun(const QString& text) {
  c_.RunLabel->setText(text);
  c_.RunLabel->setToolTip(text + QStringLiteral("\n(the command whose figures the window shows)"));
}

// ---------------------------------------------------------------- views and exports

void TForm1::SG2SelectCell(int row, int col) {
  // The cell is recorded before ShowSelected, which takes no arguments and works from these two
  // members.
  selectedRow_ = row;
  selectedCol_ = col;
  ShowSelected();
  if (row >= 0) c_.Views->setCurrentWidget(c_.Network);
}

// Selects an individual by population and zero-based index, and returns false without a change if
// that population or column does not exist. Setting the current cell normally reaches
// SG2SelectCell through the selection signal connected above; the comparison afterwards catches
// the case where no signal came.
bool TForm1::SelectIndividual(bool final, int index) {
  const netrel::PopPrDiam* p = population_->Population(final);
  if (!p || index < 0 || index >= static_cast<int>(p->Pop.size())) return false;
  const int row = final ? PopulationModel::kFinalRel : PopulationModel::kInitialRel;
  c_.SG2->setCurrentIndex(population_->index(row, index));
  // A cell selected already changes no selection: it is drawn all the same.
  if (selectedRow_ != row || selectedCol_ != index) SG2SelectCell(row, index);
  return true;
}

// Draws the selected cell, or clears the drawing with a reason: no selection, no population yet,
// or no such column. The row alone decides between the two populations. It is called again
// whenever the data behind the selection changes, so it must cope with a cell whose individual has
// gone.
void TForm1::ShowSelected() {
  // The drawing is about to change to an individual or to nothing, so a loaded network no longer
  // stands in it. RedrawLoaded brings it back when a question about its links is answered.
  loadedDrawn_ = false;
  const bool final = selectedRow_ >= PopulationModel::kFinalRel;
  const netrel::PopPrDiam* population = population_->Population(final);
  if (selectedRow_ < 0 || selectedCol_ < 0 || !population ||
      selectedCol_ >= static_cast<int>(population->Pop.size())) {
    c_.Network->Clear(selectedRow_ < 0 ? QLatin1String(kSelectHint)
                      : !population    ? QStringLiteral("This population is not there yet")
                                       : QStringLiteral("No individual in this column"));
    if (form2_) form2_->ClearNetwork();
    return;
  }
  // The networks, reliabilities and diameters are parallel lists with one entry per column. The
  // index was checked against the first of them only, so the other two must have the same length.
  const netrel::MGraph& individual = population->Pop[selectedCol_];
  const double rel = population->Pr[selectedCol_];
  const int diameter = population->Diam[selectedCol_];
  const QString title = QStringLiteral("%1 population, individual %2")
                            .arg(final ? QStringLiteral("Final") : QStringLiteral("Initial"))
                            .arg(selectedCol_ + 1);
  const auto& design = controller_->LastDesign();
  const netrel::SiteDesign* sites = design ? design->sites.get() : nullptr;
  // The map is used only when the individual has one node for each site, because names and
  // coordinates are matched to nodes by position.
  if (sites && netrel::NodeCount(individual.Gr) == sites->Sites) {
    ShowSiteDesign(*sites, individual, title, rel, diameter);
    return;
  }
  const netrel::Graph& network = individual.Gr;
  const QString caption = title + QStringLiteral(": %1, %2, diameter %3, reliability %4")
                                      .arg(CountText(netrel::NodeCount(network), "node", "nodes"),
                                           CountText(netrel::LinkCount(network), "link", "links"))
                                      .arg(diameter)
                                      .arg(RelText(rel));
  ShowIndividual(network, title, caption, rel);
}

void TForm1::ShowSiteDesign(const netrel::SiteDesign& sites, const netrel::MGraph& individual,
                            const QString& title, double rel, int diameter,
                            const QString& curveNote) {
  const netrel::Graph& network = individual.Gr;
  const netrel::DesignNetwork described = netrel::DescribeDesign(sites, individual);
  // The description compares the design with the links the sites had already. The new ones are
  // collected as node pairs, both for the count in the caption and for the marks on the drawing.
  std::vector<std::pair<int, int>> added;
  for (const netrel::DesignLink& link : described.links) {
    if (link.added) added.emplace_back(link.u, link.v);
  }
  const std::string unit = sites.Unit();
  const QString units = unit.empty() ? QString() : QLatin1Char(' ') + Q(unit);
  const QString caption =
      title + QStringLiteral(
                  " over %1: %2, %3 (%4 new), length %5%6 of the budget %7%6, "
                  "diameter %8, reliability %9")
                  .arg(controller_->SitesName(), CountText(sites.Sites, "site", "sites"),
                       CountText(netrel::LinkCount(network), "link", "links"))
                  .arg(added.size())
                  .arg(NumberText(netrel::DesignCost(sites, individual.Links)), units,
                       RealText(sites.Budget))
                  .arg(diameter)
                  .arg(RelText(rel));
  QStringList names;
  for (const std::string& name : sites.Names) names << Q(name);
  const std::vector<netrel::Point> places = netrel::CoordinateLayout(
      network, sites.Coordinates,
      sites.CoordinateKind == netrel::NetworkDetails::Coordinates::Geographic);
  ShowIndividual(network, title, caption, rel, names, places, curveNote);
  // The marks come after the network has been drawn, since they belong to the drawing now in view.
  // The second argument is the number of links that are not new: 12 links with 5 added give 7.
  const LinkMarking marking =
      NewLinkMarking(added, netrel::LinkCount(network) - static_cast<int>(added.size()));
  c_.Network->Drawing()->MarkLinks(marking.links, marking.legend);
}

void TForm1::ShowIndividual(const netrel::Graph& network, const QString& title,
                            const QString& caption, double rel, const QStringList& names,
                            const std::vector<netrel::Point>& places, const QString& curveNote) {
  // With a note the network is drawn without its curve, and the note stands where the curve would
  // be.
  if (!curveNote.isEmpty()) {
    c_.Network->ShowDrawing(network, caption, curveNote, names, places);
    if (form2_) form2_->ShowNetwork(network, caption);
    return;
  }
  // The links of a designed network share the design's link reliability: its R(p) curve
  // passes through the individual's reliability there.
  const double markP = network.Pr.empty() ? 0.5 : network.Pr.front();
  c_.Network->ShowNetwork(
      network, caption, QStringLiteral("R(p), ") + title.toLower(), rel,
      QStringLiteral("R(%1) = %2").arg(RealText(markP), NumberText(rel)), names, places, markP,
      static_cast<netrel::RelMethod>(c_.DesignMethodBox->currentData().toInt()));
  if (form2_) form2_->ShowNetwork(network, caption);
}

// Removes every trace of the loaded network: its name, the terminals text, the copy the controller
// keeps, the link table and the drawing. The grid's selection goes as well, because the drawing no
// longer shows an individual; clearing it does not reset the two members, so that is done by hand.
void TForm1::ClearLoaded(const QString& message) {
  drawnLoad_.clear();
  loadedTerminals_.clear();
  loadedDrawn_ = false;
  controller_->KeepLoaded(nullptr);
  c_.Links->Clear();
  c_.SG2->selectionModel()->clear();
  selectedRow_ = selectedCol_ = -1;
  c_.Network->Clear(message);
  if (form2_) form2_->ClearNetwork();
}

namespace {

// The names and places a network file gives its nodes.
std::pair<QStringList, std::vector<netrel::Point>> NamesAndPlaces(
    const netrel::LoadedNetwork& loaded) {
  QStringList names;
  for (const std::string& node : loaded.details.names) names << Q(node);
  std::vector<netrel::Point> places;
  // Files without coordinates return an empty list of places, which leaves the layout to the view.
  if (loaded.details.coordinateKind != netrel::NetworkDetails::Coordinates::None) {
    places = netrel::CoordinateLayout(
        loaded.G, loaded.details.coordinates,
        loaded.details.coordinateKind == netrel::NetworkDetails::Coordinates::Geographic);
  }
  return {names, places};
}

}  // namespace

// Shows a network that has no curve yet and takes the drawing away from the population grid. It
// sets loadedDrawn_ but not drawnLoad_, so a caller that loads from a file has to record the name
// itself.
void TForm1::DrawLoaded(const netrel::LoadedNetwork& loaded, const QString& caption) {
  const auto [names, places] = NamesAndPlaces(loaded);
  c_.SG2->selectionModel()->clear();
  selectedRow_ = selectedCol_ = -1;
  c_.Network->ShowDrawing(loaded.G, caption,
                          QStringLiteral("R(p) is drawn once the reliability is known"), names,
                          places);
  if (form2_) form2_->ShowNetwork(loaded.G, caption);
  c_.Views->setCurrentWidget(c_.Network);
  loadedDrawn_ = true;
}

void TForm1::LoadUndone(const QString& name, const QString& what, const QString& known) {
  // The names differ when the load ended before its network was drawn. Then there is nothing worth
  // keeping and the view is cleared. An empty drawing is treated the same way.
  if (drawnLoad_ != name || c_.Network->Drawing()->Empty()) {
    ClearLoaded(QStringLiteral("Load of %1 %2: nothing loaded").arg(name, what));
    return;
  }
  // The network read stays in view; its caption says that it has no value.
  QString caption = c_.Network->Drawing()->Caption();
  // Takes off the ending that Report put on the caption, so the two texts must stay identical, or
  // the caption would go on promising a result.
  caption.replace(QStringLiteral("; computing its reliability..."), QString());
  c_.Network->Drawing()->SetCaption(
      caption + QStringLiteral("; Load %1: no reliability was computed").arg(what) +
      (known.isEmpty() ? QString() : QStringLiteral("; ") + known));
  c_.Network->SetCurveNote(QStringLiteral("No R(p): Load %1 before the reliability").arg(what));
}

bool TForm1::Confirm(const QString& question) { return dialogs_->Confirm(question); }

// Replaces the provisional drawing with the final one, whose caption is put together from parts:
// size, value, merged links, link reliabilities and bounds. The kind of value decides the wording
// and whether a curve is drawn at all.
void TForm1::ShowLoaded(const LoadedComparison& result, const QString& path) {
  const netrel::LoadedNetwork& loaded = result.network;
  const netrel::Evaluation& evaluation = result.comparison.exact;
  const netrel::RelMethod method = result.method;
  const netrel::Graph& g = loaded.G;
  const QString name = QFileInfo(path).fileName();
  const double rel = static_cast<double>(evaluation.reliability);
  const QString blocks = CountText(evaluation.BlockCount(), "block", "blocks");
  QString value;
  // Terminals are tested before an estimate, so a value for some of the nodes is worded as such
  // first. The last branch is an exact value for all nodes, shown with full digits.
  if (!result.terminals.empty()) {
    // A value of some nodes only: said in the caption's first words, and never drawn as a
    // point of the curve, which is the all-terminal R(p).
    value = QStringLiteral("%1 reliability %2, 1 - R = %3")
                .arg(DesignController::TerminalsCaption(result.terminals, loaded.details),
                     RelText(rel), RelText(static_cast<double>(evaluation.unreliability)));
  } else if (const auto& estimate = evaluation.estimate) {
    // Only the digits the interval can back, as `netrel rel` prints an estimate.
    value =
        QStringLiteral("reliability ~%1 (an estimate: 1 - R ~%2, between %3 and %4 at 95 %), %5")
            .arg(NumberText(rel), NumberText(static_cast<double>(estimate->unreliability)),
                 NumberText(static_cast<double>(estimate->unreliabilityLow)),
                 NumberText(static_cast<double>(estimate->unreliabilityHigh)), blocks);
  } else {
    value = QStringLiteral("reliability %1, 1 - R = %2, %3")
                .arg(RelText(rel), RelText(static_cast<double>(evaluation.unreliability)), blocks);
  }
  QString caption = QStringLiteral("%1: %2, %3, %4")
                        .arg(name, CountText(netrel::NodeCount(g), "node", "nodes"),
                             CountText(netrel::LinkCount(g), "link", "links"), value);
  if (loaded.details.mergedLinks > 0) {
    caption += QStringLiteral(" (%1 merged)")
                   .arg(CountText(loaded.details.mergedLinks, "parallel link", "parallel links"));
  }
  // What the value is of: all the nodes or the terminals, at which link reliability.
  caption += QStringLiteral("; %1at %2")
                 .arg(result.terminals.empty() ? QStringLiteral("all-terminal ") : QString(),
                      LinksAtText(netrel::SharedReliability(g), result.linkP));
  // Kept for ShowImportance, whose figures are for all nodes and which has to say so when the
  // loaded value was not.
  loadedTerminals_ = result.terminals.empty()
                         ? QString()
                         : DesignController::TerminalsCaption(result.terminals, loaded.details);
  if (result.bounds) caption += QStringLiteral("; certified ") + BoundsText(*result.bounds);
  const auto [names, places] = NamesAndPlaces(loaded);
  if (!result.terminals.empty()) {
    c_.Network->ShowDrawing(g, caption,
                            QStringLiteral("No R(p) with terminals: clear them and Load again"),
                            names, places);
  } else {
    // The curve gives every link the same p; the file's reliability is a point of it only when
    // all its links share one value.
    const std::optional<netrel::Probability> shared = netrel::SharedReliability(g);
    // Three cases: a p shared by all links marks the curve there, a network without links is
    // marked at 0.5, and links that differ give NaN, which means no mark. With all links at 0.9
    // the mark reads "R(0.9) =" and the value just computed.
    const double markP = shared ? shared->value : g.Pr.empty() ? 0.5 : NAN;
    const QString mark = std::isnan(markP)
                             ? QString()
                             : QStringLiteral("R(%1) = %2").arg(RealText(markP), NumberText(rel));
    // Links that share one reliability make the curve the network's own R(p): one computation
    // of the reliability polynomial gives every point, where it is within reach.
    c_.Network->ShowNetwork(g, caption, QStringLiteral("R(p), ") + name, rel, mark, names, places,
                            markP, method, shared.has_value());
  }
  if (form2_) form2_->ShowNetwork(g, caption);
  c_.Views->setCurrentWidget(c_.Network);
  loadedDrawn_ = true;
}

void TForm1::RedrawLoaded() {
  const auto& loaded = controller_->Loaded();
  // Does nothing when the loaded network is still in view, which keeps its curve and caption.
  // Otherwise it is drawn from the controller's copy with a short caption, and the note says how
  // to get the curve back, because the reliability is not computed again.
  if (loadedDrawn_ || !loaded) return;
  const netrel::Graph& g = loaded->G;
  DrawLoaded(*loaded, QStringLiteral("%1: %2, %3")
                          .arg(drawnLoad_, CountText(netrel::NodeCount(g), "node", "nodes"),
                               CountText(netrel::LinkCount(g), "link", "links")));
  c_.Network->SetCurveNote(QStringLiteral("R(p): Load the file again to draw it"));
}

void TForm1::ShowImportance(const ImportanceResult& result) {
  const netrel::ImportanceReport& report = result.report;
  const auto loaded = controller_->Loaded();
  // Must come before the marking: if the user has selected an individual in the meantime, the
  // marks would otherwise land on that network's drawing.
  RedrawLoaded();
  const LinkMarking marking = ImportanceMarking(report);
  c_.Network->Drawing()->MarkLinks(marking.links, marking.legend);
  // The importance is of the all-terminal R whatever Load was asked for.
  QString caption =
      QStringLiteral(
          "Link importance of %1, all-terminal at %2 (R = %3): %4, the most important "
          "first")
          .arg(drawnLoad_, LinksAtText(result.shared, controller_->LinkReliability().value),
               RelText(static_cast<double>(report.evaluation.reliability)),
               CountText(static_cast<long long>(report.links.size()), "link", "links"));
  if (!loadedTerminals_.isEmpty()) {
    caption += QStringLiteral(" (not the %1 value Load gave)").arg(loadedTerminals_);
  }
  // A network without links has no first entry to name. Otherwise the list's front is taken as the
  // link that matters most, so the report must arrive sorted by importance.
  if (!report.links.empty()) {
    const netrel::LinkImportance& top = report.links.front();
    caption += QStringLiteral("; %1 matters most (dR/dp %2, gain if perfect %3)")
                   .arg(LinkEnds(loaded->details, top.u, top.v),
                        NumberText(static_cast<double>(top.birnbaum)),
                        NumberText(static_cast<double>(top.gain)));
  }
  c_.Links->ShowImportance(report, loaded->details, caption);
  c_.Views->setCurrentWidget(c_.Network);
}

// Follows the same order as ShowImportance: bring the loaded network back, mark the links, then
// fill the table and show the drawing. The proposed links are not added to the kept network, so
// asking again starts from the same one.
void TForm1::ShowAdditions(const AdditionsResult& result) {
  const auto loaded = controller_->Loaded();
  RedrawLoaded();
  const LinkMarking marking = AdditionMarking(result.added, loaded->details);
  c_.Network->Drawing()->MarkLinks(marking.links, marking.legend);
  QString caption =
      QStringLiteral(
          "Links to add to %1, all-terminal (R = %2 at %3 before), each of "
          "reliability %4 (%5)")
          .arg(drawnLoad_, RelText(static_cast<double>(result.before.reliability)),
               result.sharedP ? QStringLiteral("p = ") + RealText(result.p)
                              : QStringLiteral("the file's link reliabilities"),
               RealText(result.p),
               result.sharedP ? QStringLiteral("the one its links share")
                              : QStringLiteral("the design's Link reliability: its links differ"));
  // Fewer links than asked for is a valid answer, not an error. With 5 asked and two unlinked
  // pairs left the caption says "only 2 of 5", and a network that is already complete gets a text
  // of its own.
  if (result.added.empty()) {
    caption += QStringLiteral(": none, every pair of nodes is linked already");
  } else if (static_cast<int>(result.added.size()) < result.asked) {
    caption += QStringLiteral(": only %1 of %2, no pair is left")
                   .arg(result.added.size())
                   .arg(result.asked);
  }
  c_.Links->ShowAdditions(result.added, loaded->details, caption);
  c_.Views->setCurrentWidget(c_.Network);
}

// Uses ShowErrors without the guard, so the best network found so far can be saved while a job
// runs. A design held from a search is preferred; without one the best individual of the
// population is taken.
void TForm1::SaveBestNetworkClick() {
  ShowErrors([this] {
    const auto& design = controller_->LastDesign();
    const netrel::SiteDesign* sites = design ? design->sites.get() : nullptr;
    const auto& found = controller_->SearchBest();
    const QString done =
        found ? SaveDesignNetwork(*dialogs_, found->Best, static_cast<double>(found->Reliability),
                                  QStringLiteral("The best design of the search"), sites)
              : SaveBestNetwork(*dialogs_, *population_, sites);
    // An empty text means that nothing was saved, for example after a cancelled dialog, and the
    // status line then keeps what it said.
    if (!done.isEmpty()) ShowStatus(done);
  });
}

void TForm1::ExportLogClick() {
  ShowErrors([this] {
    const QString done = ExportLog(*dialogs_, *log_, RunFactsText());
    if (!done.isEmpty()) ShowStatus(done);
  });
}

void TForm1::SavePictureOf(QWidget* view, bool empty, const QString& why) {
  // Capturing by reference is sound here because ShowErrors calls the function before it returns.
  ShowErrors([&] {
    if (empty) {
      dialogs_->ShowMessage(why);
      return;
    }
    // The picture says what it shows: the run's facts for the chart of the run, the network's
    // caption (and the run it came from) for the network's drawing and curve.
    QString facts = RunFactsText();
    if (view != c_.Convergence) {
      const QString caption = c_.Network->Drawing()->Caption();
      // The run's facts are added only while a grid cell is selected, because a loaded network did
      // not come from that run. A drawing of the search has no cell either and relies on its
      // caption alone.
      facts =
          selectedRow_ >= 0 && !facts.isEmpty() ? caption + QStringLiteral(". ") + facts : caption;
    }
    const QString done = SavePicture(*dialogs_, view, facts);
    if (!done.isEmpty()) ShowStatus(done);
  });
}
