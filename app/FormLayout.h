#pragma once

#include <QSize>
#include <QString>
#include <optional>
#include <string>

#include "genetic/RunSettings.h"

class ConvergenceChart;
class LinksPanel;
class NetworkPanel;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSettings;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QAbstractItemModel;
class QWidget;

// The controls of the main window, built by BuildForm1.
struct Form1Controls {
  // The fields of a design, by the run field each one gives.
  QLineEdit *Edit1, *Edit2, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *SeedEdit, *LinkPEdit;
  QSpinBox* ThreadsEdit;
  // A design over real sites: the sites read by Load sites, the budget in length beside the
  // link budget and whether the sites' links stay; enabled while sites are loaded.
  QLineEdit* SiteBudgetEdit;
  QCheckBox* KeepExistingCheck;
  QPushButton *LoadSitesButton, *ClearSitesButton;
  QLabel* SitesLabel;
  QCheckBox* CompareCheck;
  QComboBox* DesignMethodBox;
  // The budget E beside the cost, and the run's results: its times (Label15 the whole run),
  // the last child's reliability (Label20, "Prob:") and the verdict tallies (Label26..28).
  QLabel *Label19, *Label15, *Label18, *Label20, *Label21, *Label22, *Label23, *Label24, *Label25,
      *Label26, *Label27, *Label28;
  QPushButton *Button5, *Button6, *Stop;
  QPushButton* DesignSearchButton;  // "DESIGN SEARCH", beside START GENALG
  QProgressBar* Progress;
  QTableView *SG2, *SG4;
  QTabWidget* Views;
  ConvergenceChart* Convergence;
  NetworkPanel* Network;
  LinksPanel* Links;  // the answers about single links of the loaded network
  QSplitter *MainSplitter, *UpperSplitter;
  QScrollArea* FieldsArea;
  QLabel *StatusLine, *RunLabel;
  QLabel *BestLabel, *RunFacts;  // the best individual of a run, and what repeats the run
  QLabel* TimesNote;             // what the run's times add up
  // A design search's best design, in place of the run's times and best individual, and what
  // its gap says, in place of the times' note.
  QLabel *SearchResult, *SearchNote;
  QLabel* RunNotice;  // what the run said about how it went on
  QDockWidget* TestDock;

  // The text of the field that gives a run field, or nullopt for the fields the window does
  // not have.
  std::optional<std::string> FieldText(netrel::RunField field) const;
};

// Builds the main window's controls into window, arranged by layouts:
//
//   fields of the design | population grid (rows: initial and final population)
//   Generate P, Stop     | run results: times, last child's reliability, verdict tallies
//   START GENALG,        |--------------------------------------------------------------
//   DESIGN SEARCH        |
//   progress             | views: convergence chart, network with its R(p) curve
//   ------------------------------------------------------------------------------------
//   operation log across the bottom
//
// with splitters between the fields and the results, the results and the views, and above
// the log. The test commands go into a dock beside them (testPanel, hidden at first).
Form1Controls BuildForm1(QMainWindow& window, QAbstractItemModel* population,
                         QAbstractItemModel* log, QWidget* testPanel);

// The size the window opens with: what its layout wants, within the screen's free area.
QSize DefaultSize(const QMainWindow& window);

// Keeps and restores the texts of the fields, the test panel's fields and the window's
// geometry between sessions.
void SaveFields(const QMainWindow& window, QSettings& settings);
void RestoreFields(QMainWindow& window, QSettings& settings);
