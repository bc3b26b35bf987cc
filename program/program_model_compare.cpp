// SPDX-License-Identifier: MIT
// Comparing a program read from a controller (the other side) with the stored one (this
// side): the messages the Program Builder lists, typing included.
#include <algorithm>
#include <exception>

#include "device/catalogue/module_catalogue.h"
#include "program/format_text.h"
#include "program/program_model_tree.h"

namespace ryvorn {
namespace {

// Feeds the log lines. An id the module catalogue does not know shows as a row of question marks,
// so the line still forms.
std::string ShortName(uint16_t id) {
    const TModuleInfo* info = FindModuleDefinition(id);
    return info ? std::string(info->ShortName) : "? ? ? ? ?";
}

// Gives an empty name when the module is unknown or `param` is at or past the module's parameter
// count, so a log line never reads past the catalogue's parameter list.
std::string ParamName(uint16_t id, int param) {
    const TModuleInfo* info = FindModuleDefinition(id);
    return info && param < info->ParamCount ? std::string(info->Params[static_cast<size_t>(param)].Name) : "";
}

// ParamCount comes from the step image as a signed 16-bit value, so it is clamped before it bounds
// a loop over the fixed Params array. For example, -3 gives 0 and 500 gives MaxParams.
int BoundedParamCount(const TProgramStep& step) {
    return std::clamp<int>(step.ParamCount, 0, static_cast<int>(TProgramStep::MaxParams));
}

// One step pair; false when they differ.
bool CompareSteps(const std::string& title, int i, const TProgramStep& read, const TProgramStep& stored,
                  std::vector<std::string>& log) {
    // `t` points into `title`, which the caller keeps alive for the whole call.
    const char* t = title.c_str();
    // Masks and parameters only mean something for the same module, so a type mismatch gives one
    // log line and ends the pair here.
    if (read.ModuleId != stored.ModuleId) {
        log.push_back(FormatText("%10s, line %d, module type differce, read ID:%s, stored:%s", t, i + 1,
                                 ShortName(read.ModuleId).c_str(), ShortName(stored.ModuleId).c_str()));
        return false;
    }
    // From here every mismatch is logged, not just the first, so one step pair can add several
    // lines.
    bool same = true;
    if (read.RecipeMask != stored.RecipeMask) {
        log.push_back(FormatText("%10s, line %d, different number of recipe parameters", t, i));
        same = false;
    }
    if (read.OptionMask != stored.OptionMask) {
        log.push_back(FormatText("%10s, line %d, different number of [Option] parameters", t, i));
        same = false;
    }
    // Only the read step's count bounds the loop. With read count 3 and stored count 5, parameters
    // 0 to 2 are compared and stored parameters 3 and 4 are not looked at.
    for (int j = 0; j < BoundedParamCount(read); ++j) {
        const int32_t r = read.Params[static_cast<size_t>(j)];
        const int32_t s = stored.Params[static_cast<size_t>(j)];
        if (r == s) continue;
        // The parameter name is taken from the read module, which equals the stored one once the
        // module check has passed.
        log.push_back(FormatText("%10s, Line %d, Module %10s, Parameter %s differs read:%d, stored:%d", t, i,
                                 ShortName(read.ModuleId).c_str(), ParamName(read.ModuleId, j).c_str(), r,
                                 s));
        same = false;
    }
    return same;
}

}  // namespace

// Called on the stored program with the read one as `other`. Tasks are compared pairwise up to the
// shorter program, and extra tasks show only in the count line.
bool TPmcProgram::Compare(TProgramModelBase& other, std::vector<std::string>& log) {
    try {
        // An argument that is not a program gives false without a log line.
        if (other.Kind() != TPmKind::Program) return false;
        auto& read = static_cast<TPmcProgram&>(other);
        bool same = true;
        if (read.Count() != Count()) {
            log.push_back(
                FormatText("Number of tasks in program differs, read:%d stored:%d", read.Count(), Count()));
            same = false;
        }
        for (int i = 0; i < std::min(Count(), read.Count()); ++i)
            same = Task(i).Compare(read.Task(i), log) && same;
        return same;
    } catch (const std::exception& e) {
        log.push_back(FormatText("Compare readed en stored program failed, error message [%s]", e.what()));
        return false;
    }
}

bool TPmcTask::Compare(TProgramModelBase& other, std::vector<std::string>& log) {
    if (other.Kind() != TPmKind::Task) return false;
    auto& read = static_cast<TPmcTask&>(other);
    // The 1-based task number, or 0 for a task that is not in a program.
    const int number = Index();
    bool same = true;
    if (read.Count() != Count()) {
        log.push_back(FormatText("Task %d, number of blocks differs, stored:%d, read: %d", number, Count(),
                                 read.Count()));
        same = false;
    }
    // Runs to the longer block count so every unmatched block is named. With 5 stored blocks and 3
    // read, i = 3 and 4 log stored blocks not found in the read program.
    for (int i = 0; i < std::max(Count(), read.Count()); ++i) {
        if (i >= read.Count()) {
            log.push_back(FormatText("Task %d, stored block %s not found in readed program", number,
                                     Block(i).Title().c_str()));
            same = false;
        } else if (i >= Count()) {
            log.push_back(FormatText("Task %d, readed block %s not found in stored program", number,
                                     read.Block(i).Title().c_str()));
            same = false;
        } else {
            // Same ordering as at program level: the block is always compared, then its result is
            // combined.
            same = Block(i).Compare(read.Block(i), log) && same;
        }
    }
    return same;
}

bool TPmCodeBlock::Compare(TProgramModelBase& other, std::vector<std::string>& log) {
    // A block without a task logs task 0.
    const int task = Task() ? Task()->Index() : 0;
    if (other.Kind() != Kind()) {
        // This line numbers the block 1-based; the later lines name it by its title instead.
        log.push_back(FormatText("Task %d, block %d, type differs, read:%s, stored:%s", task, Index() + 1,
                                 std::string(KindName(other.Kind())).c_str(),
                                 std::string(KindName(Kind())).c_str()));
        return false;
    }
    auto& read = static_cast<TPmCodeBlock&>(other);
    const std::string title = Title();
    // Steps are paired by position, so with a differing count they would pair unrelated steps; the
    // block is reported once and left.
    if (read.Count() != Count()) {
        log.push_back(FormatText("Task %d, block %s, nr of modules differs, read:%d, stored:%d", task,
                                 title.c_str(), read.Count(), Count()));
        return false;
    }
    bool same = true;
    // CompareSteps expects the read step first, then the stored one.
    for (int i = 0; i < Count(); ++i)
        same = CompareSteps(title, i, read.Steps().Steps()[static_cast<size_t>(i)],
                            Steps().Steps()[static_cast<size_t>(i)], log) &&
               same;
    return same;
}

bool TPmTaggedBlock::Compare(TProgramModelBase& other, std::vector<std::string>& log) {
    // Both sides are compared with their markers, which go back into hiding afterwards.
    std::vector<TPmTaggedBlock*> opened;
    // Both this block and `other` are handled. An `other` of a different kind is left untouched,
    // and the base Compare then reports the type difference.
    for (TProgramModelBase* side : {static_cast<TProgramModelBase*>(this), &other}) {
        if (side->Kind() != Kind()) continue;
        auto* tagged = static_cast<TPmTaggedBlock*>(side);
        // A side that already has its markers is left as it is and is not reverted afterwards.
        if (tagged->HasTags()) continue;
        tagged->AddTags();
        // Records on the block that its markers are there only for the comparison.
        tagged->TagsAddedForCompare_ = 1;
        opened.push_back(tagged);
    }
    // The guard's destructor removes the markers again even when the base Compare throws, so no
    // block stays opened.
    struct Reopen {
        std::vector<TPmTaggedBlock*>& Blocks;
        ~Reopen() {
            for (TPmTaggedBlock* block : Blocks) {
                block->RemoveTags();
                block->TagsAddedForCompare_ = 0;
            }
        }
    } reopen{opened};
    // Both sides now hold their markers, so the base comparison counts and compares the marker
    // steps too.
    return TPmCodeBlock::Compare(other, log);
}

}  // namespace ryvorn
