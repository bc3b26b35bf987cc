// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "firmware/flash_image.h"
#include "firmware/flash_status.h"

namespace ryvorn {

class TBaseProtocol;
class TMainThreadInvoker;

// One binary image of a run, written in the order added.
struct TFlashImage {
    std::string File;
    int Processor = 1;  // 0 H8, 1 ARM7, 2 CORTEX-M3
    // The only id code it is for; 0: every controller. Kept whole: a package's id above
    // 0xFFFF matches no controller rather than the one its low 16 bits name.
    std::uint32_t HardwareId = 0;
    bool StartTarget = false;  // start the application after this image
    bool Checksum = false;
    int GatewayPort = 0;
    std::uint32_t Offset = 0;
};

// Every wait of a run. The defaults are the boot loaders' own; tests shorten them.
struct TFlashTimings {
    using ms = std::chrono::milliseconds;
    ms LinkWait{20000};         // for the link to open, at the start of a run (not on UDP)
    ms LinkRetry{200};          // between attempts to open it
    ms BootReplyTimeout{2000};  // reply time-out while starting boot loader and target
    ms BootTotal{20000};        // for the boot loader to answer
    ms BootRetryPause{2000};    // link closed between two attempts (the controller resets)
    ms AfterImage{500};         // before the target is started
    ms TargetFirstWait{10000};  // after the target acknowledged its start
    ms TargetTotal{80000};      // for the application to answer again
    ms TargetPoll{1};
    ms BlockPause{1};      // after each block of the H8 and ARM7 writers
    ms RoutingPause{500};  // after starting a boot loader through a gateway
    ms PrimeTimeout{100};  // the flash support request that primes a gateway's boot loader
};

// The routing of a Varnel gateway link: a station that passes frames on to controllers
// behind it. Links without one answer "no gateway".
class TFlashRouting {
  public:
    virtual ~TFlashRouting() = default;
    virtual bool IsGatewayLink() const { return false; }
    virtual bool RoutingMode() const { return false; }
    virtual void SetRouting(bool /*on*/) {}
    virtual std::int32_t GatewayStation() const { return 0; }
};

// What became of one image on one controller.
struct TFlashImageResult {
    bool Written = false;
    bool LeftOut = false;  // not for this controller (its hardware id), so never tried
    std::string Reason;    // why it was not written: another hardware id, or the step that failed
};

// How one controller of the last run ended.
struct TFlashDeviceResult {
    std::int32_t Address = 0;
    bool Abandoned = false;  // a step failed and its images were left
    std::string Reason;      // why, when abandoned: the step that failed, in words
    bool StartTargetAsked = false;
    bool TargetStarted = false;  // start target answered 0x55
    std::uint8_t LastCode = fsIdle;
    bool IdKnown = false;
    std::uint16_t IdCode = 0;  // read before its boot loader was started
    // It answered as its boot loader, not as its application (an earlier update broke off):
    // its id code was not known, the package's filter stood in for it.
    bool FoundInBootLoader = false;
    int ImagesWritten = 0;
    std::vector<TFlashImageResult> Images;  // one per image of the run, in order
    // Updated: not abandoned, at least one image written and, when its target was to be
    // started, started. A controller no image is for was not updated.
    bool Updated() const { return !Abandoned && ImagesWritten > 0 && (!StartTargetAsked || TargetStarted); }
};

// Writes a list of images into the flash of the controllers of an address list, on a
// thread of its own that uses the frame protocol directly (nothing else may use the link
// during a run). Each controller: its boot loader started, flash support checked, its id
// code checked against the package (once per run), the flash layout queried, sectors
// erased and blocks written, with the checksum the processor expects, and the application
// started again. Callbacks run on the main thread, through the invoker, while the thread
// waits for them.
class TFlashProg {
  public:
    using TClock = std::function<TFlashDateTime()>;

    TFlashProg(TBaseProtocol* protocol, std::vector<std::int32_t> addresses, TMainThreadInvoker& invoker,
               TFlashTimings timings = {}, TClock clock = nullptr);
    // Ends a run at its next step and the thread with it.
    ~TFlashProg();
    TFlashProg(const TFlashProg&) = delete;
    TFlashProg& operator=(const TFlashProg&) = delete;

    // Images, addresses, routing and callbacks belong to the run's thread from Start() to
    // the end of the run: these calls change nothing then and return false, and the On*
    // callbacks are set only while Idle().
    bool AddImage(TFlashImage image);
    const std::vector<TFlashImage>& Images() const { return Images_; }
    bool ClearImages();
    bool SetAddresses(std::vector<std::int32_t> addresses);
    bool SetRouting(std::unique_ptr<TFlashRouting> routing);
    // Clears the address-resolution cache while a controller restarts on the network.
    bool SetArpFlush(std::function<void()> flush);
    // The id codes the package is for (empty: any). A controller found in its boot loader
    // tells no id code: when the package is for one id code only, it is taken to be that.
    bool SetPackageIds(std::vector<std::uint32_t> ids);

    // Reads and checks every image (LoadFlashImage) and that the link can take each one's
    // route, while idle, so that a caller can refuse a run before it starts. Empty when
    // all is well, else the first refusal. A run checks again before its first request.
    std::string CheckImages();

    // Starts a run; false (nothing started) while one is pending or running. The id
    // check is pending from here until the first controller passed it; the time stamp of
    // ARM images is taken now.
    bool Start();
    // No run started or in progress.
    bool Idle() const;

    const TFlashStatus& Status() const { return Status_; }
    std::vector<TFlashDeviceResult> Results() const;
    // Why the last run ended before any controller was touched (an image refused, the link
    // not open); empty when its controllers were run.
    std::string RunFailure() const;

    std::function<void(std::int32_t address, std::uint8_t code)> OnStatus;
    std::function<bool(std::uint16_t idCode)> OnIdCheck;
    std::function<void()> OnRunStart;
    std::function<void()> OnDeviceStart;
    std::function<void()> OnDeviceDone;
    std::function<void()> OnRunDone;

  private:
    enum class TState { Idle, StartPending, Running };
    // What a controller's run asks of one of its images.
    struct TImageStep {
        bool StartTarget = false;
        const TFlashImage* Next = nullptr;  // the image written after it, if any
        // For the first image of its gateway port: every image of the controller that goes
        // there, laid over the flash before the first byte is written.
        std::vector<std::size_t> Route;
    };

    void ThreadLoop();
    void Run();
    void EndBeforeAnyController(std::uint8_t code, const std::string& reason);
    void RunDevice(std::size_t index);
    void RunImages(TFlashDeviceResult& device);
    bool RunImage(std::size_t index, const TImageStep& step, TFlashDeviceResult& device);
    bool Identify(TFlashDeviceResult& device);
    bool ReadId(TFlashDeviceResult& device);
    bool AnswersAsBootLoader();
    bool ImageIsFor(const TFlashImage& image, const TFlashDeviceResult& device, std::string& reason) const;
    bool CheckPlacement(std::size_t index, const TFlashInfo& layout, const TImageStep& step,
                        TFlashDeviceResult& device);
    std::string LoadImages();
    void RouteImage(const TFlashImage& image, std::int32_t address);
    bool StartBootLoader();
    bool WaitForTarget();
    bool WriteImage(std::size_t index, const TImageStep& step, TFlashDeviceResult& device);
    void QueryLayout(std::uint32_t address, TFlashInfo& layout);
    bool EraseIfReached(TFlashInfo& layout, std::uint64_t at, std::size_t length, std::size_t reach,
                        std::set<std::uint64_t>& erased, TFlashDeviceResult& device);
    void Report(std::uint8_t code);
    void Abandon(TFlashDeviceResult& device, const std::string& reason);
    bool OpenLink();
    bool Sleep(std::chrono::milliseconds duration);
    bool Stopping() const;
    bool Call(const std::function<void()>& callback);
    TFlashDateTime Now() const;

    TBaseProtocol* Protocol_;
    TMainThreadInvoker& Invoker_;
    TFlashTimings Timings_;
    TClock Clock_;
    std::unique_ptr<TFlashRouting> Routing_;
    std::function<void()> ArpFlush_;
    bool Udp_ = false;
    std::uint16_t DefaultPort_ = 0;

    std::vector<TFlashImage> Images_;
    // Each image's bytes, read and checked before the first controller is touched (by
    // CheckImages, or at the start of the run): what was checked is what is written.
    std::vector<std::shared_ptr<const std::string>> Bytes_;
    std::vector<std::int32_t> Addresses_;
    std::vector<std::uint32_t> PackageIds_;

    mutable std::mutex Mutex_;  // guards State_, Stop_, Results_, RunFailure_
    std::condition_variable Changed_;
    TState State_ = TState::Idle;
    bool Stop_ = false;
    std::vector<TFlashDeviceResult> Results_;
    std::string RunFailure_;

    // The run's own state, touched by the thread only.
    TFlashStatus Status_;
    bool LinkWasOpen_ = false;
    std::int32_t Destination_ = 0;
    bool LayoutKnown_ = false;  // a flash info query of this image succeeded
    // The sectors of the current controller erased in this run (their starts), by the
    // gateway port of the flash they lie in.
    std::map<int, std::set<std::uint64_t>> Erased_;
    TFlashDateTime RunStart_;
    std::thread Thread_;
};

// How a controller last answered while its application was awaited.
enum class TTargetAnswer { None, BootLoader, Application };

// Asks the controller at the protocol's address to start its target until it answers as its
// application (start target not acknowledged with 0x55) or timings.TargetTotal passes,
// TargetPoll apart, with the boot loaders' reply time-out. arpFlush (may be empty) runs
// after each request that went unanswered, as a controller restarting on the network may
// come back under another hardware address. pause waits between requests and returns
// false to give up.
TTargetAnswer WaitForApplication(TBaseProtocol& protocol, const TFlashTimings& timings,
                                 const std::function<void()>& arpFlush,
                                 const std::function<bool(std::chrono::milliseconds)>& pause);

}  // namespace ryvorn
