// SPDX-License-Identifier: MIT
#include "firmware/flash_prog.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <iterator>
#include <memory>

#include "base/atomic_file.h"
#include "base/hex_text.h"
#include "device/main_thread_invoker.h"
#include "firmware/flash_plan.h"
#include "link/base_protocol.h"
#include "link/com_udp.h"

namespace ryvorn {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int IdReadAttempts = 5;
constexpr std::uint16_t FirstGatewayPort = 6770;

TFlashDateTime LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// Sets the reply time-out and the retry count for a stretch of work and restores them.
class LinkSettingsGuard {
  public:
    LinkSettingsGuard(TBaseProtocol& protocol, milliseconds timeout, std::uint8_t retries)
        : Protocol_(protocol), Timeout_(protocol.Timeout()), Retries_(protocol.Retries()) {
        Protocol_.SetTimeout(static_cast<std::uint16_t>(std::min<long long>(timeout.count(), 65535)));
        Protocol_.SetRetries(retries);
    }
    ~LinkSettingsGuard() {
        Protocol_.SetTimeout(Timeout_);
        Protocol_.SetRetries(Retries_);
    }
    LinkSettingsGuard(const LinkSettingsGuard&) = delete;
    LinkSettingsGuard& operator=(const LinkSettingsGuard&) = delete;

  private:
    TBaseProtocol& Protocol_;
    std::uint16_t Timeout_;
    std::uint8_t Retries_;
};

}  // namespace

TFlashProg::TFlashProg(TBaseProtocol* protocol, std::vector<std::int32_t> addresses,
                       TMainThreadInvoker& invoker, TFlashTimings timings, TClock clock)
    : Protocol_(protocol),
      Invoker_(invoker),
      Timings_(timings),
      Clock_(std::move(clock)),
      Routing_(std::make_unique<TFlashRouting>()),
      Addresses_(std::move(addresses)) {
    if (auto* udp = protocol ? dynamic_cast<TComUdp*>(protocol->Medium()) : nullptr) {
        Udp_ = true;
        DefaultPort_ = udp->RemotePort();
    }
    Thread_ = std::thread([this] { ThreadLoop(); });
}

TFlashProg::~TFlashProg() {
    {
        std::lock_guard lock(Mutex_);
        Stop_ = true;
    }
    Changed_.notify_all();
    Invoker_.Wake();  // a callback the thread waits for is given up
    Thread_.join();
}

// Only the thread that calls Start() leaves Idle, so a change made after an Idle() answer
// cannot meet a run; the mutex taken by Start() hands the change to the run's thread.
bool TFlashProg::AddImage(TFlashImage image) {
    if (!Idle()) return false;
    Images_.push_back(std::move(image));
    Bytes_.clear();
    return true;
}
bool TFlashProg::ClearImages() {
    if (!Idle()) return false;
    Images_.clear();
    Bytes_.clear();
    return true;
}
bool TFlashProg::SetAddresses(std::vector<std::int32_t> addresses) {
    if (!Idle()) return false;
    Addresses_ = std::move(addresses);
    return true;
}
bool TFlashProg::SetRouting(std::unique_ptr<TFlashRouting> routing) {
    if (!Idle()) return false;
    Routing_ = routing ? std::move(routing) : std::make_unique<TFlashRouting>();
    return true;
}
bool TFlashProg::SetArpFlush(std::function<void()> flush) {
    if (!Idle()) return false;
    ArpFlush_ = std::move(flush);
    return true;
}

bool TFlashProg::SetPackageIds(std::vector<std::uint32_t> ids) {
    if (!Idle()) return false;
    PackageIds_ = std::move(ids);
    return true;
}

std::string TFlashProg::CheckImages() {
    if (!Idle()) return "a run is in progress";
    return LoadImages();
}

// Every image read and checked, and its route one the link can take.
std::string TFlashProg::LoadImages() {
    if (Images_.empty()) return "there is no image to write";
    Bytes_.resize(Images_.size());
    for (std::size_t i = 0; i < Images_.size(); ++i) {
        const TFlashImage& image = Images_[i];
        // Behind a port of a link without a gateway the image would go to the station the
        // port names a channel of: another controller than the one meant.
        if (image.GatewayPort != 0 && !Udp_ && !Routing_->IsGatewayLink())
            return "Image " + image.File + " is routed through gateway port " +
                   std::to_string(image.GatewayPort) + ", but the link has no gateway";
        if (image.GatewayPort < 0 || image.GatewayPort > 65535)
            return "Image " + image.File + " has gateway port " + std::to_string(image.GatewayPort) +
                   ", outside 0 to 65535";
        try {
            if (!Bytes_[i]) Bytes_[i] = LoadFlashImage(image);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    return {};
}

std::string TFlashProg::RunFailure() const {
    std::lock_guard lock(Mutex_);
    return RunFailure_;
}

bool TFlashProg::Start() {
    {
        std::lock_guard lock(Mutex_);
        if (State_ != TState::Idle || Stop_) return false;
        State_ = TState::StartPending;
        RunStart_ = Now();
        Results_.clear();
        RunFailure_.clear();
    }
    Changed_.notify_all();
    return true;
}

bool TFlashProg::Idle() const {
    std::lock_guard lock(Mutex_);
    return State_ == TState::Idle;
}

std::vector<TFlashDeviceResult> TFlashProg::Results() const {
    std::lock_guard lock(Mutex_);
    return Results_;
}

bool TFlashProg::Stopping() const {
    std::lock_guard lock(Mutex_);
    return Stop_;
}

bool TFlashProg::Sleep(milliseconds duration) {
    std::unique_lock lock(Mutex_);
    return !Changed_.wait_for(lock, duration, [this] { return Stop_; });
}

TFlashDateTime TFlashProg::Now() const { return Clock_ ? Clock_() : LocalNow(); }

bool TFlashProg::Call(const std::function<void()>& callback) {
    if (!callback) return true;
    return Invoker_.InvokeUnless(callback, [this] { return Stopping(); });
}

void TFlashProg::ThreadLoop() {
    for (;;) {
        {
            std::unique_lock lock(Mutex_);
            Changed_.wait(lock, [this] { return Stop_ || State_ == TState::StartPending; });
            if (Stop_) return;
            State_ = TState::Running;
        }
        if (Protocol_) {
            // Nothing unforeseen may end the program in the middle of a flash: it ends the
            // run, with its reason, and the controllers not done yet are not updated.
            try {
                Run();
            } catch (const std::exception& e) {
                EndBeforeAnyController(fsFailed, std::string("the run failed: ") + e.what());
            } catch (...) {
                EndBeforeAnyController(fsFailed, "the run failed for an unknown reason");
            }
        }
        {
            std::lock_guard lock(Mutex_);
            State_ = TState::Idle;
        }
        Changed_.notify_all();
        Invoker_.Wake();  // a main thread waiting for the end of the run looks again
    }
}

void TFlashProg::Report(std::uint8_t code) {
    Status_.Update([code](TFlashStatusRecord& r) { r.Code = code; });
    const std::int32_t address = Destination_;
    if (OnStatus) Call([this, address, code] { OnStatus(address, code); });
}

bool TFlashProg::OpenLink() { return Protocol_->IsOpen() || Protocol_->Open(); }

void TFlashProg::Run() {
    Call(OnRunStart);
    Status_.Update([this](TFlashStatusRecord& r) {
        r.DeviceIndex = 0;
        r.DeviceCount = static_cast<int>(Addresses_.size());
        r.ImageIndex = 0;
        r.ImageCount = static_cast<int>(Images_.size());
    });
    // Every image read and checked before the first request: a package with a bad image
    // leaves every controller as it was, none in its boot loader.
    if (const std::string refusal = LoadImages(); !refusal.empty())
        return EndBeforeAnyController(fsFileError, refusal);
    LinkWasOpen_ = Protocol_->IsOpen();
    if (!Udp_) {
        const auto deadline = Clock::now() + Timings_.LinkWait;
        while (!Protocol_->IsOpen() && !Protocol_->Open()) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (left.count() <= 0 || Stopping()) break;
            Status_.Update(
                [&left](TFlashStatusRecord& r) { r.WaitLeft = static_cast<std::int32_t>(left.count()); });
            Report(fsWaitLink);
            if (!Sleep(std::min(left, Timings_.LinkRetry))) break;
        }
    }
    if (!OpenLink()) return EndBeforeAnyController(fsOpenError, "the link did not open");
    for (std::size_t c = 0; c < Addresses_.size() && !Stopping(); ++c) RunDevice(c);
    if (!LinkWasOpen_) Protocol_->Close();
    if (Udp_) static_cast<TComUdp*>(Protocol_->Medium())->SetRemotePort(DefaultPort_);
    Call(OnRunDone);
}

// Every controller of the run is left as it was, and told why.
void TFlashProg::EndBeforeAnyController(std::uint8_t code, const std::string& reason) {
    Report(code);
    {
        std::lock_guard lock(Mutex_);
        RunFailure_ = reason;
        for (std::size_t c = Results_.size(); c < Addresses_.size(); ++c) {
            TFlashDeviceResult device;
            device.Address = Addresses_[c];
            device.Abandoned = true;
            device.Reason = reason;
            device.LastCode = code;
            Results_.push_back(device);
        }
    }
    Call(OnRunDone);
}

void TFlashProg::Abandon(TFlashDeviceResult& device, const std::string& reason) {
    device.Abandoned = true;
    if (device.Reason.empty()) device.Reason = reason;
    if (!LinkWasOpen_) Protocol_->Close();
}

void TFlashProg::RunDevice(std::size_t index) {
    Status_.Update([index](TFlashStatusRecord& r) {
        r.DeviceIndex = static_cast<int>(index);
        r.ImageIndex = 0;
        // The last controller's progress is not shown for this one.
        r.BytesWritten = 0;
        r.ImageSize = 0;
        r.WaitLeft = 0;
    });
    Destination_ = Addresses_[index];
    Erased_.clear();
    Call(OnDeviceStart);
    TFlashDeviceResult device;
    device.Address = Addresses_[index];
    device.Images.resize(Images_.size());
    if (!OpenLink()) {
        Report(fsOpenError);
        device.Abandoned = true;
        device.Reason = "the link did not open";
    } else {
        RunImages(device);
    }
    if (Stopping() && !device.Abandoned && device.Reason.empty() && !device.Updated()) {
        device.Abandoned = true;
        device.Reason = "the run was stopped";
    }
    device.LastCode = Status_.Snapshot().Code;
    {
        std::lock_guard lock(Mutex_);
        Results_.push_back(device);
    }
    Call(OnDeviceDone);
}

// Which images go to this controller is settled before its boot loader is started: one
// that no image is for is left running its application.
void TFlashProg::RunImages(TFlashDeviceResult& device) {
    if (!Identify(device)) return;
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < Images_.size(); ++i) {
        if (ImageIsFor(Images_[i], device, device.Images[i].Reason)) chosen.push_back(i);
    }
    if (chosen.empty()) {
        Report(fsNotSuitable);
        return Abandon(device, device.IdKnown
                                   ? "no image of the package is for id code " + HexDigits(device.IdCode, 4)
                                   : "no image of the package can be chosen without its id code");
    }
    // The target is started after the last image written when any image asks for it (the
    // package's last one may be for other controllers).
    const bool startTarget = std::any_of(Images_.begin(), Images_.end(),
                                         [](const TFlashImage& image) { return image.StartTarget; });
    for (std::size_t k = 0; k < chosen.size() && !device.Abandoned; ++k) {
        if (Stopping()) return Abandon(device, "the run was stopped");
        const std::size_t i = chosen[k];
        TImageStep step;
        step.StartTarget = Images_[i].StartTarget || (k + 1 == chosen.size() && startTarget);
        step.Next = k + 1 < chosen.size() ? &Images_[chosen[k + 1]] : nullptr;
        const int port = Images_[i].GatewayPort;
        const bool firstOfRoute =
            std::none_of(chosen.begin(), chosen.begin() + static_cast<std::ptrdiff_t>(k),
                         [&](std::size_t j) { return Images_[j].GatewayPort == port; });
        if (firstOfRoute)
            std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(step.Route),
                         [&](std::size_t j) { return Images_[j].GatewayPort == port; });
        if (!RunImage(i, step, device)) {
            if (!device.Abandoned) Abandon(device, "the run was stopped");
            device.Images[i].Reason = device.Reason;
        }
        Status_.Update([i](TFlashStatusRecord& r) { r.ImageIndex = static_cast<int>(i + 1); });
    }
}

bool TFlashProg::ImageIsFor(const TFlashImage& image, const TFlashDeviceResult& device,
                            std::string& reason) const {
    if (image.HardwareId == 0) return true;
    if (device.IdKnown) {
        if (image.HardwareId == device.IdCode) return true;
        reason = "for id code " + HexDigits(image.HardwareId, 4) + ", not " + HexDigits(device.IdCode, 4);
        return false;
    }
    // A boot loader tells no id code: a package for one id code only is for this controller.
    if (PackageIds_.size() == 1 && PackageIds_[0] == image.HardwareId) return true;
    reason = "for id code " + HexDigits(image.HardwareId, 4) + "; the controller's id code is unknown";
    return false;
}

bool TFlashProg::ReadId(TFlashDeviceResult& device) {
    for (int attempt = 0; attempt < IdReadAttempts && !Stopping(); ++attempt) {
        if (OxId(*Protocol_, device.IdCode)) return device.IdKnown = true;
        // A controller left in its boot loader by a run that broke off answers no id request:
        // found after the first silence, not after every attempt.
        if (attempt == 0 && AnswersAsBootLoader()) {
            device.FoundInBootLoader = true;
            return false;
        }
    }
    return false;
}

// Only a boot loader answers a flash info request; the application does not know it, and
// nothing on the controller changes by the asking.
bool TFlashProg::AnswersAsBootLoader() {
    const LinkSettingsGuard settings(*Protocol_, Timings_.BootReplyTimeout, 1);
    TFlashInfo ignored;
    return OxFlashInfo(*Protocol_, 0, ignored);
}

// Every controller's id code is read and held against the package before anything is
// written to it; a controller found in its boot loader goes on with the package's filter.
bool TFlashProg::Identify(TFlashDeviceResult& device) {
    if (Udp_) static_cast<TComUdp*>(Protocol_->Medium())->SetRemotePort(DefaultPort_);
    Protocol_->SetAddress(device.Address);
    Report(fsReadIdCode);
    if (!ReadId(device)) {
        if (device.FoundInBootLoader) {
            Report(fsFBootStarted);
            return true;
        }
        Report(fsReadIdCodeFailed);
        Abandon(device, "its id code could not be read");
        return false;
    }
    Report(fsValidateIdCode);
    if (!OnIdCheck) return true;
    const std::uint16_t id = device.IdCode;
    // The answer lives on its own and is read only when the hand-over ran to its end: one
    // given up (the programmer stopping) may still run on the main thread after it.
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    const bool answered = Call([this, id, answer] { *answer = OnIdCheck(id); });
    if (answered && *answer) return true;
    Report(fsNotSuitable);
    Abandon(device, answered ? "the package is not for id code " + HexDigits(id, 4) : "the run was stopped");
    return false;
}

void TFlashProg::RouteImage(const TFlashImage& image, std::int32_t address) {
    if (Udp_) {
        const auto port = image.GatewayPort ? image.GatewayPort : DefaultPort_;
        static_cast<TComUdp*>(Protocol_->Medium())->SetRemotePort(static_cast<std::uint16_t>(port));
        Protocol_->SetAddress(address);
        return;
    }
    if (image.GatewayPort == 0) {
        Protocol_->SetAddress(address);
        return;
    }
    // Behind a gateway the port names its channel.
    const int channel = image.GatewayPort == FirstGatewayPort       ? 1
                        : image.GatewayPort == FirstGatewayPort + 1 ? 2
                                                                    : 0;
    Protocol_->SetAddress(channel);
}

bool TFlashProg::RunImage(std::size_t index, const TImageStep& step, TFlashDeviceResult& device) {
    const TFlashImage& image = Images_[index];
    const std::int32_t address = device.Address;
    const bool routing = Routing_->IsGatewayLink() && Routing_->RoutingMode();

    // 1. Through a routing gateway, the gateway's own boot loader comes first.
    if (routing) {
        Routing_->SetRouting(false);
        Protocol_->SetAddress(Routing_->GatewayStation());
        if (Udp_)
            static_cast<TComUdp*>(Protocol_->Medium())
                ->SetRemotePort(
                    static_cast<std::uint16_t>(image.GatewayPort ? image.GatewayPort : DefaultPort_));
        if (!StartBootLoader()) {
            Routing_->SetRouting(true);
            Report(fsStartFBootFailed);
            Abandon(device, "the gateway's boot loader did not start");
            return false;
        }
        Report(fsFBootStarted);
        std::uint16_t gatewayId = 0;
        if (OxId(*Protocol_, gatewayId))
            Status_.Update([gatewayId](TFlashStatusRecord& r) { r.GatewayId = gatewayId; });
        Routing_->SetRouting(true);
    }
    // 2. to 5. The controller (its id code was read before) and its boot loader.
    RouteImage(image, address);
    if (!StartBootLoader()) {
        Report(fsStartFBootFailed);
        Abandon(device, "its boot loader did not start");
        return false;
    }
    Report(fsFBootStarted);
    if (Routing_->IsGatewayLink() && !routing) {
        // The gateway's channel the image is routed through, 0 for a controller reached directly.
        const std::int32_t destination = Protocol_->Address();
        Protocol_->SetAddress(image.GatewayPort != 0 ? destination : 0);
        {
            const LinkSettingsGuard prime(*Protocol_, Timings_.PrimeTimeout, Protocol_->Retries());
            bool ignored = false;
            OxFlashAvail(*Protocol_, ignored);
        }
        Protocol_->SetAddress(destination);
    } else if (routing && !Sleep(Timings_.RoutingPause)) {
        return false;
    }
    // 6. Flash support.
    bool supported = false;
    if (!OxFlashAvail(*Protocol_, supported)) {
        Protocol_->Reset();
        Report(fsFailed);
        Abandon(device, "its boot loader did not answer the flash support request");
        return false;
    }
    if (!supported) {
        Report(fsNoFlashSupport);
        Abandon(device, "its boot loader has no flash support");
        return false;
    }
    // 7., 8. The image, read and checked before the run.
    if (!WriteImage(index, step, device)) {
        if (!device.Abandoned) Abandon(device, "writing image " + std::to_string(index + 1) + " failed");
        return false;
    }
    ++device.ImagesWritten;
    device.Images[index].Written = true;
    // 9. The application.
    if (!Sleep(Timings_.AfterImage)) return false;
    if (step.StartTarget) {
        device.StartTargetAsked = true;
        bool started = false;
        device.TargetStarted = OxFlashTarget(*Protocol_, started) && started;
        Report(device.TargetStarted ? fsTargetStarted : fsStartTargetFailed);
        if (!device.TargetStarted) device.Reason = "its boot loader did not start the application";
    }
    if (step.Next && step.Next->GatewayPort != image.GatewayPort && !WaitForTarget())
        Report(fsStartTargetFailed);
    if (routing) {
        Routing_->SetRouting(false);
        Protocol_->SetAddress(Routing_->GatewayStation());
        bool started = false;
        if (OxFlashTarget(*Protocol_, started) && started) Report(fsTargetStarted);
        Routing_->SetRouting(true);
    }
    return true;
}

// Before the first byte goes to a flash, every image of the controller that goes there is
// laid over its layout as the writer would write it. One that does not fit, or that would be
// written over flash no erase reached, refuses them all; the boot loader is asked to start
// the application again, which nothing has touched.
bool TFlashProg::CheckPlacement(std::size_t index, const TFlashInfo& layout, const TImageStep& step,
                                TFlashDeviceResult& device) {
    std::set<std::uint64_t> erased = Erased_[Images_[index].GatewayPort];
    for (const std::size_t j : step.Route) {
        const TFlashImage& image = Images_[j];
        TFlashInfo own = layout;
        if (j != index) QueryLayout(image.Offset, own);
        const std::string refusal =
            CheckFlashPlacement(own, image.Offset, Bytes_[j]->size(), FlashBlockSize(image.Processor),
                                FlashTailSize(image.Processor, image.Checksum), erased);
        if (refusal.empty()) continue;
        Report(fsFailed);
        bool ignored = false;
        OxFlashTarget(*Protocol_, ignored);
        Abandon(device, "image " + std::to_string(j + 1) + " " + refusal + "; nothing was written");
        return false;
    }
    return true;
}

// The application acknowledges the request (0x55) and restarts into its boot loader; the
// boot loader answers it with any other byte. Between attempts the link is closed, as
// the controller drops it while it restarts.
bool TFlashProg::StartBootLoader() {
    const LinkSettingsGuard settings(*Protocol_, Timings_.BootReplyTimeout, 1);
    const auto deadline = Clock::now() + Timings_.BootTotal;
    for (;;) {
        bool application = false;
        if (OxFlashFBoot(*Protocol_, application) && !application) return true;
        if (Clock::now() >= deadline || Stopping()) return false;
        Protocol_->Close();
        if (!Sleep(Timings_.BootRetryPause)) return false;
        Protocol_->Open();
    }
}

TTargetAnswer WaitForApplication(TBaseProtocol& protocol, const TFlashTimings& timings,
                                 const std::function<void()>& arpFlush,
                                 const std::function<bool(milliseconds)>& pause) {
    const LinkSettingsGuard settings(protocol, timings.BootReplyTimeout, 1);
    const auto deadline = Clock::now() + timings.TargetTotal;
    for (;;) {
        bool bootLoader = false;
        const bool answered = OxFlashTarget(protocol, bootLoader);
        if (!answered && arpFlush) arpFlush();
        if (answered && !bootLoader) return TTargetAnswer::Application;
        const TTargetAnswer last = answered ? TTargetAnswer::BootLoader : TTargetAnswer::None;
        if (Clock::now() >= deadline || !pause(timings.TargetPoll)) return last;
    }
}

bool TFlashProg::WaitForTarget() {
    Report(fsWaitTargetStarted);
    {
        const LinkSettingsGuard settings(*Protocol_, Timings_.BootReplyTimeout, 1);
        bool acknowledged = false;
        if (OxFlashTarget(*Protocol_, acknowledged) && acknowledged && !Sleep(Timings_.TargetFirstWait))
            return false;
    }
    return WaitForApplication(*Protocol_, Timings_, ArpFlush_, [this](milliseconds d) { return Sleep(d); }) ==
           TTargetAnswer::Application;
}

// A failed query keeps the layout last answered: the default stands in only while no query
// of the image has succeeded, as it may not match the controller's sectors.
void TFlashProg::QueryLayout(std::uint32_t address, TFlashInfo& layout) {
    TFlashInfo queried;
    if (OxFlashInfo(*Protocol_, address, queried)) {
        layout = queried;
        LayoutKnown_ = true;
    } else {
        Protocol_->Reset();
        if (!LayoutKnown_) layout = DefaultFlashInfo();
    }
    Status_.Update([&layout](TFlashStatusRecord& r) { r.Layout = layout; });
}

// Bytes at `at` whose last byte lies within `reach` bytes of its sector's start reach into
// a sector that still needs erasing. The distance is taken from the start of that sector,
// so that sectors of any mix of sizes are found. Blocks pass the block size; a write shorter
// than the blocks before it passes its own length, lest it erase the sector they began.
// Whatever the layout, no byte goes to a sector this run has not erased.
bool TFlashProg::EraseIfReached(TFlashInfo& layout, std::uint64_t at, std::size_t length, std::size_t reach,
                                std::set<std::uint64_t>& erased, TFlashDeviceResult& device) {
    const auto erase = SectorToErase(layout, at, length, reach);
    if (!erase) {
        Report(fsFailed);
        Abandon(device, "$" + HexDigits(at, 8) + " lies outside the controller's flash");
        return false;
    }
    if (*erase) {
        const std::uint64_t last = at + length - 1;
        Report(fsErase);
        if (!OxFlashErase(*Protocol_, static_cast<std::uint32_t>(last))) {
            Protocol_->Reset();
            Report(fsFailed);
            Abandon(device, "erasing the sector at $" + HexDigits((*erase)->Start, 8) + " failed");
            return false;
        }
        erased.insert((*erase)->Start);
        QueryLayout(static_cast<std::uint32_t>(last), layout);
    }
    if (LandsOnErasedFlash(layout, at, length, erased)) return true;
    Report(fsFailed);
    Abandon(device, "$" + HexDigits(at, 8) + " lies in a sector that was not erased");
    return false;
}

// The H8 and ARM7 writer, and the Cortex-M3 writer (256-byte blocks, its header in the
// third block, no pause between blocks).
bool TFlashProg::WriteImage(std::size_t index, const TImageStep& step, TFlashDeviceResult& device) {
    const TFlashImage& image = Images_[index];
    const std::string& bytes = *Bytes_[index];
    const bool h8 = image.Processor != 1 && image.Processor != 2;
    const bool cortex = image.Processor == 2;
    const std::size_t blockSize = FlashBlockSize(image.Processor);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    Status_.Update([size](TFlashStatusRecord& r) {
        r.BytesWritten = 0;
        r.ImageSize = size;
    });
    Report(fsIdle);
    Report(fsQueryFlashInfo);
    TFlashInfo layout;
    LayoutKnown_ = false;
    QueryLayout(image.Offset, layout);
    if (!step.Route.empty() && !CheckPlacement(index, layout, step, device)) return false;
    std::set<std::uint64_t>& erased = Erased_[image.GatewayPort];

    const std::size_t headerAt = cortex ? CortexHeaderAt : Arm7HeaderAt;
    const bool armHeader = image.Checksum && !h8;
    const TFlashDateTime today = Now();
    const std::uint32_t date = FlashDateStamp(today);
    const std::uint32_t time = FlashTimeStamp(RunStart_);
    const std::uint32_t checksum = armHeader ? ArmImageChecksum(bytes, headerAt, date, time) : 0;
    std::uint16_t h8Sum = H8ChecksumStart;

    std::uint64_t at = image.Offset;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t n = std::min(blockSize, bytes.size() - pos);
        std::string block = bytes.substr(pos, n);
        if (armHeader) PatchArmHeader(block, pos, headerAt, checksum, size, date, time);
        if (image.Checksum && h8)
            for (char b : block) h8Sum = static_cast<std::uint16_t>(h8Sum + static_cast<std::uint8_t>(b));
        if (!EraseIfReached(layout, at, n, blockSize, erased, device)) return false;
        Report(fsWrite);
        if (!OxFlashWrite(*Protocol_, static_cast<std::uint32_t>(at),
                          {reinterpret_cast<const std::uint8_t*>(block.data()), block.size()})) {
            Protocol_->Reset();
            Report(fsFailed);
            Abandon(device, "writing the block at $" + HexDigits(at, 8) + " failed");
            return false;
        }
        if (!cortex && !Sleep(Timings_.BlockPause)) return false;
        at += n;
        pos += n;
        const auto written = static_cast<std::uint32_t>(at - image.Offset);
        Status_.Update([written](TFlashStatusRecord& r) { r.BytesWritten = written; });
    }
    if (h8) {
        bool ok = true;
        if (image.Checksum) {
            // The two bytes behind the image may begin the next sector: reached by nothing
            // the last block erased, so held against the two bytes alone.
            if (!EraseIfReached(layout, at, 2, 2, erased, device)) return false;
            const std::uint16_t sum = static_cast<std::uint16_t>(~h8Sum);
            const std::uint8_t tail[2] = {static_cast<std::uint8_t>(sum >> 8),
                                          static_cast<std::uint8_t>(sum & 0xFF)};
            ok = OxFlashWrite(*Protocol_, static_cast<std::uint32_t>(at), tail);
            if (!ok) {
                Protocol_->Reset();
                Abandon(device, "writing the checksum at $" + HexDigits(at, 8) + " failed");
            }
        }
        Report(ok ? fsIdle : fsFailed);
        return ok;
    }
    return true;
}

}  // namespace ryvorn
