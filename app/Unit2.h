#pragma once

#include <QWidget>

// The representation window: a choice of how a network is to be shown. Nothing reads the
// choice yet.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);
};
