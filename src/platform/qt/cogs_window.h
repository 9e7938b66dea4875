#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ports/cogs_view.h"

namespace virk::qt {

// The Cogs window: one row a cog (N, MODE, PC, STATE), refreshed by the session at each stop; a
// double click on a PASM cog asks for its RAM, which shows in a viewer of that cog's own. The
// windows are made when first shown and go when their user closes them.
class QtCogsView final : public CogsView {
 public:
  // `openCogRam`: what a double click on a row that has COG RAM asks for.
  explicit QtCogsView(std::function<void(int cog)> openCogRam) : openCogRam_(std::move(openCogRam)) {}
  QtCogsView(const QtCogsView&) = delete;
  QtCogsView& operator=(const QtCogsView&) = delete;
  ~QtCogsView() override;

  void Open() override;
  bool IsOpen() override { return window_ && window_->isVisible(); }
  void ShowCogs(const std::vector<CogsViewRow>& rows, const std::string& message) override;
  void ShowCogRam(int cog, const std::string& title, const std::vector<std::string>& lines) override;

  // For tests: the window and its table while it exists, and a cog's RAM viewer.
  QWidget* Window() const { return window_; }
  QTableWidget* Table() const { return table_; }
  QPlainTextEdit* CogRamViewer(int cog) const { return ramViewers_[static_cast<std::size_t>(cog & 7)]; }

 private:
  std::function<void(int)> openCogRam_;
  QPointer<QWidget> window_;
  QPointer<QTableWidget> table_;
  QPointer<QLabel> message_;
  std::vector<CogsViewRow> rows_;
  std::array<QPointer<QPlainTextEdit>, 8> ramViewers_{};
};

}  // namespace virk::qt
