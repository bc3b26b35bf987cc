// SPDX-License-Identifier: MIT
#include "program/ui/program_com_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "program/program_com_controller.h"
#include "program/program_document.h"
#include "program/recipe_document.h"

namespace ryvorn {

namespace {

// At 100 ms the controller's Tick runs ten times a second while the dialog exists.
constexpr int TickInterval = 100;  // ms: how often the no-communication time is looked at

// Only the read-recipe caption shows the recipe number; None gives an empty caption.
QString Caption(TProgramComMode mode, int recipeNumber) {
    switch (mode) {
        case TProgramComMode::WriteProgram: return QStringLiteral("Write program to device");
        case TProgramComMode::ReadProgram: return QStringLiteral("Read program from device");
        case TProgramComMode::WriteRecipe: return QStringLiteral("Write recipe to device");
        case TProgramComMode::ReadRecipe:
            return QStringLiteral("Read recipe %1 from device").arg(recipeNumber);
        case TProgramComMode::None: break;
    }
    return QString();
}

// The shared minimum width keeps the grid from shifting as the shown numbers change length.
QLabel* ValueLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setMinimumWidth(220);
    return label;
}

// Runs the operation `start` begins with the dialog shown modally; the controller's state
// once the dialog closed.
bool Run(TProgramComController& controller, QWidget* owner, const QString& caption,
         const std::function<bool()>& start, std::string& error) {
    // The dialog is built before start, so its constructor has already hooked the controller and
    // the first state changes refresh it.
    TProgramComDialog dialog(controller, caption, owner);
    dialog.show();
    // When the controller refuses to start, the dialog is destroyed here without ever running its
    // event loop.
    if (!start()) {
        error = "Another transfer is running";
        return false;
    }
    // exec returns once the dialog is accepted (the Close button or the close timer) or rejected
    // after the controller finished.
    dialog.exec();
    controller.Close();
    if (controller.Succeeded()) return true;
    // The message and the reason are joined as "message (reason)"; only when both are empty does
    // the generic text apply.
    error = controller.Message();
    if (!controller.FailureReason().empty()) error += " (" + controller.FailureReason() + ")";
    if (error.empty()) error = "The transfer was closed before it ended";
    return false;
}

}  // namespace

TProgramComDialog::TProgramComDialog(TProgramComController& controller, const QString& caption,
                                     QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), Controller_(controller) {
    setObjectName(QStringLiteral("programComDialog"));
    setModal(true);
    setWindowTitle(caption);
    // The selector names the dialog's object name, so the border does not reach its child widgets.
    setStyleSheet(QStringLiteral("#programComDialog { border: 2px solid #2b4a7a; }"));

    auto* title = new QLabel(caption);
    title->setObjectName(QStringLiteral("caption"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    Tasks_ = ValueLabel(QStringLiteral("tasks"));
    Task_ = ValueLabel(QStringLiteral("task"));
    Modules_ = ValueLabel(QStringLiteral("modules"));
    Status_ = ValueLabel(QStringLiteral("status"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number of tasks:")), 0, 0);
    grid->addWidget(Tasks_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Busy with task: ")), 1, 0);
    grid->addWidget(Task_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Module count:")), 2, 0);
    grid->addWidget(Modules_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Status:")), 3, 0);
    grid->addWidget(Status_, 3, 1);

    Progress_ = new QProgressBar;
    Progress_->setObjectName(QStringLiteral("progress"));
    Progress_->setRange(0, 100);
    // The bar shows a percentage with no text, matching the clamp in Refresh.
    Progress_->setTextVisible(false);
    Progress_->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid gray; height: 14px; }"
                       "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 "
                       "#1f4f9a, stop:1 #7fb2ff); }"));
    Message_ = new QLabel;
    Message_->setObjectName(QStringLiteral("message"));
    Message_->setMinimumHeight(20);

    Close_ = new QPushButton(QStringLiteral("Close"));
    Retry_ = new QPushButton(QStringLiteral("Retry"));
    connect(Close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(Retry_, &QPushButton::clicked, this, &TProgramComDialog::Retry);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Retry_);
    buttons->addWidget(Close_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(grid);
    layout->addWidget(Progress_);
    layout->addWidget(Message_);
    layout->addLayout(buttons);

    // Every hook comes on the main thread (the worker hands it over).
    const auto refresh = [this](TProgramComController&) { Refresh(); };
    Controller_.SetOnStateChange(refresh);
    Controller_.SetOnJobStateChange(refresh);
    Controller_.SetOnProgress(refresh);

    Tick_.setInterval(TickInterval);
    // The controller's timing is driven from here, on the main thread, only while the dialog
    // lives.
    connect(&Tick_, &QTimer::timeout, this, [this] { Controller_.Tick(); });
    Tick_.start();
    CloseTimer_.setSingleShot(true);
    CloseTimer_.setInterval(CloseDelay);
    // After success the dialog closes itself once CloseDelay has passed.
    connect(&CloseTimer_, &QTimer::timeout, this, &QDialog::accept);
    // The first refresh fills the labels before any hook has fired.
    Refresh();
}

TProgramComDialog::~TProgramComDialog() {
    // The controller outlives the dialog: it must not call into a dialog that is gone.
    Controller_.SetOnStateChange(nullptr);
    Controller_.SetOnJobStateChange(nullptr);
    Controller_.SetOnProgress(nullptr);
}

void TProgramComDialog::Refresh() {
    Tasks_->setText(QString::number(Controller_.DeviceTaskCount()));
    // The controller's task index is 0-based; it is shown counting from 1.
    Task_->setText(QString::number(Controller_.TaskIndex() + 1));
    Modules_->setText(QString::number(Controller_.ModuleCount()));
    Status_->setText(QString::fromLatin1(Controller_.StatusText()));
    // The controller's progress is clamped into the bar's 0 to 100 range.
    Progress_->setValue(std::clamp(Controller_.Progress(), 0, 100));
    Message_->setText(QString::fromLatin1(Controller_.Message()));
    const bool error = Controller_.InErrorState();
    Message_->setStyleSheet(error ? QStringLiteral("color: #c00000; font-weight: bold;")
                                  : QStringLiteral("color: #008000; font-weight: bold;"));
    // Both buttons work only in the error state, so a running transfer cannot be closed from the
    // dialog.
    Close_->setEnabled(error);
    Retry_->setEnabled(error);
    // The isActive check keeps later refreshes after success from restarting the timer and pushing
    // the close back each time.
    if (Controller_.Succeeded() && !CloseTimer_.isActive()) CloseTimer_.start();
}

void TProgramComDialog::reject() {
    // Escape and the window's close request are ignored until the controller has finished.
    if (Controller_.Finished()) QDialog::reject();
}

void TProgramComDialog::Retry() {
    // The state may have changed since the button was enabled, so the retry is only made while
    // still in error.
    if (!Controller_.InErrorState()) return;
    // The old error text is cleared before the controller retries and the next refresh shows its
    // new message.
    Message_->clear();
    Controller_.Retry();
    Refresh();
}

std::unique_ptr<TZimraProgram> TProgramComDialog::ReadProgram(QWidget* owner, TSbcThread& thread,
                                                              const TOxSbcDevice& device, std::string& error,
                                                              bool& keepsOptionMask) {
    // Each operation owns its controller for the whole of Run, and the dialog inside Run is
    // destroyed before it, releasing the hooks first.
    TProgramComController controller(thread, device);
    if (!Run(
            controller, owner, Caption(TProgramComMode::ReadProgram, 0),
            [&] { return controller.ReadProgram(); }, error)) {
        return nullptr;
    }
    // Read only after success; callers pass this on, so that stored option masks are adopted when
    // the controller does not keep them.
    keepsOptionMask = controller.KeepsOptionMask();
    return controller.TakeProgram();
}

bool TProgramComDialog::WriteProgram(QWidget* owner, const TZimraProgram& program, int options,
                                     TSbcThread& thread, const TOxSbcDevice& device, std::string& error) {
    TProgramComController controller(thread, device);
    return Run(
        controller, owner, Caption(TProgramComMode::WriteProgram, 0),
        [&] { return controller.WriteProgram(program, options); }, error);
}

bool TProgramComDialog::ReadRecipe(QWidget* owner, TZimraRecipe& recipe, int options, TSbcThread& thread,
                                   const TOxSbcDevice& device, std::string& error) {
    TProgramComController controller(thread, device);
    // The caption takes the recipe number before the read, and the controller fills this same
    // recipe in place.
    return Run(
        controller, owner, Caption(TProgramComMode::ReadRecipe, recipe.RecipeNumber()),
        [&] { return controller.ReadRecipe(recipe, options); }, error);
}

bool TProgramComDialog::WriteRecipe(QWidget* owner, const TZimraRecipe& recipe, int options,
                                    TSbcThread& thread, const TOxSbcDevice& device, std::string& error) {
    TProgramComController controller(thread, device);
    return Run(
        controller, owner, Caption(TProgramComMode::WriteRecipe, 0),
        [&] { return controller.WriteRecipe(recipe, options); }, error);
}

}  // namespace ryvorn
