// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ryvorn {

class TOxSbcDevice;
class TProgramComController;
class TSbcThread;
class TZimraProgram;
class TZimraRecipe;

// The progress of one program or recipe transfer, shown modally while the transfer
// controller runs: the controller's task count and current task, the step or item count,
// the device job's text, the progress of the task and the state's message. The user can
// neither close it nor retry before the operation has ended in an error; success closes it
// by itself after a second.
class TProgramComDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr int CloseDelay = 1000;  // ms after success

    // Each runs the operation with the dialog shown modally and returns when it closes.
    // The program read, or nullptr when the operation ended in an error; its message is
    // then in `error` (the read part is dropped, so a stored program is never replaced by
    // a partial one).
    // keepsOptionMask: whether the controller keeps the steps' option masks (else the read
    // program has none).
    static std::unique_ptr<TZimraProgram> ReadProgram(QWidget* owner, TSbcThread& thread,
                                                      const TOxSbcDevice& device, std::string& error,
                                                      bool& keepsOptionMask);
    // True when every task was written.
    static bool WriteProgram(QWidget* owner, const TZimraProgram& program, int options, TSbcThread& thread,
                             const TOxSbcDevice& device, std::string& error);
    static bool ReadRecipe(QWidget* owner, TZimraRecipe& recipe, int options, TSbcThread& thread,
                           const TOxSbcDevice& device, std::string& error);
    static bool WriteRecipe(QWidget* owner, const TZimraRecipe& recipe, int options, TSbcThread& thread,
                            const TOxSbcDevice& device, std::string& error);

    // The dialog over a controller whose operation the caller starts after show.
    TProgramComDialog(TProgramComController& controller, const QString& caption, QWidget* owner);
    ~TProgramComDialog() override;

    QLabel* TasksLabel() const { return Tasks_; }
    QLabel* TaskLabel() const { return Task_; }
    QLabel* ModulesLabel() const { return Modules_; }
    QLabel* StatusLabel() const { return Status_; }
    QLabel* MessageLabel() const { return Message_; }
    QProgressBar* ProgressBar() const { return Progress_; }
    QPushButton* CloseButton() const { return Close_; }
    QPushButton* RetryButton() const { return Retry_; }

    // Shows the controller's state now (the hooks call it on the main thread).
    void Refresh();
    // Escape and the window's close are refused while the operation runs.
    void reject() override;

  private:
    void Retry();

    TProgramComController& Controller_;
    QLabel* Tasks_;
    QLabel* Task_;
    QLabel* Modules_;
    QLabel* Status_;
    QLabel* Message_;
    QProgressBar* Progress_;
    QPushButton* Close_;
    QPushButton* Retry_;
    QTimer Tick_;
    QTimer CloseTimer_;
};

}  // namespace ryvorn
