// SPDX-License-Identifier: MIT
#include "device/modules/recipe_module.h"

#include <algorithm>
#include <utility>

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Function numbers run consecutively from fn::Recipe, in the order read, write, load, save, so
// each operation's wire function is fixed by its position in this list.
enum : uint8_t { fnRead = fn::Recipe, fnWrite, fnLoad, fnSave };

// The recipe's values are the first (and only) list of a recipe on the wire.
constexpr uint8_t ValueList = 1;
// Header, total, recipe, list, index and the value.
constexpr uint16_t ValueReplyLength = 12;

// Watchdog allowances for each stage of the recipe job. Load and save are single acknowledged
// exchanges. A transfer moves the recipe value by value in many exchanges, so it gets the longer
// allowance.
constexpr int32_t LoadWatchdogMs = 5000;
constexpr int32_t SaveWatchdogMs = 5000;
constexpr int32_t TransferWatchdogMs = 35000;

}  // namespace

// Each watch state arms the watchdog for its stage and moves to the matching operation state. Each
// operation state runs one module call, and AfterOperation advances to the given next state, where
// 0 ends the job. A load always chains into ReadWatch, so the recipe just loaded from flash is
// read back. A write chains into SaveWatch only when Prepare asked for it.
TJobStep TRecipeJob::Step(uint8_t state) {
    switch (state) {
        case LoadWatch: return Watch(LoadWatchdogMs, Load);
        case Load: return AfterOperation(Module_.Load(), Module_, ReadWatch);
        // The flag is cleared as the save stage begins, so a flag set by Prepare leads to at most
        // one save per job.
        case SaveWatch: SaveAfterWrite_ = false; return Watch(SaveWatchdogMs, Save);
        case Save: return AfterOperation(Module_.Save(), Module_, 0);
        case WriteWatch: return Watch(TransferWatchdogMs, Write);
        case Write: return AfterOperation(Module_.Write(), Module_, SaveAfterWrite_ ? SaveWatch : 0);
        case ReadWatch: return Watch(TransferWatchdogMs, Read);
        case Read: return AfterOperation(Module_.Read(), Module_, 0);
        case VerifyWatch: return Watch(TransferWatchdogMs, Verify);
        case Verify: return AfterOperation(Module_.Verify(), Module_, 0);
        // A state outside this job's range fails the job instead of running any module call.
        default: return Fail();
    }
}

// Job_ only keeps a reference to this module, so passing *this while the module is still being
// constructed is enough.
TOxSbcRecipeModule::TOxSbcRecipeModule(int32_t address, TOXProt* protocol)
    : TOxScrambledModule(address, protocol), Job_(*this) {}

// Binds the module to the device record. The recipe (number, second number, values) and the verify
// result are reached through ReadArea and WriteArea on the program data.
void TOxSbcRecipeModule::AssignData(TSbcDeviceData& record) {
    AttachProgramArea(record);
    SetName("Recipe Interface");
}

// At most one operation runs per call, in the priority order Save, Load, Write, Read, Verify. This
// method lowers none of the flags.
void TOxSbcRecipeModule::Process() {
    if (SaveRequest) {
        Save();
    } else if (LoadRequest) {
        Load();
    } else if (WriteRequest) {
        Write();
    } else if (ReadRequest) {
        Read();
    } else if (VerifyRequest) {
        Verify();
    }
}

// Lowers all five request flags at once, so none of them is served on a later Process call.
void TOxSbcRecipeModule::CancelRequests() {
    for (TRequestFlag* flag : {&SaveRequest, &LoadRequest, &WriteRequest, &ReadRequest, &VerifyRequest}) {
        *flag = false;
    }
}

// One value exchange. Both Read and Verify use it, with `function` labelling the exchange, while
// the wire command is always fnRead. For recipe 3 and index 5, the request carries byte 3, byte 1
// and word 5. A full reply is 2 header + 2 total + 1 recipe + 1 list + 2 index + 4 value = 12
// bytes.
bool TOxSbcRecipeModule::ReadValue(uint8_t function, uint32_t index, uint8_t recipe, uint16_t& total,
                                   int32_t& value) {
    return Transfer(
        {function, ItemReply(TReplyRule::Form::AtLeast, ValueReplyLength)},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Functions, fnRead);
            r.AddByte(recipe);
            r.AddByte(ValueList);
            r.AddWord(static_cast<int32_t>(index));
        },
        [&](TOXcFunc& r) {
            // The controller scrambles the payload, so it must be descrambled before any field is
            // read. `total` goes back to the item loop. The echoed recipe, list and index are read
            // only to step past them.
            Descramble(r);
            total = r.GetWord();
            r.GetByte();  // recipe
            r.GetByte();  // list
            r.GetWord();  // index
            value = r.GetSignedLong();
        });
}

// The recipe number is taken in the same locked step that clears the values, so the number and the
// emptied list belong together.
bool TOxSbcRecipeModule::Read() {
    uint8_t recipe = 0;
    // A read repeated after a failure starts afresh: values are never appended twice.
    WriteArea([&](TSbcProgramData& d) {
        d.Recipe.Values.clear();
        recipe = d.Recipe.Recipe;
    });
    // Each value is appended under its own lock as it arrives, so the values read so far stay in
    // the record even if a later exchange fails.
    return ReadItems<int32_t>(
        [&](uint32_t index, uint16_t& total, int32_t& value) {
            return ReadValue(ofRead, index, recipe, total, value);
        },
        [&](int32_t value) { WriteArea([&](TSbcProgramData& d) { d.Recipe.Values.push_back(value); }); });
}

// The record is copied once, so a recipe edited during the verify does not shift the comparison.
// Values must match exactly.
bool TOxSbcRecipeModule::Verify() {
    const TSbcRecipe record = Snapshot();
    return VerifyItems(
        record.Values,
        [&](uint32_t index, uint16_t& total, int32_t& value) {
            return ReadValue(ofVerify, index, record.Recipe, total, value);
        },
        [](int32_t read, int32_t stored) { return read == stored; });
}

// With 3 values, indexes 0, 1 and 2 are sent, and "more" is true, true, then false. An empty
// recipe still yields one frame. That frame sends nothing and reports success, no more frames and
// 100 percent.
bool TOxSbcRecipeModule::Write() {
    const TSbcRecipe record = Snapshot();
    const size_t count = record.Values.size();
    return TransferFrames(ofWrite, static_cast<uint32_t>(std::max<size_t>(count, 1)),
                          [&](uint32_t index) -> TFrame {
                              if (count == 0) return {true, false, 100};
                              const bool answered = Transfer(
                                  {ofWrite, ReplyAcknowledge()},
                                  [&](TOXcFunc& r) {
                                      r.SetCommand(ifc::Functions, fnWrite);
                                      r.AddByte(record.Recipe);
                                      r.AddByte(ValueList);
                                      r.AddWord(static_cast<int32_t>(index));
                                      r.AddLong(record.Values[index]);
                                      // Scrambling comes after every field is added, so recipe,
                                      // list, index and value all go out scrambled.
                                      Scramble(r);
                                  },
                                  [](TOXcFunc&) {});
                              return {answered, index + 1 < count, Percent(index + 1, count)};
                          });
}

bool TOxSbcRecipeModule::Save() {
    // The recipe number and the second number are read in one locked step, so the pair sent always
    // comes from one state of the record.
    const auto [recipe, second] = ReadArea([](const TSbcProgramData& d) {
        return std::pair{d.Recipe.Recipe, d.Recipe.SecondNumber};
    });
    // The reply wait uses the module's SaveTimeout, which is twice the LoadTimeout used by Load.
    return Acknowledged(ofSave, fnSave, SaveTimeout, {recipe, second});
}

bool TOxSbcRecipeModule::Load() {
    const auto [recipe, second] = ReadArea([](const TSbcProgramData& d) {
        return std::pair{d.Recipe.Recipe, d.Recipe.SecondNumber};
    });
    return Acknowledged(ofLoad, fnLoad, LoadTimeout, {recipe, second});
}

TSbcRecipe TOxSbcRecipeModule::Snapshot() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Recipe; });
}

void TOxSbcRecipeModule::SetRecipe(TSbcRecipe recipe) {
    WriteArea([&](TSbcProgramData& d) { d.Recipe = std::move(recipe); });
}

// The values are dropped in the same locked step that changes the numbers, so no reader sees a new
// number with old values.
void TOxSbcRecipeModule::SetNumbers(uint8_t recipe, std::optional<uint8_t> second, bool empty) {
    WriteArea([&](TSbcProgramData& d) {
        d.Recipe.Recipe = recipe;
        if (second) d.Recipe.SecondNumber = *second;
        if (empty) d.Recipe.Values.clear();
    });
}

TVerifyResult TOxSbcRecipeModule::VerifyResult() const {
    return ReadArea([](const TSbcProgramData& d) { return d.Verify; });
}

// The device's side: the accessor and the recipe job's starters.

TOxSbcRecipeModule& TOxSbcDevice::Recipe() const { return Typed<TOxSbcRecipeModule>(TModuleSlot::Recipe); }

// Each starter refuses while a job is running (JobState nonzero). It then stores the numbers and
// calls Prepare before StartJob, so the job sees its parameter from its first state on. Read and
// Load empty the values because they refill them. Write and Verify keep them because they send or
// compare them.
bool TOxSbcDevice::StartRecipeRead(uint8_t recipe) {
    if (JobState() != 0) return false;
    Recipe().SetNumbers(recipe, std::nullopt, true);
    Recipe().Job_.Prepare(false);
    return StartJob(TRecipeJob::ReadWatch, TransferWatchdogMs);
}

bool TOxSbcDevice::StartRecipeWrite(uint8_t recipe) {
    if (JobState() != 0) return false;
    Recipe().SetNumbers(recipe, std::nullopt);
    Recipe().Job_.Prepare(false);
    return StartJob(TRecipeJob::WriteWatch, TransferWatchdogMs);
}

bool TOxSbcDevice::StartRecipeLoad(uint8_t recipe, uint8_t second) {
    if (JobState() != 0) return false;
    Recipe().SetNumbers(recipe, second, true);
    Recipe().Job_.Prepare(false);
    return StartJob(TRecipeJob::LoadWatch, LoadWatchdogMs);
}

bool TOxSbcDevice::StartRecipeWriteSave(uint8_t recipe, uint8_t second) {
    if (JobState() != 0) return false;
    Recipe().SetNumbers(recipe, second);
    // Prepare(true) makes the Write state chain into SaveWatch. The second number passed here is
    // what that Save sends.
    Recipe().Job_.Prepare(true);
    return StartJob(TRecipeJob::WriteWatch, TransferWatchdogMs);
}

bool TOxSbcDevice::StartRecipeVerify(uint8_t recipe) {
    if (JobState() != 0) return false;
    Recipe().SetNumbers(recipe, std::nullopt);
    Recipe().Job_.Prepare(false);
    return StartJob(TRecipeJob::VerifyWatch, TransferWatchdogMs);
}

}  // namespace ryvorn
