#pragma once

#include <QWidget>
#include <optional>

#include "graph/TypesUnit.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;

// The representation window: the network selected in the main window in the form its radio
// group names, the adjacency matrix, the list of links or the bracket form.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // The network to show; title names it.
  void ShowNetwork(const netrel::Graph& G, const QString& title);
  // Nothing selected.
  void ClearNetwork();

 private:
  void Redraw();

  std::optional<netrel::Graph> network_;
  QButtonGroup* choice_;
  QLabel* Title;
  QPlainTextEdit* Text;
};
