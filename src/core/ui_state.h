#pragma once

#include <array>
#include <string>
#include <utility>

namespace virk {

inline constexpr int CommandCount = 43;

// What the cog is doing, as the window shows it beside the messages.
enum class CogActivity { NoLink, Stopped, Running };

// What window 0 shows besides the listing: the status fields, the title and the
// menu's captions and check marks. The core owns it; a front end observes it.
class UiState {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void StatusChanged(int /*field*/) {}
    virtual void TitleChanged() {}
    virtual void MenuChanged(int /*command*/) {}
    virtual void ActivityChanged() {}
  };

  void SetObserver(Observer* observer) { observer_ = observer; }

  const std::string& Status(int field) const { return status_[static_cast<std::size_t>(field)]; }
  // A held field keeps its text against every SetStatus until it is released.
  void SetStatus(int field, std::string text) {
    if (held_[static_cast<std::size_t>(field)]) return;
    Show(field, std::move(text));
  }
  void HoldStatus(int field, std::string text) {
    held_[static_cast<std::size_t>(field)] = true;
    Show(field, std::move(text));
  }
  void ReleaseStatus(int field) { held_[static_cast<std::size_t>(field)] = false; }
  // Field 0 starts with a raised border; any later text there has the normal one.
  bool StatusField0Raised() const { return field0Raised_; }
  void SetStatusField0(std::string text) {
    field0Raised_ = false;
    SetStatus(0, std::move(text));
  }

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title) {
    title_ = std::move(title);
    if (observer_) observer_->TitleChanged();
  }

  bool Checked(int command) const { return checked_[static_cast<std::size_t>(command)]; }
  void SetChecked(int command, bool checked) {
    checked_[static_cast<std::size_t>(command)] = checked;
    if (observer_) observer_->MenuChanged(command);
  }
  // A command that cannot act now is greyed out in the menu and the toolbar, and its
  // key does nothing.
  bool Enabled(int command) const { return !disabled_[static_cast<std::size_t>(command)]; }
  void SetEnabled(int command, bool enabled) {
    if (Enabled(command) == enabled) return;
    disabled_[static_cast<std::size_t>(command)] = !enabled;
    if (observer_) observer_->MenuChanged(command);
  }
  CogActivity Activity() const { return activity_; }
  void SetActivity(CogActivity activity) {
    if (activity_ == activity) return;
    activity_ = activity;
    if (observer_) observer_->ActivityChanged();
  }
  // Why a command is disabled, for its menu entry's tip; "" for none.
  const std::string& Tip(int command) const { return tips_[static_cast<std::size_t>(command)]; }
  void SetTip(int command, std::string tip) {
    if (Tip(command) == tip) return;
    tips_[static_cast<std::size_t>(command)] = std::move(tip);
    if (observer_) observer_->MenuChanged(command);
  }
  const std::string& Caption(int command) const { return captions_[static_cast<std::size_t>(command)]; }
  void SetCaption(int command, std::string caption) {
    captions_[static_cast<std::size_t>(command)] = std::move(caption);
    if (observer_) observer_->MenuChanged(command);
  }

 private:
  void Show(int field, std::string text) {
    status_[static_cast<std::size_t>(field)] = std::move(text);
    if (observer_) observer_->StatusChanged(field);
  }

  Observer* observer_ = nullptr;
  std::array<std::string, 2> status_{"", "Message"};
  std::array<bool, 2> held_{};
  bool field0Raised_ = true;
  std::string title_ = "VIRK";
  std::array<bool, CommandCount> checked_{};
  std::array<bool, CommandCount> disabled_{};
  CogActivity activity_ = CogActivity::NoLink;
  std::array<std::string, CommandCount> captions_{};
  std::array<std::string, CommandCount> tips_{};
};

}  // namespace virk
