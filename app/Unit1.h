#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

#include "app/Dialogs.h"
#include "app/RunJob.h"
#include "genetic/RunState.h"
#include "graph/TypesUnit.h"

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QPushButton;
class StringGrid;

// The main window: the parameter fields of the genetic design, "Generate P" and
// "START GENALG", the population grid, the operation log and the timing labels, plus the
// test commands of a single network (shown by View > "Show test commands").
//
// The window keeps the design's state in one RunState. A long command lends it to a RunJob
// on another thread and gets it back when the job ends; until then every field and command
// is disabled and the window only shows what the job reports.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // dialogs: message boxes and the open dialog (QtDialogs when null).
  explicit TForm1(std::unique_ptr<DialogSeam> dialogs = nullptr, QWidget* parent = nullptr);
  ~TForm1() override;

  // The representation window that Tools > "Trees" shows.
  void SetForm2(QWidget* form2) { form2_ = form2; }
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
  void StopClick();
  void Exit1Click();
  void rees1Click();
  void ShowTestCommands(bool shown);

 signals:
  // A long command has ended: done, failed or stopped.
  void CommandFinished(bool done);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void CreateFieldsAndCommands(QWidget* area);
  void CreateResults(QWidget* area);
  void CreateRunControls(QWidget* area);
  QGroupBox* CreateTestPanel();
  void CreateMenus();
  void PlaceControls();

  // Runs a command, showing any error that ends it.
  void Guard(const std::function<void()>& command);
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
  void CompareMethods(const netrel::Graph& network, double required, StringGrid* grid);

  std::unique_ptr<DialogSeam> dialogs_;
  std::unique_ptr<netrel::RunState> state_;
  std::unique_ptr<RunJob> job_;
  QTimer* reportTimer_ = nullptr;
  QWidget* form2_ = nullptr;
  bool countEnabled_ = false;
  int plannedGenerations_ = 0;  // of the run going on, for the progress bar
  int lastGeneration_ = 0;

  // Network of the hidden single-network commands.
  netrel::Graph WorkGraph;
  netrel::massiv2 WorkLinks;

  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10,
      *Edit11, *SeedEdit;
  QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Load, *Stop;
  StringGrid *SG1, *SG2, *SG3, *SG4, *SG5;
  QLabel* Labels[29] = {};  // Label1 .. Label28 at their numbers
  QLabel* StatusLine = nullptr;
  QProgressBar* Progress = nullptr;
  QGroupBox* TestPanel = nullptr;
  QAction* ShowTestAction = nullptr;
};
