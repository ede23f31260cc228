#include "app/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

#include "app/Charts.h"
#include "app/NetworkPanel.h"
#include "app/NetworkView.h"
#include "app/StringGrid.h"
#include "app/Unit2.h"
#include "generate/GenerateKGraphUnit.h"
#include "genetic/Budget.h"
#include "genetic/Evolution.h"
#include "genetic/OperationLog.h"
#include "graph/CoordinateLayout.h"
#include "graph/GraphFile.h"
#include "graph/LinkVector.h"
#include "reliability/AllTReliabCalculation.h"
#include "support/Clock.h"
#include "support/Errors.h"
#include "support/Text.h"

namespace {

constexpr int kClientWidth = 815;
constexpr int kClientHeight = 693;
constexpr int kViewsWidth = 560;
constexpr int kMaxThreads = 256;
constexpr int kReportIntervalMs = 50;  // the log is redrawn at most this often during a run
constexpr const char* kSelectHint =
    "Select a column of the population grid to draw that individual's network";
constexpr const char* kNoNetworkSelected =
    "No network selected: click a column of the population grid first";
// A run logs at most 65535 operations, two per child: a log sized for a valid run never needs
// more columns than this.
constexpr long long kMaxLogColumns = 3 * 32768;

// Captions of Label1 .. Label28 at their numbers.
// clang-format off
const char* const kLabelCaptions[29] = {
    nullptr,
    "Number of Vertex", "Number of Edges", "KAO", "FO", "VTMS", "KAO<-", "FO<-", "Rel:",
    "Size of Population", "Mutation Prob.", "Cost (%)", "Rels", "Diams", "Diameter", "Time: ",
    "Tournament", "Iterations", "Time1: ", "E =", "Prob:", "Time2:", "TimeC1:", "TimeM1:",
    "TimeC2:", "TimeM2:", "DCut: ", "RCut: ", "Approved: "};
// clang-format on

// Position and size of the controls in the client area.
struct Placement {
  const char* name;
  int left, top, width, height;
};
// clang-format off
constexpr Placement kPlacement[] = {
    {"Label1", 22, 21, 85, 13},     {"Label2", 25, 51, 82, 13},     {"Label9", 22, 81, 85, 13},
    {"Label10", 36, 111, 71, 13},   {"Label11", 63, 138, 44, 13},   {"Label12", 262, 240, 20, 13},
    {"Label13", 254, 263, 28, 13},  {"Label14", 63, 171, 43, 13},   {"Label15", 25, 352, 29, 13},
    {"Label16", 48, 201, 58, 13},   {"Label17", 60, 231, 47, 13},   {"Label18", 25, 387, 35, 13},
    {"Label19", 8, 138, 17, 13},    {"Label20", 25, 459, 26, 13},   {"Label21", 25, 424, 32, 13},
    {"Label22", 288, 381, 39, 13},  {"Label23", 288, 406, 40, 13},  {"Label24", 288, 433, 39, 13},
    {"Label25", 288, 460, 40, 13},  {"Edit1", 113, 18, 96, 21},     {"Edit2", 113, 48, 96, 21},
    {"Button5", 734, 184, 67, 25},  {"Edit4", 113, 78, 96, 21},     {"Edit5", 113, 108, 96, 21},
    {"Edit6", 113, 135, 96, 21},    {"SG2", 288, 232, 513, 121},    {"Edit7", 113, 168, 96, 21},
    {"Button6", 36, 263, 169, 73},  {"Edit8", 112, 198, 97, 21},    {"Edit9", 113, 225, 97, 21},
    {"SG4", 25, 491, 776, 182},
    // Our own controls, in space the controls above leave free.
    {"SeedLabel", 254, 21, 28, 13}, {"SeedEdit", 288, 18, 96, 21},  {"Progress", 288, 186, 366, 21},
    {"Stop", 662, 184, 64, 25},     {"Label26", 540, 381, 80, 13},  {"Label27", 540, 406, 80, 13},
    {"Label28", 540, 433, 80, 13},  {"ThreadsLabel", 400, 21, 46, 13},
    {"ThreadsEdit", 452, 18, 90, 21}};
// clang-format on

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// A real in general form, with the decimal separator of the user's locale.
QString RealText(double value) {
  QString text = Q(netrel::FormatReal(value));
  const QString point = QLocale().decimalPoint();
  text.replace(QLatin1Char('.'), point);
  text.replace(QLatin1Char(','), point);
  return text;
}

QString DurationCaption(const char* prefix, double seconds) {
  return QString::fromLatin1(prefix) + Q(netrel::DurationText(seconds));
}

// Labels that show results grow with their text, from where they were placed.
void SetCaption(QLabel* label, const QString& text) {
  label->setText(text);
  const QSize hint = label->sizeHint();
  label->resize(std::max(hint.width(), 1), std::max(hint.height(), label->height()));
}

// A caption placed for one font may need more room in another: it grows away from the field
// it names (to the left when it is right-aligned) and evenly up and down.
void FitCaption(QLabel* label) {
  const QSize hint = label->sizeHint();
  QRect r = label->geometry();
  if (hint.width() > r.width()) {
    if (label->alignment() & Qt::AlignRight) {
      r.setLeft(r.right() + 1 - hint.width());
    } else {
      r.setWidth(hint.width());
    }
  }
  if (hint.height() > r.height()) {
    const int extra = hint.height() - r.height();
    r.adjust(0, -extra / 2, 0, extra - extra / 2);
  }
  label->setGeometry(r);
}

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

QFont WindowFont() {
  // The layout is drawn for Tahoma 8 pt; where it is missing, take the sans serif closest to
  // its width so that the captions fit their places.
  static const bool substituted = [] {
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"),
        {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Liberation Sans"),
         QStringLiteral("Arial"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)substituted;
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  return font;
}

}  // namespace

TForm1::TForm1(std::unique_ptr<DialogSeam> dialogs, QWidget* parent)
    : QMainWindow(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>(this)),
      state_(std::make_unique<netrel::RunState>()) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setFont(WindowFont());
  CreateControls();
  CreateMenus();
  reportTimer_ = new QTimer(this);
  reportTimer_->setSingleShot(true);
  connect(reportTimer_, &QTimer::timeout, this, &TForm1::TakeReports);
  FormCreate();
}

TForm1::~TForm1() {
  if (job_) job_->RequestStop();
  job_.reset();  // waits for the worker
}

// ---------------------------------------------------------------- controls

void TForm1::CreateControls() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("Central"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The client area keeps its absolute layout; further views go beside it.
  auto* area = new QWidget(central);
  area->setObjectName(QStringLiteral("ClientArea"));
  area->setFixedSize(kClientWidth, kClientHeight);
  row->addWidget(area, 0, Qt::AlignTop);
  Views = CreateViews();
  row->addWidget(Views, 0);

  for (int i = 1; i <= 28; ++i) {
    Labels[i] = new QLabel(QString::fromUtf8(kLabelCaptions[i]), area);
    Labels[i]->setObjectName(QStringLiteral("Label%1").arg(i));
  }
  for (int i : {3, 4, 5, 6, 7, 8, 26, 27, 28}) Labels[i]->hide();
  CreateFieldsAndCommands(area);
  CreateResults(area);
  CreateRunControls(area);
  TestPanel = CreateTestPanel();
  row->addWidget(TestPanel, 0, Qt::AlignTop);
  TestPanel->hide();
  setCentralWidget(central);
  PlaceControls();

  StatusLine = new QLabel(this);
  StatusLine->setObjectName(QStringLiteral("StatusLine"));
  statusBar()->addWidget(StatusLine, 1);
  connect(Edit6, &QLineEdit::textChanged, this, &TForm1::Edit6Change);
  connect(SG2, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int, int) { SG2SelectCell(row, col); });
}

void TForm1::CreateFieldsAndCommands(QWidget* area) {
  auto edit = [area](const char* name, const QString& text) {
    auto* e = new QLineEdit(text, area);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  Edit1 = edit("Edit1", QStringLiteral("20"));
  Edit2 = edit("Edit2", QStringLiteral("35"));
  Edit4 = edit("Edit4", QStringLiteral("30"));
  Edit5 = edit("Edit5", RealText(0.005));
  Edit6 = edit("Edit6", RealText(0.5));
  Edit7 = edit("Edit7", QStringLiteral("5"));
  Edit8 = edit("Edit8", QStringLiteral("3"));
  Edit9 = edit("Edit9", QStringLiteral("10"));
  for (int i : {1, 2, 9, 10, 11, 14, 16, 17}) {
    Labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }

  Button5 = new QPushButton(QStringLiteral("Generate P"), area);
  Button5->setObjectName(QStringLiteral("Button5"));
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  Button6 = new QPushButton(QStringLiteral("START GENALG"), area);
  Button6->setObjectName(QStringLiteral("Button6"));
  connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
}

void TForm1::CreateResults(QWidget* area) {
  SG2 = new StringGrid(100, 4, 150, false, false, area);
  SG2->setObjectName(QStringLiteral("SG2"));
  SG4 = new StringGrid(5, 6, 150, true, true, area);
  SG4->setObjectName(QStringLiteral("SG4"));
  Labels[12]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Labels[13]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TForm1::CreateRunControls(QWidget* area) {
  auto* seedLabel = new QLabel(QStringLiteral("Seed"), area);
  seedLabel->setObjectName(QStringLiteral("SeedLabel"));
  seedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SeedEdit = new QLineEdit(area);
  SeedEdit->setObjectName(QStringLiteral("SeedEdit"));
  SeedEdit->setPlaceholderText(QStringLiteral("clock"));
  SeedEdit->setToolTip(
      QStringLiteral("A whole number repeats a run; empty takes a new seed from the clock"));

  auto* threadsLabel = new QLabel(QStringLiteral("Threads"), area);
  threadsLabel->setObjectName(QStringLiteral("ThreadsLabel"));
  threadsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ThreadsEdit = new QSpinBox(area);
  ThreadsEdit->setObjectName(QStringLiteral("ThreadsEdit"));
  ThreadsEdit->setRange(0, kMaxThreads);
  ThreadsEdit->setValue(0);
  ThreadsEdit->setSpecialValueText(QStringLiteral("all cores"));
  ThreadsEdit->setToolTip(
      QStringLiteral("Threads that evaluate a generation; 0 takes one per core. The results "
                     "are the same with any number."));

  Progress = new QProgressBar(area);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setRange(0, 1);
  Progress->setValue(0);
  Progress->setFormat(QString());
  Stop = new QPushButton(QStringLiteral("Stop"), area);
  Stop->setObjectName(QStringLiteral("Stop"));
  Stop->setEnabled(false);
  connect(Stop, &QPushButton::clicked, this, &TForm1::StopClick);
}

QGroupBox* TForm1::CreateTestPanel() {
  auto* panel = new QGroupBox(QStringLiteral("Test commands"));
  panel->setObjectName(QStringLiteral("TestPanel"));
  auto button = [this, panel](const char* name, const char* caption, void (TForm1::*slot)()) {
    auto* b = new QPushButton(QLatin1String(caption), panel);
    b->setObjectName(QLatin1String(name));
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto edit = [panel](const char* name, const QString& text) {
    auto* e = new QLineEdit(text, panel);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(96);
    return e;
  };
  auto grid = [panel](const char* name, int cols, int colWidth) {
    auto* g = new StringGrid(cols, cols == 2 ? 3 : 5, colWidth, false, false, panel);
    g->setObjectName(QLatin1String(name));
    return g;
  };
  // A command with the field of its required value: [button] Required: [field] [result]
  auto commandRow = [panel](QPushButton* command, QLineEdit* required, QWidget* result) {
    auto* row = new QHBoxLayout;
    row->addWidget(command);
    if (required) {
      row->addWidget(new QLabel(QStringLiteral("Required:"), panel));
      row->addWidget(required);
    }
    if (result) row->addWidget(result);
    row->addStretch(1);
    return row;
  };

  Button1 = button("Button1", "Generate", &TForm1::Button1Click);
  Button3 = button("Button3", "Back", &TForm1::Button3Click);
  Button4 = button("Button4", "Rel Y/N", &TForm1::Button4Click);
  Button2 = button("Button2", "Count", &TForm1::Button2Click);
  Button2->setEnabled(false);
  Load = button("Load", "Load", &TForm1::LoadClick);
  Edit3 = edit("Edit3", RealText(0.5));
  Edit10 = edit("Edit10", QStringLiteral("0"));
  Edit11 = edit("Edit11", QStringLiteral("0"));
  SG1 = grid("SG1", 50, 30);
  SG1->setFixedWidth(420);
  SG1->FitHeight();
  SG3 = grid("SG3", 2, 120);
  SG3->FitToCells();
  SG5 = grid("SG5", 2, 120);
  SG5->FitToCells();
  MethodBox = new QComboBox(panel);
  MethodBox->setObjectName(QStringLiteral("MethodBox"));
  for (netrel::RelMethod method :
       {netrel::RelMethod::Factoring, netrel::RelMethod::Frontier, netrel::RelMethod::Auto}) {
    MethodBox->addItem(QLatin1String(netrel::RelMethodName(method)), static_cast<int>(method));
  }
  MethodBox->setToolTip(QStringLiteral("Exact method of both evaluations of Load"));
  Labels[8]->setParent(panel);
  Labels[8]->show();

  auto* column = new QVBoxLayout(panel);
  auto* generateRow = commandRow(Button1, nullptr, nullptr);
  generateRow->insertWidget(1, Button3);
  column->addLayout(generateRow);
  column->addWidget(SG1);
  column->addLayout(commandRow(Button4, Edit3, Labels[8]));
  column->addLayout(commandRow(Button2, Edit10, nullptr));
  column->addWidget(SG3);
  auto* loadRow = commandRow(Load, Edit11, nullptr);
  loadRow->insertWidget(loadRow->count() - 1, new QLabel(QStringLiteral("Method:"), panel));
  loadRow->insertWidget(loadRow->count() - 1, MethodBox);
  column->addLayout(loadRow);
  LinkReliabilityEdit = edit("LinkReliabilityEdit", RealText(0.5));
  LinkReliabilityEdit->setToolTip(
      QStringLiteral("Reliability of every link the loaded file gives none"));
  LinkAttributeEdit = edit("LinkAttributeEdit", QString());
  LinkAttributeEdit->setPlaceholderText(QStringLiteral("none"));
  LinkAttributeEdit->setToolTip(
      QStringLiteral("Link attribute of a GML, GraphML or Pajek file that holds each link's "
                     "reliability; an edge list's third column is read without it"));
  auto* reliabilityRow = new QHBoxLayout;
  reliabilityRow->addWidget(new QLabel(QStringLiteral("Link reliability:"), panel));
  reliabilityRow->addWidget(LinkReliabilityEdit);
  reliabilityRow->addWidget(new QLabel(QStringLiteral("from attribute:"), panel));
  reliabilityRow->addWidget(LinkAttributeEdit);
  reliabilityRow->addStretch(1);
  column->addLayout(reliabilityRow);
  column->addWidget(SG5);
  column->addStretch(1);
  return panel;
}

// The convergence chart, and the network of the selected individual with its curve.
QTabWidget* TForm1::CreateViews() {
  auto* views = new QTabWidget;
  views->setObjectName(QStringLiteral("Views"));
  views->setFixedSize(kViewsWidth, kClientHeight);
  Convergence = new ConvergenceChart(views);
  Convergence->setObjectName(QStringLiteral("ConvergenceChart"));
  views->addTab(Convergence, QStringLiteral("Convergence"));
  Network = new NetworkPanel(views);
  Network->setObjectName(QStringLiteral("NetworkPanel"));
  Network->Clear(QLatin1String(kSelectHint));
  views->addTab(Network, QStringLiteral("Network"));
  connect(Network, &NetworkPanel::CurveFinished, this, &TForm1::CurveFinished);

  // Each picture is saved from its own context menu, or from the File menu.
  auto picture = [this](QWidget* view, const char* name, const char* caption,
                        std::function<bool()> empty, QString why) {
    auto* action = new QAction(QLatin1String(caption), this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this,
            [this, view, empty, why] { SavePicture(view, empty(), why); });
    view->addAction(action);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
  };
  const QString noNetwork = QLatin1String(kNoNetworkSelected);
  SaveConvergencePng = picture(
      Convergence, "SaveConvergencePng", "Save convergence chart as PNG...",
      [this] { return Convergence->Empty(); },
      QStringLiteral("The convergence chart is empty: START GENALG draws it"));
  SaveNetworkPng = picture(
      Network->Drawing(), "SaveNetworkPng", "Save network drawing as PNG...",
      [this] { return Network->Drawing()->Empty(); }, noNetwork);
  SaveCurvePng = picture(
      Network->Curve(), "SaveCurvePng", "Save reliability curve as PNG...",
      [this] { return Network->Curve()->Empty(); }, noNetwork);
  return views;
}

void TForm1::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(QStringLiteral("Load..."))->setObjectName(QStringLiteral("Load1"));
  QAction* open = file->addAction(QStringLiteral("Open network..."));
  open->setObjectName(QStringLiteral("OpenNetwork1"));
  connect(open, &QAction::triggered, this, &TForm1::LoadClick);
  QAction* saveBest = file->addAction(QStringLiteral("Save best network..."));
  saveBest->setObjectName(QStringLiteral("SaveBest1"));
  connect(saveBest, &QAction::triggered, this, &TForm1::SaveBestNetworkClick);
  QAction* exportLog = file->addAction(QStringLiteral("Export log..."));
  exportLog->setObjectName(QStringLiteral("ExportLog1"));
  connect(exportLog, &QAction::triggered, this, &TForm1::ExportLogClick);
  file->addSeparator();
  file->addActions({SaveConvergencePng, SaveNetworkPng, SaveCurvePng});
  file->addSeparator();
  QAction* exit = file->addAction(QStringLiteral("Exit"));
  exit->setObjectName(QStringLiteral("Exit1"));
  connect(exit, &QAction::triggered, this, &TForm1::Exit1Click);

  QMenu* tools = menuBar()->addMenu(QStringLiteral("Tools"));
  tools->setObjectName(QStringLiteral("Tools1"));
  QAction* trees = tools->addAction(QStringLiteral("Trees"));
  trees->setObjectName(QStringLiteral("rees1"));
  connect(trees, &QAction::triggered, this, &TForm1::rees1Click);
  tools->addAction(QStringLiteral("General GA"))->setObjectName(QStringLiteral("GeneralGA1"));

  QMenu* view = menuBar()->addMenu(QStringLiteral("View"));
  view->setObjectName(QStringLiteral("View1"));
  ShowTestAction = view->addAction(QStringLiteral("Show test commands"));
  ShowTestAction->setObjectName(QStringLiteral("ShowTestCommands"));
  ShowTestAction->setCheckable(true);
  connect(ShowTestAction, &QAction::toggled, this, &TForm1::ShowTestCommands);
}

void TForm1::PlaceControls() {
  QWidget* area = centralWidget()->findChild<QWidget*>(QStringLiteral("ClientArea"));
  for (const Placement& p : kPlacement) {
    if (auto* w = area->findChild<QWidget*>(QLatin1String(p.name), Qt::FindDirectChildrenOnly)) {
      w->setGeometry(p.left, p.top, p.width, p.height);
      if (auto* label = qobject_cast<QLabel*>(w)) FitCaption(label);
    }
  }
}

// ---------------------------------------------------------------- reading the fields

void TForm1::Guard(const std::function<void()>& command) {
  if (Running()) return;  // the state is lent to the run
  ShowErrors(command);
}

void TForm1::ShowErrors(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    dialogs_->ShowMessage(Q(e.what()));
  }
}

std::uint16_t TForm1::ReadU16(const QLineEdit* edit, const QLabel* caption) const {
  return netrel::ParseU16(S(edit->text()), S(caption->text()));
}

double TForm1::ReadReal(const QLineEdit* edit, const QString& field) const {
  return netrel::ParseReal(S(edit->text()), S(field));
}

std::optional<std::uint64_t> TForm1::ReadSeed() const {
  const QString text = SeedEdit->text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  const long long seed = netrel::ParseInteger(S(text), "Seed");
  if (seed < 0) throw netrel::RangeError("Seed: " + S(text) + " is below 0");
  return static_cast<std::uint64_t>(seed);
}

// LinkBudget from the cost field for the node and link counts in the state. With checkCost a
// cost above 100 % is refused with a message and the previous budget stays.
void TForm1::ComputeBudget(bool checkCost) {
  const double cost = ReadReal(Edit6, Labels[11]->text());
  if (checkCost && !netrel::CostAccepted(cost)) {
    dialogs_->ShowMessage(Q(std::string(netrel::kWrongCostMessage)));
  } else {
    state_->LinkBudget = netrel::LinkBudgetFormula(state_->VertexCount, state_->EdgeCount, cost);
  }
  SetCaption(Labels[19], QStringLiteral("E = ") + RealText(state_->LinkBudget));
}

void TForm1::SizeLog() {
  const long long columns = 3LL * state_->PopSize * state_->IterCount;
  SG4->SetColCount(static_cast<int>(std::min(columns, kMaxLogColumns)));
}

// ---------------------------------------------------------------- handlers

void TForm1::FormCreate() {
  if (Running()) return;
  state_->OpCount = 0;
  SG4->SetCell(0, 0, QString());
  SG4->SetCell(0, 1, QStringLiteral("TimeOrig"));
  SG4->SetCell(0, 2, QStringLiteral("TimeCumul"));
  SG4->SetCell(0, 3, QStringLiteral("Edges"));
  SG4->SetCell(0, 4, QStringLiteral("Rel"));
}

void TForm1::Edit6Change() {
  if (Running()) return;
  // Typing passes through texts that are no number (an empty field): the budget then stays
  // and the status line says why, without a box in the way of the typing.
  try {
    state_->VertexCount = ReadU16(Edit1, Labels[1]);
    state_->EdgeCount = ReadU16(Edit2, Labels[2]);
    ComputeBudget(false);
    ShowStatus(QString());
  } catch (const std::exception& e) {
    ShowStatus(Q(e.what()));
  }
}

void TForm1::Button5Click() {
  Guard([this] {
    netrel::RunState& s = *state_;
    const auto seed = ReadSeed();
    s.RunStart = netrel::Now();
    s.VertexCount = ReadU16(Edit1, Labels[1]);
    s.EdgeCount = ReadU16(Edit2, Labels[2]);
    s.MaxDiam = ReadU16(Edit7, Labels[14]);
    s.IterCount = ReadU16(Edit9, Labels[17]);
    ComputeBudget(true);
    s.PopSize = ReadU16(Edit4, Labels[9]);
    s.MutProb = ReadReal(Edit5, Labels[10]->text());
    s.Threads = ThreadsEdit->value();
    s.Rng = netrel::MakeRandomSource(seed);
    StartJob(RunJob::Kind::Population);
  });
}

void TForm1::Button6Click() {
  Guard([this] {
    netrel::RunState& s = *state_;
    const auto seed = ReadSeed();
    s.VertexCount = ReadU16(Edit1, Labels[1]);
    s.EdgeCount = ReadU16(Edit2, Labels[2]);
    s.MaxDiam = ReadU16(Edit7, Labels[14]);
    s.PopSize = ReadU16(Edit4, Labels[9]);
    s.TourSize = ReadU16(Edit8, Labels[16]);
    s.IterCount = ReadU16(Edit9, Labels[17]);
    SizeLog();
    ComputeBudget(true);
    s.MutProb = ReadReal(Edit5, Labels[10]->text());
    s.Threads = ThreadsEdit->value();
    netrel::CheckRunParameters(s);
    s.Rng = netrel::MakeRandomSource(seed);
    StartJob(RunJob::Kind::Evolution);
  });
}

void TForm1::Button1Click() {
  Guard([this] {
    netrel::RunState& s = *state_;
    s.VertexCount = ReadU16(Edit1, Labels[1]);
    s.EdgeCount = ReadU16(Edit2, Labels[2]);
    netrel::RandomConnectedGraph(s.VertexCount, s.EdgeCount, WorkGraph, s.Rng);
    netrel::GraphToLinks(WorkGraph, WorkLinks);
    ShowRow(SG1, 0, WorkGraph.Start);
    ShowRow(SG1, 1, WorkGraph.Adj);
    ShowRow(SG1, 2, WorkLinks);
  });
}

void TForm1::Button3Click() {
  Guard([this] {
    state_->VertexCount = ReadU16(Edit1, Labels[1]);
    state_->EdgeCount = ReadU16(Edit2, Labels[2]);
    const long long k = netrel::NodeCount(WorkGraph);
    if (k < 0) throw netrel::RangeError("Back: there is no network yet; press Generate first");
    WorkLinks.resize(static_cast<std::size_t>(k * (k - 1) / 2), 0.0);
    netrel::LinksToGraph(WorkLinks, WorkGraph);
    ShowRow(SG1, 3, WorkGraph.Start);
    ShowRow(SG1, 4, WorkGraph.Adj);
  });
}

void TForm1::Button4Click() {
  Guard([this] {
    const double required = ReadReal(Edit3, QStringLiteral("Required value of Rel Y/N"));
    if (netrel::NodeCount(WorkGraph) < 1) {
      throw netrel::RangeError("Rel Y/N: there is no network yet; press Generate first");
    }
    long double rel = 0;
    const bool passed = netrel::CheckRel(WorkGraph, rel, required);
    SetCaption(Labels[8], passed ? QStringLiteral("Rel: Y ") + RealText(static_cast<double>(rel))
                                 : QStringLiteral("Rel: N"));
  });
}

void TForm1::Button2Click() {
  Guard([this] {
    if (!state_->HasSavedIndividual) return;  // no mutation has saved a network yet
    const double required = ReadReal(Edit10, QStringLiteral("Required value of Count"));
    if (required > 0) state_->RelThreshold = required;
    CompareMethods(state_->SavedIndividual.Gr, state_->RelThreshold, SG3,
                   netrel::RelMethod::Factoring);
  });
}

void TForm1::LoadClick() {
  const QString path = dialogs_->OpenTextFile();
  if (!path.isEmpty()) LoadFile(path);  // nothing when cancelled
}

void TForm1::LoadFile(const QString& path) {
  Guard([this, &path] {
    netrel::LinkReliabilityChoice choice;
    choice.p = ReadReal(LinkReliabilityEdit, QStringLiteral("Link reliability"));
    if (!(*choice.p >= 0 && *choice.p <= 1)) {
      throw netrel::RangeError("Link reliability: " + S(LinkReliabilityEdit->text()) +
                               " is outside 0..1");
    }
    choice.attribute = S(LinkAttributeEdit->text().trimmed());
    const netrel::LoadedNetwork loaded =
        netrel::ReadNetwork(QFile::encodeName(path).toStdString(), "", choice);
    const double required = ReadReal(Edit11, QStringLiteral("Required value of Load"));
    if (required > 0) state_->RelThreshold = required;
    const auto method = static_cast<netrel::RelMethod>(MethodBox->currentData().toInt());
    const long double rel = CompareMethods(loaded.G, state_->RelThreshold, SG5, method);
    ShowLoaded(loaded, path, rel);
  });
}

void TForm1::ShowLoaded(const netrel::LoadedNetwork& loaded, const QString& path, long double rel) {
  const netrel::Graph& g = loaded.G;
  const QString name = QFileInfo(path).fileName();
  QString caption = QStringLiteral("%1: %2 nodes, %3 links, reliability %4")
                        .arg(name)
                        .arg(netrel::NodeCount(g))
                        .arg(netrel::LinkCount(g))
                        .arg(RealText(static_cast<double>(rel)));
  if (loaded.details.mergedLinks > 0) {
    caption += QStringLiteral(" (%1 parallel links merged)").arg(loaded.details.mergedLinks);
  }
  QStringList names;
  for (const std::string& node : loaded.details.names) names << QString::fromStdString(node);
  std::vector<netrel::Point> places;
  if (loaded.details.coordinateKind != netrel::NetworkDetails::Coordinates::None) {
    places = netrel::CoordinateLayout(
        g, loaded.details.coordinates,
        loaded.details.coordinateKind == netrel::NetworkDetails::Coordinates::Geographic);
  }
  // The curve gives every link the same p; the file's reliability is a point of it only when
  // all its links share one value.
  const bool uniform =
      std::adjacent_find(g.Pr.begin(), g.Pr.end(), std::not_equal_to<>()) == g.Pr.end();
  const double markP = g.Pr.empty() ? 0.5 : uniform ? g.Pr.front() : NAN;
  const QString mark =
      std::isnan(markP)
          ? QString()
          : QStringLiteral("R(%1) = %2").arg(RealText(markP), RealText(static_cast<double>(rel)));
  Network->ShowNetwork(g, caption, QStringLiteral("R(p), ") + name, static_cast<double>(rel), mark,
                       names, places, markP);
  Views->setCurrentWidget(Network);
}

// The exact evaluation in column 0 and the cumulative one against required in column 1,
// each with its time, both by the given method.
long double TForm1::CompareMethods(const netrel::Graph& network, double required, StringGrid* grid,
                                   netrel::RelMethod method) {
  grid->SetCell(0, 0, QStringLiteral("Original"));
  grid->SetCell(1, 0, QStringLiteral("Cumulative"));
  const double requiredValues[2] = {0.0, required};
  long double exact = 0;
  for (int col = 0; col < 2; ++col) {
    const double start = netrel::Now();
    long double rel = 0;
    netrel::CheckRelBy(method, network, rel, requiredValues[col]);
    grid->SetCell(col, 1, DurationCaption("Time: ", netrel::Now() - start));
    grid->SetCell(col, 2, QStringLiteral("Prob: ") + RealText(static_cast<double>(rel)));
    if (col == 0) exact = rel;
  }
  grid->WidenToContents();
  return exact;
}

void TForm1::StopClick() {
  if (!job_) return;
  job_->RequestStop();
  ShowStatus(QStringLiteral("Stopping..."));
}

void TForm1::Exit1Click() { close(); }

void TForm1::SetForm2(TForm2* form2) {
  form2_ = form2;
  ShowSelected();
}

void TForm1::rees1Click() {
  if (!form2_) return;
  form2_->show();
  form2_->raise();
}

void TForm1::ShowTestCommands(bool shown) {
  TestPanel->setVisible(shown);
  if (ShowTestAction->isChecked() != shown) ShowTestAction->setChecked(shown);
  centralWidget()->adjustSize();
  adjustSize();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (job_) {
    job_->RequestStop();
    JobFinished();  // waits for the worker and takes the state back
  }
  QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- the long commands

void TForm1::StartJob(RunJob::Kind kind) {
  const netrel::RunState& s = *state_;
  if (kind == RunJob::Kind::Evolution) {
    Convergence->Clear(s.IterCount);
    runLog_.clear();
    haveRun_ = true;
    plannedGenerations_ = std::max<int>(1, s.IterCount);
    Progress->setRange(0, 2 * s.PopSize * plannedGenerations_);
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("Initial population"));
  } else {
    Progress->setRange(0, 0);  // no measure of a population build: just show it is busy
    Progress->setFormat(QStringLiteral("Building the population"));
  }
  commandButton_ = kind == RunJob::Kind::Evolution ? Button6 : Button5;
  job_ = std::make_unique<RunJob>(kind, std::move(state_));
  connect(job_.get(), &RunJob::BatchReady, this, [this] {
    if (!reportTimer_->isActive()) reportTimer_->start(kReportIntervalMs);
  });
  connect(job_.get(), &RunJob::Finished, this, &TForm1::JobFinished);
  SetRunning(true);
  ShowStatus(kind == RunJob::Kind::Evolution ? QStringLiteral("Running...")
                                             : QStringLiteral("Building the population..."));
  job_->Start();
}

void TForm1::TakeReports() {
  if (job_) ApplyBatch(job_->TakeBatch());
}

void TForm1::ApplyBatch(const RunBatch& batch) {
  if (batch.Empty()) return;
  SG4->setUpdatesEnabled(false);
  if (batch.initial) KeepPopulation(*batch.initial, false);
  for (const netrel::OperationRecord& operation : batch.operations) ShowOperation(operation);
  SG4->setUpdatesEnabled(true);
  runLog_.insert(runLog_.end(), batch.operations.begin(), batch.operations.end());
  for (const netrel::GenerationStats& stats : batch.generations) Convergence->Add(stats);
  if (batch.lastChildRel) {
    SetCaption(Labels[20], QStringLiteral("Prob: ") + RealText(*batch.lastChildRel));
  }
  if (!batch.operations.empty() && Progress->maximum() > 0) {
    const int done = batch.operations.back().Column;
    const int generation = std::min(
        plannedGenerations_,
        (batch.generations.empty() ? lastGeneration_ : batch.generations.back().Generation) + 1);
    Progress->setValue(std::min(done, Progress->maximum()));
    Progress->setFormat(QStringLiteral("Generation %1 of %2, operation %v of %m")
                            .arg(generation)
                            .arg(plannedGenerations_));
  }
  if (!batch.generations.empty()) lastGeneration_ = batch.generations.back().Generation;
}

void TForm1::JobFinished() {
  if (!job_) return;  // already handled when the window closed
  reportTimer_->stop();
  std::unique_ptr<RunJob> job = std::move(job_);
  state_ = job->TakeState();
  ApplyBatch(job->TakeBatch());
  const RunJob::Outcome outcome = job->Result();
  const bool evolution = job->JobKind() == RunJob::Kind::Evolution;
  SetRunning(false);
  if (outcome == RunJob::Outcome::Done) {
    // A built population came with the last report, like a run's initial one.
    if (evolution) ShowRunResults();
    Progress->setRange(0, 1);
    Progress->setValue(1);
    Progress->setFormat(evolution ? QStringLiteral("Run finished")
                                  : QStringLiteral("Population built"));
    ShowStatus(QString());
  } else {
    if (Progress->maximum() == 0) Progress->setRange(0, 1);
    Progress->setFormat(Progress->format() + QStringLiteral(" (ended)"));
    ShowStatus(job->Message());
    if (outcome == RunJob::Outcome::Failed) dialogs_->ShowMessage(job->Message());
  }
  job.release()->deleteLater();
  emit CommandFinished(outcome == RunJob::Outcome::Done);
}

void TForm1::SetRunning(bool running) {
  // Focus leaving a control that is disabled would fall on the population grid, which then
  // selects its first cell as if the user had: the focus goes to Stop during a command and
  // back to the command's button after it.
  if (running) {
    Stop->setEnabled(true);
    Stop->setFocus();
  }
  for (QLineEdit* e :
       {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11, SeedEdit}) {
    e->setEnabled(!running);
  }
  for (QPushButton* b : {Button1, Button3, Button4, Button5, Button6, Load}) {
    b->setEnabled(!running);
  }
  ThreadsEdit->setEnabled(!running);
  MethodBox->setEnabled(!running);
  Button2->setEnabled(!running && countEnabled_);
  if (!running) {
    if (Stop->hasFocus()) commandButton_->setFocus();
    Stop->setEnabled(false);
  }
  if (running) lastGeneration_ = 0;
}

void TForm1::ShowOperation(const netrel::OperationRecord& operation) {
  const int col = operation.Column;
  SG4->SetCell(col, 0, Q(operation.Header));
  SG4->SetCell(col, 1, Q(netrel::DurationText(operation.TimeOrig)));
  SG4->SetCell(col, 2, Q(netrel::DurationText(operation.TimeCumul)));
  SG4->SetCell(col, 3, QString::number(operation.Edges));
  SG4->SetCell(col, 4, RealText(operation.Rel));
}

// Reliabilities in row firstRow and diameters in the row below, one individual per column.
void TForm1::ShowPopulation(const netrel::PopPrDiam& population, int firstRow) {
  ShowRow(SG2, firstRow, population.Pr);
  ShowRow(SG2, firstRow + 1, population.Diam);
}

void TForm1::ShowRunResults() {
  const netrel::RunState& s = *state_;
  SetCaption(Labels[15], DurationCaption("Time: ", s.RunTime));
  SetCaption(Labels[18], DurationCaption("Time1: ", s.Time1));
  SetCaption(Labels[21], DurationCaption("Time2: ", s.Time2));
  SetCaption(Labels[22], DurationCaption("TimeC1: ", s.TimeC1));
  SetCaption(Labels[23], DurationCaption("TimeM1: ", s.TimeM1));
  SetCaption(Labels[24], DurationCaption("TimeC2: ", s.TimeC2));
  SetCaption(Labels[25], DurationCaption("TimeM2: ", s.TimeM2));
  SetCaption(Labels[26], QStringLiteral("DCut: ") + QString::number(s.DCutCount));
  SetCaption(Labels[27], QStringLiteral("RCut: ") + QString::number(s.RCutCount));
  SetCaption(Labels[28], QStringLiteral("Approved: ") + QString::number(s.ApprovedCount));
  for (int i : {26, 27, 28}) Labels[i]->show();
  KeepPopulation(s.CurPop, true);
  haveFinal_ = true;
  countEnabled_ = true;
  Button2->setEnabled(true);
}

void TForm1::ShowStatus(const QString& text) { StatusLine->setText(text); }

// ---------------------------------------------------------------- views and exports

// The window's own copy of a population the grid shows: the run goes on with its own.
void TForm1::KeepPopulation(const netrel::PopPrDiam& population, bool final) {
  (final ? finalPop_ : initialPop_) = population;
  ShowPopulation(population, final ? 2 : 0);
  if (selectedRow_ >= 0 && (selectedRow_ >= 2) == final) ShowSelected();
}

void TForm1::SG2SelectCell(int row, int col) {
  selectedRow_ = row;
  selectedCol_ = col;
  ShowSelected();
  if (row >= 0) Views->setCurrentWidget(Network);
}

void TForm1::ShowSelected() {
  const bool final = selectedRow_ >= 2;
  const netrel::PopPrDiam& population = final ? finalPop_ : initialPop_;
  if (selectedRow_ < 0 || selectedCol_ < 0 ||
      selectedCol_ >= static_cast<int>(population.Pop.size())) {
    Network->Clear(selectedRow_ < 0 ? QLatin1String(kSelectHint)
                                    : QStringLiteral("No individual in this column"));
    if (form2_) form2_->ClearNetwork();
    return;
  }
  const netrel::Graph& network = population.Pop[selectedCol_].Gr;
  const double rel = population.Pr[selectedCol_];
  const QString title = QStringLiteral("%1 population, individual %2")
                            .arg(final ? QStringLiteral("Final") : QStringLiteral("Initial"))
                            .arg(selectedCol_ + 1);
  const QString caption =
      title + QStringLiteral(": %1 nodes, %2 links, diameter %3, reliability %4")
                  .arg(netrel::NodeCount(network))
                  .arg(netrel::LinkCount(network))
                  .arg(population.Diam[selectedCol_])
                  .arg(RealText(rel));
  Network->ShowNetwork(network, caption, QStringLiteral("R(p), ") + title.toLower(), rel,
                       QStringLiteral("R(0.5) = ") + RealText(rel));
  if (form2_) form2_->ShowNetwork(network, caption);
}

void TForm1::SaveBestNetworkClick() {
  ShowErrors([this] {
    if (!haveFinal_) {
      dialogs_->ShowMessage(
          QStringLiteral("No run has finished yet: there is no final population to take the "
                         "best network from"));
      return;
    }
    const QString path = dialogs_->SaveFile(QStringLiteral("Save best network"),
                                            QStringLiteral("Graph files (*.txt);;All files (*)"));
    if (path.isEmpty()) return;
    const std::size_t best = netrel::BestIndividual(finalPop_);
    netrel::WriteGraphFile(QFile::encodeName(path).toStdString(), finalPop_.Pop[best].Gr);
    ShowStatus(QStringLiteral("Individual %1 of the final population (reliability %2) saved to %3")
                   .arg(best + 1)
                   .arg(RealText(finalPop_.Pr[best]), path));
  });
}

void TForm1::ExportLogClick() {
  ShowErrors([this] {
    if (!haveRun_ || runLog_.empty()) {
      dialogs_->ShowMessage(
          QStringLiteral("No run has logged an operation yet: there is no log to export"));
      return;
    }
    const QString path = dialogs_->SaveFile(QStringLiteral("Export log"),
                                            QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty()) return;
    netrel::WriteOperationLog(QFile::encodeName(path).toStdString(), runLog_);
    ShowStatus(QStringLiteral("%1 operations written to %2").arg(runLog_.size()).arg(path));
  });
}

void TForm1::SavePicture(QWidget* view, bool empty, const QString& why) {
  if (empty) {
    dialogs_->ShowMessage(why);
    return;
  }
  QString path =
      dialogs_->SaveFile(QStringLiteral("Save as PNG"), QStringLiteral("PNG images (*.png)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
  if (!view->grab().save(path, "PNG")) {
    dialogs_->ShowMessage(path + QStringLiteral(": cannot write the picture"));
    return;
  }
  ShowStatus(QStringLiteral("Saved ") + path);
}
