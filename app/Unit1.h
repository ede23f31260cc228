#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/Dialogs.h"
#include "app/RunJob.h"
#include "genetic/RunState.h"
#include "graph/NetworkFile.h"
#include "graph/TypesUnit.h"
#include "reliability/ReliabilityMethod.h"

class ConvergenceChart;
class NetworkPanel;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class StringGrid;
class TForm2;

// The main window: the parameter fields of the genetic design, "Generate P" and
// "START GENALG", the population grid, the operation log and the timing labels, plus the
// test commands of a single network (shown by View > "Show test commands"). Beside them, the
// views: the convergence of the run, and the network of the individual selected in the
// population grid with its reliability curve.
//
// The window keeps the design's state in one RunState. A long command lends it to a RunJob
// on another thread and gets it back when the job ends; until then every field and command
// is disabled and the window only shows what the job reports.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // dialogs: message boxes and the file dialogs (QtDialogs when null).
  explicit TForm1(std::unique_ptr<DialogSeam> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The representation window that Tools > "Trees" shows; it shows the selected network.
  void SetForm2(TForm2* form2);
  bool Running() const { return job_ != nullptr; }

 public slots:
  void FormCreate();
  void Edit6Change();
  void Button1Click();  // "Generate"
  void Button2Click();  // "Count"
  void Button3Click();  // "Back"
  void Button4Click();  // "Rel Y/N"
  void Button5Click();  // "Generate P"
  void Button6Click();  // "START GENALG"
  void LoadClick();
  // What Load does with the file it is given: reads it in any network format, compares the
  // two evaluations in SG5 and shows the network with its curve.
  void LoadFile(const QString& path);
  void StopClick();
  void Exit1Click();
  void rees1Click();
  void ShowTestCommands(bool shown);
  // A cell of the population grid became the current one: rows 0-1 the initial population,
  // rows 2-3 the final one, column i the individual i.
  void SG2SelectCell(int row, int col);
  void SaveBestNetworkClick();
  void ExportLogClick();

 signals:
  // A long command has ended: done, failed or stopped.
  void CommandFinished(bool done);
  // The reliability curve of the selected network is complete.
  void CurveFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateFieldsAndCommands(QWidget* area);
  void CreateResults(QWidget* area);
  void CreateRunControls(QWidget* area);
  QGroupBox* CreateTestPanel();
  QTabWidget* CreateViews();
  void CreateMenus();
  void PlaceControls();

  // Runs a command, showing any error that ends it.
  void Guard(const std::function<void()>& command);
  // The same for commands that leave the run state alone, so they work during a run too.
  void ShowErrors(const std::function<void()>& command);
  std::uint16_t ReadU16(const QLineEdit* edit, const QLabel* caption) const;
  double ReadReal(const QLineEdit* edit, const QString& field) const;
  std::optional<std::uint64_t> ReadSeed() const;
  void ComputeBudget(bool checkCost);
  void SizeLog();

  void StartJob(RunJob::Kind kind);
  void TakeReports();
  void ApplyBatch(const RunBatch& batch);
  void JobFinished();
  void SetRunning(bool running);
  void ShowOperation(const netrel::OperationRecord& operation);
  void ShowPopulation(const netrel::PopPrDiam& population, int firstRow);
  void ShowRunResults();
  void ShowStatus(const QString& text);
  // Returns the exact reliability (column 0).
  long double CompareMethods(const netrel::Graph& network, double required, StringGrid* grid,
                             netrel::RelMethod method);
  // Draws a network read by Load, with its names and places, and starts its curve.
  void ShowLoaded(const netrel::LoadedNetwork& loaded, const QString& path, long double rel);
  void KeepPopulation(const netrel::PopPrDiam& population, bool final);
  void ShowSelected();
  // Asks for a file and writes view into it as a PNG; when the view is empty, says why
  // instead.
  void SavePicture(QWidget* view, bool empty, const QString& why);

  std::unique_ptr<DialogSeam> dialogs_;
  std::unique_ptr<netrel::RunState> state_;
  std::unique_ptr<RunJob> job_;
  QTimer* reportTimer_ = nullptr;
  TForm2* form2_ = nullptr;
  bool countEnabled_ = false;
  int plannedGenerations_ = 0;            // of the run going on, for the progress bar
  QPushButton* commandButton_ = nullptr;  // of the command going on
  int lastGeneration_ = 0;

  // Network of the hidden single-network commands.
  netrel::Graph WorkGraph;
  netrel::massiv2 WorkLinks;

  // What the views draw from: the populations the grid shows (initial rows 0-1, final rows
  // 2-3), the cell selected in it, and the log of the last run.
  netrel::PopPrDiam initialPop_, finalPop_;
  bool haveFinal_ = false;
  int selectedRow_ = -1, selectedCol_ = -1;
  std::vector<netrel::OperationRecord> runLog_;
  bool haveRun_ = false;

  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10,
      *Edit11, *SeedEdit;
  // Load's link reliability (for links the file gives none) and the link attribute to take
  // reliabilities from.
  QLineEdit *LinkReliabilityEdit = nullptr, *LinkAttributeEdit = nullptr;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Load, *Stop;
  StringGrid *SG1, *SG2, *SG3, *SG4, *SG5;
  QLabel* Labels[29] = {};  // Label1 .. Label28 at their numbers
  QLabel* StatusLine = nullptr;
  QProgressBar* Progress = nullptr;
  QSpinBox* ThreadsEdit = nullptr;
  QComboBox* MethodBox = nullptr;
  QGroupBox* TestPanel = nullptr;
  QAction* ShowTestAction = nullptr;
  QTabWidget* Views = nullptr;
  ConvergenceChart* Convergence = nullptr;
  NetworkPanel* Network = nullptr;
  QAction *SaveConvergencePng = nullptr, *SaveNetworkPng = nullptr, *SaveCurvePng = nullptr;
};
