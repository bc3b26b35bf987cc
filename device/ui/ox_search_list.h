// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "device/device_lines.h"
#include "device/search_result.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace ryvorn {

class TBaseProtocol;
class TMainThreadInvoker;
class TQtMainThreadInvoker;
class TSearchTHread;

// The device search dialog: the search fills the source list with the controllers that
// answer on the link, and the user moves those to work on into the destination list.
// The lists themselves (sorting, de-duplication, the filter, moves) are TDeviceLists;
// this window shows them and runs the search.
//
// The search runs on a thread of its own and posts copies of what it finds through the
// invoker, so the dialog never waits for it while it runs; closing the dialog stops the
// search and joins its thread, which never waits for the GUI thread, so a close during a
// search cannot deadlock. Events of a search that was stopped are dropped unseen.
class TOxSearchList : public QDialog {
    Q_OBJECT

  public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // Without an invoker the dialog hands the search's events over through one of its own.
    explicit TOxSearchList(QWidget* parent = nullptr, TMainThreadInvoker* invoker = nullptr);
    ~TOxSearchList() override;

    // The link to search; not owned. Nothing else may use it while the dialog is open.
    void SetProtocol(TBaseProtocol* protocol);
    // The link's remote address as text: the UDP search broadcasts on its network.
    void SetLinkAddressText(const std::string& text);
    void SetSearchOnShow(bool searchOnShow);
    void SetDeviceFilter(TDeviceFilter filter);
    // The destination list's lines once the dialog was closed with OK; empty otherwise.
    std::vector<std::string> SelectedDevices() const;

    // Begins a search ("&Search").
    void Search();
    bool Searching() const { return Searching_; }

    const TDeviceLists& Lists() const { return Lists_; }
    QListWidget* SourceList() const { return Source_; }
    QListWidget* DestinationList() const { return Destination_; }
    QLabel* SourceCount() const { return SourceCount_; }
    QLabel* DestinationCount() const { return DestinationCount_; }
    QPushButton* SearchButton() const { return SearchButton_; }
    QPushButton* MoveButton() const { return Move_; }
    QPushButton* MoveAllButton() const { return MoveAll_; }
    QPushButton* BackButton() const { return Back_; }
    QPushButton* BackAllButton() const { return BackAll_; }
    QPushButton* OkButton() const { return Ok_; }
    QWidget* ProgressPanel() const { return ProgressPanel_; }
    QProgressBar* Progress() const { return Progress_; }
    QLabel* CurrentAddress() const { return CurrentAddress_; }
    QWidget* BroadcastPanel() const { return BroadcastPanel_; }
    QLabel* BroadcastAddress() const { return BroadcastAddress_; }
    QLabel* FoundCount() const { return FoundCount_; }
    QLabel* Status() const { return Status_; }

    // OK closes with mrOk; Cancel, Escape and the window's close button with mrCancel.
    // Every way of closing ends in done, which stops the search first.
    void accept() override;
    void reject() override;
    void done(int result) override;

  signals:
    // After each search event has been shown.
    void SearchStarted();
    void ResultShown();
    void SearchDone();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void Connect();
    void CreateThread();
    // Stops the search thread and joins it; the dialog is ready to search again.
    void StopSearch();

    void OnSearchStart(uint32_t broadcastAddress);
    void OnSearchResult(const TSearchResult& result);
    void OnSearchDone(TSearchEnd end);

    void MoveSelected(bool toDestination);
    void MoveAll(bool toDestination);
    // Shows the lists as TDeviceLists holds them, keeping the selection of lines still listed.
    void ShowLists();
    void UpdateCounts();
    void UpdateButtons();

    std::unique_ptr<TQtMainThreadInvoker> OwnInvoker_;
    TMainThreadInvoker* Invoker_;
    TBaseProtocol* Protocol_ = nullptr;
    std::string LinkAddressText_;
    bool SearchOnShow_ = false;
    bool Udp_ = false;
    bool Searching_ = false;
    // Tells the events of the search thread in use from those a stopped one left queued.
    int SearchSerial_ = 0;
    std::unique_ptr<TSearchTHread> Thread_;
    TDeviceLists Lists_;

    QListWidget* Source_;
    QListWidget* Destination_;
    QLabel* SourceCount_;
    QLabel* DestinationCount_;
    QPushButton* Move_;
    QPushButton* MoveAll_;
    QPushButton* Back_;
    QPushButton* BackAll_;
    QPushButton* SearchButton_;
    QPushButton* Ok_;
    QPushButton* Cancel_;
    QWidget* ProgressPanel_;
    QProgressBar* Progress_;
    QLabel* CurrentAddress_;
    QWidget* BroadcastPanel_;
    QLabel* BroadcastAddress_;
    QLabel* FoundCount_;
    QLabel* Status_;
};

}  // namespace ryvorn
