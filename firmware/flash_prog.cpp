// SPDX-License-Identifier: MIT
#include "firmware/flash_prog.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "device/main_thread_invoker.h"
#include "link/atomic_file.h"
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

std::string FlashAddressText(std::int32_t address) {
    const auto a = static_cast<std::uint32_t>(address);
    if (a < 256) return std::to_string(a);
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 0xFF) + "." +
           std::to_string(a >> 8 & 0xFF) + "." + std::to_string(a & 0xFF);
}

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
    return true;
}
bool TFlashProg::ClearImages() {
    if (!Idle()) return false;
    Images_.clear();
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

bool TFlashProg::Start() {
    {
        std::lock_guard lock(Mutex_);
        if (State_ != TState::Idle || Stop_) return false;
        State_ = TState::StartPending;
        RunStart_ = Now();
        IdCheckPending_ = true;
        Results_.clear();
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

void TFlashProg::Call(const std::function<void()>& callback) {
    if (!callback) return;
    Invoker_.InvokeUnless(callback, [this] { return Stopping(); });
}

void TFlashProg::ThreadLoop() {
    for (;;) {
        {
            std::unique_lock lock(Mutex_);
            Changed_.wait(lock, [this] { return Stop_ || State_ == TState::StartPending; });
            if (Stop_) return;
            State_ = TState::Running;
        }
        if (Protocol_) Run();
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
    LinkWasOpen_ = Protocol_->IsOpen();
    FilteredImages_ = std::any_of(Images_.begin(), Images_.end(),
                                  [](const TFlashImage& image) { return image.HardwareId != 0; });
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
    if (!OpenLink()) {
        Report(fsOpenError);
        return;
    }
    for (std::size_t c = 0; c < Addresses_.size() && !Stopping(); ++c) RunDevice(c);
    if (!LinkWasOpen_) Protocol_->Close();
    if (Udp_) static_cast<TComUdp*>(Protocol_->Medium())->SetRemotePort(DefaultPort_);
    Call(OnRunDone);
}

void TFlashProg::Abandon(TFlashDeviceResult& device) {
    device.Abandoned = true;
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
    IdAsked_ = false;
    Call(OnDeviceStart);
    TFlashDeviceResult device;
    device.Address = Addresses_[index];
    if (!OpenLink()) {
        Report(fsOpenError);
        device.Abandoned = true;
    }
    for (std::size_t i = 0; i < Images_.size() && !device.Abandoned; ++i) {
        if (Stopping()) {
            device.Abandoned = true;
            break;
        }
        if (!RunImage(i, device)) device.Abandoned = true;
        Status_.Update([i](TFlashStatusRecord& r) { r.ImageIndex = static_cast<int>(i + 1); });
    }
    device.LastCode = Status_.Snapshot().Code;
    {
        std::lock_guard lock(Mutex_);
        Results_.push_back(device);
    }
    Call(OnDeviceDone);
}

bool TFlashProg::ReadId(std::uint16_t& id) {
    for (int attempt = 0; attempt < IdReadAttempts && !Stopping(); ++attempt)
        if (OxId(*Protocol_, id)) return true;
    return false;
}

// The package check runs once per run, on the first controller that passes it. The id code
// of a later controller is read, once, only when an image has a hardware id to hold against
// it; a controller that cannot tell it is not given up, it only goes without those images.
bool TFlashProg::CheckId(TFlashDeviceResult& device) {
    if (IdCheckPending_) {
        Report(fsReadIdCode);
        if (!ReadId(device.IdCode)) {
            Report(fsReadIdCodeFailed);
            return false;
        }
        device.IdKnown = true;
        Report(fsValidateIdCode);
        const std::uint16_t id = device.IdCode;
        // Not allowed when the programmer ends before the answer; the answer lives on its
        // own, as a hand-over given up may still run.
        const auto allowed = std::make_shared<bool>(!OnIdCheck);
        if (OnIdCheck) Call([this, id, allowed] { *allowed = OnIdCheck(id); });
        if (!*allowed) {
            Report(fsNotSuitable);
            return false;
        }
        IdCheckPending_ = false;
        return true;
    }
    if (device.IdKnown || IdAsked_ || !FilteredImages_) return true;
    IdAsked_ = true;  // after the first image the controller may be in its boot loader
    if (ReadId(device.IdCode))
        device.IdKnown = true;
    else
        Report(fsReadIdCodeFailed);
    return true;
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

bool TFlashProg::RunImage(std::size_t index, TFlashDeviceResult& device) {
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
            Abandon(device);
            return false;
        }
        Report(fsFBootStarted);
        std::uint16_t gatewayId = 0;
        if (OxId(*Protocol_, gatewayId))
            Status_.Update([gatewayId](TFlashStatusRecord& r) { r.GatewayId = gatewayId; });
        Routing_->SetRouting(true);
    }
    // 2., 3. The controller answers as its application: its id code.
    Protocol_->SetAddress(address);
    if (!CheckId(device)) {
        Abandon(device);
        return false;
    }
    // 4., 5. The boot loader.
    RouteImage(image, address);
    if (!StartBootLoader()) {
        Report(fsStartFBootFailed);
        Abandon(device);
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
        Abandon(device);
        return false;
    }
    if (!supported) {
        Report(fsNoFlashSupport);
        Abandon(device);
        return false;
    }
    // 7. The file, whole, and long enough for the header its processor patches.
    std::string bytes;
    bool readable = true;
    try {
        bytes = ReadWholeFile(image.File);
    } catch (const std::runtime_error&) {
        readable = false;
    }
    const std::size_t headerEnd = image.Processor == 1   ? Arm7HeaderAt + HeaderLength
                                  : image.Processor == 2 ? CortexHeaderAt + HeaderLength
                                                         : 0;
    if (!readable || bytes.empty() || bytes.size() > 0xFFFFFFFFu ||
        (image.Checksum && bytes.size() < headerEnd)) {
        Report(fsFileError);
        Abandon(device);
        return false;
    }
    // 8. An image for other controllers is left out, as is one for a hardware id that the
    // controller could not be held against.
    if (image.HardwareId == 0 || (device.IdKnown && image.HardwareId == device.IdCode)) {
        if (!WriteImage(image, bytes)) {
            Abandon(device);
            return false;
        }
        ++device.ImagesWritten;
    }
    // 9. The application.
    if (!Sleep(Timings_.AfterImage)) return false;
    if (image.StartTarget) {
        device.StartTargetAsked = true;
        bool started = false;
        device.TargetStarted = OxFlashTarget(*Protocol_, started) && started;
        Report(device.TargetStarted ? fsTargetStarted : fsStartTargetFailed);
    }
    if (index + 1 < Images_.size() && Images_[index + 1].GatewayPort != image.GatewayPort && !WaitForTarget())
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
bool TFlashProg::EraseIfReached(TFlashInfo& layout, std::uint64_t at, std::size_t length, std::size_t reach) {
    const std::uint64_t last = at + length - 1;
    const auto sector = FindFlashSector(layout, last);
    if (!sector) {
        Report(fsFailed);
        return false;
    }
    if (last - sector->Start >= reach) return true;
    Report(fsErase);
    if (!OxFlashErase(*Protocol_, static_cast<std::uint32_t>(last))) {
        Protocol_->Reset();
        Report(fsFailed);
        return false;
    }
    QueryLayout(static_cast<std::uint32_t>(last), layout);
    return true;
}

// The H8 and ARM7 writer, and the Cortex-M3 writer (256-byte blocks, its header in the
// third block, no pause between blocks).
bool TFlashProg::WriteImage(const TFlashImage& image, const std::string& bytes) {
    const bool h8 = image.Processor != 1 && image.Processor != 2;
    const bool cortex = image.Processor == 2;
    const std::size_t blockSize = h8 ? 200 : 256;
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
    if (!FindFlashSector(layout, image.Offset)) {
        Report(fsFailed);
        return false;
    }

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
        if (!EraseIfReached(layout, at, n, blockSize)) return false;
        Report(fsWrite);
        if (!OxFlashWrite(*Protocol_, static_cast<std::uint32_t>(at),
                          {reinterpret_cast<const std::uint8_t*>(block.data()), block.size()})) {
            Protocol_->Reset();
            Report(fsFailed);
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
            if (!EraseIfReached(layout, at, 2, 2)) return false;
            const std::uint16_t sum = static_cast<std::uint16_t>(~h8Sum);
            const std::uint8_t tail[2] = {static_cast<std::uint8_t>(sum >> 8),
                                          static_cast<std::uint8_t>(sum & 0xFF)};
            ok = OxFlashWrite(*Protocol_, static_cast<std::uint32_t>(at), tail);
            if (!ok) Protocol_->Reset();
        }
        Report(ok ? fsIdle : fsFailed);
        return ok;
    }
    return true;
}

}  // namespace ryvorn
