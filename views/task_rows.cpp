// SPDX-License-Identifier: MIT
#include "views/task_rows.h"

#include <charconv>

#include "device/catalogue/module_catalogue.h"

namespace ryvorn {

// Values[0] holds the status bits, SecondHigh and SecondLow give the alarm kind and code, and
// Values[2] and Values[3] give the step and module number. The three texts are target, actual and
// message, in that order.
TTaskInformation TTaskInformation::From(const TInterpreterInformation& record) {
    TTaskInformation out;
    out.Task = record.Index;
    out.Status = record.Values[0];
    out.AlarmKind = record.SecondHigh();
    out.AlarmCode = record.SecondLow();
    out.Step = record.Values[2];
    out.Module = record.Values[3];
    out.Target = record.Texts[0];
    out.Actual = record.Texts[1];
    out.Message = record.Texts[2];
    return out;
}

// Kind 0 gives "NONE" with no code, and kind 2 with code 7 gives "INDICATOR Code: 7". A kind past
// the table is shown as its number, for example "9 Code: 7".
std::string AlarmText(uint8_t kind, uint16_t code) {
    static constexpr const char* Kinds[] = {"NONE", "MODULE", "INDICATOR", "COMMUNIC.", "PROGRAM", "RECIPE"};
    std::string text = kind < std::size(Kinds) ? Kinds[kind] : std::to_string(kind);
    if (kind != 0) text += " Code: " + std::to_string(code);
    return text;
}

std::string TaskModuleName(uint16_t module) {
    const TModuleInfo* info = FindModuleDefinition(module);
    // An unknown module number gives an empty name.
    return info ? std::string(info->ShortName) : std::string();
}

bool TControlTask::SetSelections(uint8_t program, uint8_t recipe) {
    // The new selections are stored even when unchanged; the result only says whether they differ.
    const bool changed = program != Program_ || recipe != Recipe_;
    Program_ = program;
    Recipe_ = recipe;
    return changed;
}

bool TControlTask::ApplyInformation(const TTaskInformation& i) {
    const bool running = i.Status & TTaskInformation::RunningBit;
    const bool waitRequest = i.Status & TTaskInformation::WaitRequestBit;
    const bool waiting = i.Status & TTaskInformation::WaitingBit;
    // The alarm and module texts are compared as they will be shown, not as raw numbers. Only a
    // change visible in the cells therefore counts.
    std::string alarm = AlarmText(i.AlarmKind, i.AlarmCode);
    std::string module = TaskModuleName(i.Module);
    const bool changed = running != Running_ || waitRequest != WaitRequest_ || waiting != Waiting_ ||
                         i.Step != Step_ || module != Module_ || i.Message != Message_ ||
                         i.Target != Target_ || i.Actual != Actual_ || alarm != Alarm_;
    Running_ = running;
    WaitRequest_ = waitRequest;
    Waiting_ = waiting;
    Step_ = i.Step;
    Module_ = std::move(module);
    Message_ = i.Message;
    Target_ = i.Target;
    Actual_ = i.Actual;
    Alarm_ = std::move(alarm);
    return changed;
}

TControlTask::TCells TControlTask::Cells() const {
    // Program and recipe are stored from 0 and shown from 1. While the task is not running, the
    // text columns show "-".
    const auto running = [this](const std::string& text) { return Running_ ? text : std::string("-"); };
    return {std::to_string(Task_),
            std::to_string(Program_ + 1),
            std::to_string(Recipe_ + 1),
            std::to_string(Step_),
            running(Module_),
            running(Message_),
            running(Target_),
            running(Actual_),
            running(Alarm_),
            std::string(),
            std::string(),
            std::string()};
}

bool TControlTask::FlagColumn(size_t column) const {
    switch (column) {
        case 9: return Running_;
        case 10: return WaitRequest_;
        case 11: return Waiting_;
        default: return false;
    }
}

const std::array<const char*, TControlTask::ColumnCount>& TControlTasks::Columns() {
    static constexpr std::array<const char*, TControlTask::ColumnCount> columns{
        "Task", "Prog", "Recipe", "Step", "Module", "Message", "Target", "Actual", "Alarm", "R", "WR", "W"};
    return columns;
}

bool TControlTasks::Build(uint32_t programCount, uint32_t recipeCount,
                          const std::vector<std::pair<uint8_t, uint8_t>>& selections) {
    ProgramCount_ = programCount;
    RecipeCount_ = recipeCount;
    // Rows are rebuilt only when the task count changes, so existing rows keep the information
    // already applied to them.
    const bool remake = Rows_.size() != selections.size();
    if (remake) {
        Rows_.clear();
        for (size_t t = 0; t < selections.size(); ++t) Rows_.emplace_back(static_cast<uint8_t>(t));
    }
    // UpdateCount_ rises once per changed selection and once more on a rebuild. A rebuild
    // therefore counts even when the fresh rows already match their selections.
    for (size_t t = 0; t < selections.size(); ++t)
        if (Rows_[t].SetSelections(selections[t].first, selections[t].second)) ++UpdateCount_;
    if (remake) ++UpdateCount_;
    return remake;
}

std::optional<size_t> TControlTasks::ApplyInformation(const TTaskInformation& information) {
    // An unknown task is ignored. A row index is returned only when the row actually changed.
    if (information.Task >= Rows_.size()) return std::nullopt;
    if (!Rows_[information.Task].ApplyInformation(information)) return std::nullopt;
    ++UpdateCount_;
    return information.Task;
}

bool TControlTasks::SetSelections(size_t row, uint8_t program, uint8_t recipe) {
    if (row >= Rows_.size() || !Rows_[row].SetSelections(program, recipe)) return false;
    ++UpdateCount_;
    return true;
}

void TControlTasks::Clear() {
    Rows_.clear();
    ++UpdateCount_;
}

TTaskActions TaskActionsFor(const TControlTask* row, uint32_t programCount) {
    if (!row) return {};
    TTaskActions a;
    const bool running = row->Running();
    // Choosing a program needs more than one program. Start is also offered while the task is
    // waiting, and Wait only while running with no wait already requested.
    a.SelectProgram = !running && programCount > 1;
    a.SelectRecipe = !running;
    a.Select = !running;
    a.Start = !running || row->Waiting();
    a.Stop = running;
    a.Wait = running && !row->WaitRequest();
    return a;
}

TSelectQuestion ProgramQuestion(uint32_t programCount) {
    return {"Select program", "Enter program number, [1.." + std::to_string(programCount) + "]"};
}

TSelectQuestion RecipeQuestion(uint32_t recipeCount) {
    return {"Select recipe", "Enter recipe number [1.." + std::to_string(recipeCount) + "]"};
}

namespace {

TSelectAnswer CheckAnswer(const std::string& text, uint32_t count, const char* what) {
    TSelectAnswer answer;
    // Blank text returns the answer as default-constructed, without a number.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return answer;
    const auto last = text.find_last_not_of(' ');
    int number = 0;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // Spaces at both ends are ignored and a leading '+' is accepted. Text that is not wholly an
    // int, including a value too large for int, returns the default answer.
    if (*begin == '+') ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || ptr != end) return answer;
    answer.Number = number;
    // With count 5, "7" keeps Number 7 and gives "Program nr 7 not allowed, must be in range
    // [1..5]".
    if (number < 1 || static_cast<uint32_t>(number) > count) {
        answer.Outcome = TSelectAnswer::OutOfRange;
        answer.Message = std::string(what) + " nr " + std::to_string(number) +
                         " not allowed, must be in range [1.." + std::to_string(count) + "]";
        return answer;
    }
    answer.Outcome = TSelectAnswer::Valid;
    return answer;
}

}  // namespace

TSelectAnswer CheckProgramAnswer(const std::string& text, uint32_t programCount) {
    return CheckAnswer(text, programCount, "Program");
}

TSelectAnswer CheckRecipeAnswer(const std::string& text, uint32_t recipeCount) {
    return CheckAnswer(text, recipeCount, "Recipe");
}

}  // namespace ryvorn
