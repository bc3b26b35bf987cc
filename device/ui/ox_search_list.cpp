// SPDX-License-Identifier: MIT
#include "device/ui/ox_search_list.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "device/search_thread.h"
#include "device/udp_search_thread.h"
#include "device/ui/qt_main_thread_invoker.h"
#include "link/ip_address.h"
#include "link/ox_udp.h"

namespace ryvorn {

namespace {

// The last line of the serial search's progress: node addresses run 0-255.
constexpr int LastNode = 255;

// Each byte becomes the character of the same code, so a line shown through Text reads back byte
// for byte through Line, and comparisons against TDeviceLists stay exact.
QString Text(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

std::string Line(const QListWidgetItem* item) { return item->text().toLatin1().toStdString(); }

// Makes the rows of a list read as `lines` (both sorted), removing and inserting only
// the rows that differ, so the rows still listed keep their selection.
void ShowLines(QListWidget& list, const std::vector<std::string>& lines) {
    // Both the rows and the lines are sorted, so one merge pass does it: equal heads are kept, a
    // row sorting before the next line (or left after the lines ran out) is deleted, and otherwise
    // the line is inserted before the row. Example: rows A, C and lines B, C: A < B deletes A; C >
    // B inserts B at row 0; C == C keeps C with its selection. Deleting leaves row unchanged
    // because the rows below move up; takeItem hands the item over, so it is deleted here.
    int row = 0;
    size_t next = 0;
    while (row < list.count() || next < lines.size()) {
        if (row < list.count() && next < lines.size() && Line(list.item(row)) == lines[next]) {
            ++row, ++next;
        } else if (row < list.count() && (next == lines.size() || Line(list.item(row)) < lines[next])) {
            delete list.takeItem(row);
        } else {
            list.insertItem(row++, Text(lines[next++]));
        }
    }
}

// The rows come out in ascending order, which is the order TDeviceLists is given them in.
std::vector<size_t> SelectedRows(const QListWidget& list) {
    std::vector<size_t> rows;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected()) rows.push_back(static_cast<size_t>(row));
    }
    return rows;
}

QListWidget* MakeList() {
    auto* list = new QListWidget;
    // Extended selection lets Shift and Ctrl pick several devices for one move.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    list->setFont(font);
    return list;
}

// A list under its caption, with its item count beside the caption.
QWidget* ListPanel(const QString& caption, QListWidget* list, QLabel* count) {
    // No margins, so the panel lines up with the buttons and panels around it; the stretch keeps
    // the count right beside the caption.
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(caption));
    heading->addWidget(count);
    heading->addStretch();
    layout->addLayout(heading);
    layout->addWidget(list);
    return panel;
}

QPushButton* ArrowButton(const QString& text) {
    auto* button = new QPushButton(text);
    // Not auto-default, so Enter does not press an arrow but reaches the OK button.
    button->setAutoDefault(false);
    button->setFixedWidth(40);
    return button;
}

}  // namespace

// OwnInvoker_ is declared before Invoker_, so it already exists when Invoker_ takes its pointer.
// The widgets start without a parent; BuildControls puts them into layouts, which give them to the
// dialog.
TOxSearchList::TOxSearchList(QWidget* parent, TMainThreadInvoker* invoker)
    : QDialog(parent),
      OwnInvoker_(invoker ? nullptr : std::make_unique<TQtMainThreadInvoker>()),
      Invoker_(invoker ? invoker : OwnInvoker_.get()),
      Source_(MakeList()),
      Destination_(MakeList()),
      SourceCount_(new QLabel(QStringLiteral("0"))),
      DestinationCount_(new QLabel(QStringLiteral("0"))),
      Move_(ArrowButton(QStringLiteral(">"))),
      MoveAll_(ArrowButton(QStringLiteral(">>"))),
      Back_(ArrowButton(QStringLiteral("<"))),
      BackAll_(ArrowButton(QStringLiteral("<<"))),
      SearchButton_(new QPushButton(QStringLiteral("&Search"))),
      Ok_(new QPushButton(QStringLiteral("OK"))),
      Cancel_(new QPushButton(QStringLiteral("Cancel"))),
      ProgressPanel_(new QWidget),
      Progress_(new QProgressBar),
      CurrentAddress_(new QLabel(QStringLiteral("0"))),
      BroadcastPanel_(new QWidget),
      BroadcastAddress_(new QLabel(QStringLiteral("0.0.0.0"))),
      FoundCount_(new QLabel(QStringLiteral("0"))),
      Status_(new QLabel(QStringLiteral("Ready"))) {
    setWindowTitle(QStringLiteral("Device Search"));
    BuildControls();
    Connect();
    // Both lists start empty, so the counts read 0 and every arrow starts disabled.
    UpdateCounts();
    UpdateButtons();
}

// The thread must end before the invoker it posts to.
TOxSearchList::~TOxSearchList() { StopSearch(); }

void TOxSearchList::BuildControls() {
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (auto* button : {Move_, MoveAll_, Back_, BackAll_}) moves->addWidget(button);
    moves->addStretch();

    auto* lists = new QHBoxLayout;
    lists->addWidget(ListPanel(QStringLiteral("Source List:"), Source_, SourceCount_), 1);
    lists->addLayout(moves);
    lists->addWidget(ListPanel(QStringLiteral("Destination List:"), Destination_, DestinationCount_), 1);

    // The range matches the node addresses of the serial search, with the 0 and 255 labels under
    // the bar's two ends.
    Progress_->setRange(0, LastNode);
    Progress_->setValue(0);
    Progress_->setTextVisible(false);
    auto* progress = new QGridLayout(ProgressPanel_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->addWidget(Progress_, 0, 0, 1, 3);
    progress->addWidget(new QLabel(QStringLiteral("0")), 1, 0, Qt::AlignLeft);
    progress->addWidget(CurrentAddress_, 1, 1, Qt::AlignHCenter);
    progress->addWidget(new QLabel(QStringLiteral("255")), 1, 2, Qt::AlignRight);

    auto* broadcast = new QGridLayout(BroadcastPanel_);
    broadcast->setContentsMargins(0, 0, 0, 0);
    broadcast->addWidget(new QLabel(QStringLiteral("Send request to:")), 0, 0);
    broadcast->addWidget(BroadcastAddress_, 0, 1);
    broadcast->addWidget(FoundCount_, 1, 0, Qt::AlignRight);
    broadcast->addWidget(new QLabel(QStringLiteral("device(s) found")), 1, 1);
    broadcast->addWidget(new QLabel(QStringLiteral("Status: ")), 2, 0, Qt::AlignRight);
    broadcast->addWidget(Status_, 2, 1);
    broadcast->setColumnStretch(1, 1);
    // Hidden until CreateThread finds a UDP link and shows it instead of the progress.
    BroadcastPanel_->hide();

    Ok_->setDefault(true);
    // Only OK is the default, so Enter closes the dialog rather than starting a search or
    // cancelling.
    SearchButton_->setAutoDefault(false);
    Cancel_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SearchButton_);
    buttons->addStretch();
    buttons->addWidget(Ok_);
    buttons->addWidget(Cancel_);

    auto* layout = new QVBoxLayout(this);
    // The lists take all extra height; the panels and buttons keep their own.
    layout->addLayout(lists, 1);
    layout->addWidget(ProgressPanel_);
    layout->addWidget(BroadcastPanel_);
    layout->addLayout(buttons);
    resize(560, 360);
}

void TOxSearchList::Connect() {
    connect(Move_, &QPushButton::clicked, this, [this] { MoveSelected(true); });
    connect(MoveAll_, &QPushButton::clicked, this, [this] { MoveAll(true); });
    connect(Back_, &QPushButton::clicked, this, [this] { MoveSelected(false); });
    connect(BackAll_, &QPushButton::clicked, this, [this] { MoveAll(false); });
    // A double-click moves the whole selection, the clicked row included, the same way as the
    // arrow.
    connect(Source_, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(true); });
    connect(Destination_, &QListWidget::itemDoubleClicked, this, [this] { MoveSelected(false); });
    connect(SearchButton_, &QPushButton::clicked, this, &TOxSearchList::Search);
    connect(Ok_, &QPushButton::clicked, this, &TOxSearchList::accept);
    connect(Cancel_, &QPushButton::clicked, this, &TOxSearchList::reject);
}

void TOxSearchList::SetProtocol(TBaseProtocol* protocol) { Protocol_ = protocol; }

void TOxSearchList::SetLinkAddressText(const std::string& text) { LinkAddressText_ = text; }

void TOxSearchList::SetSearchOnShow(bool searchOnShow) { SearchOnShow_ = searchOnShow; }

void TOxSearchList::SetDeviceFilter(TDeviceFilter filter) { Lists_.SetDeviceFilter(std::move(filter)); }

std::vector<std::string> TOxSearchList::SelectedDevices() const {
    // result() is set by done, so before the dialog closes, or after Cancel, nothing is returned.
    if (result() != mrOk) return {};
    return Lists_.Destination();
}

void TOxSearchList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from minimized, start nothing; neither does a show
    // while a thread already exists.
    if (event->spontaneous() || Thread_) return;
    CreateThread();
    if (SearchOnShow_) {
        Search();
    } else {
        SearchButton_->setEnabled(true);
        Progress_->setValue(0);
    }
}

void TOxSearchList::CreateThread() {
    // The thread kind follows the protocol's dynamic type; a null or non-UDP protocol gets the
    // serial search.
    Udp_ = dynamic_cast<TOxUdp*>(Protocol_) != nullptr;
    if (Udp_) {
        Thread_ = std::make_unique<TUdpSearchThread>(Invoker_);
    } else {
        Thread_ = std::make_unique<TSearchTHread>(Invoker_);
    }
    ProgressPanel_->setVisible(!Udp_);
    BroadcastPanel_->setVisible(Udp_);
    // The events arrive as posted copies; those of a search stopped since, or of a dialog
    // gone since, are dropped.
    const int serial = SearchSerial_;
    // QPointer turns null once the dialog is destroyed. StopSearch raises SearchSerial_, so events
    // a replaced thread left queued fail the check: made at serial 3, stopped to 4, its events
    // compare 3 with 4 and are dropped.
    const QPointer<TOxSearchList> self(this);
    const auto current = [self, serial] { return self && self->SearchSerial_ == serial; };
    Thread_->SetOnSearchStart([self, current](uint32_t broadcast) {
        if (current()) self->OnSearchStart(broadcast);
    });
    Thread_->SetOnSearchResult([self, current](const TSearchResult& result) {
        if (current()) self->OnSearchResult(result);
    });
    Thread_->SetOnSearchDone([self, current](TSearchEnd end) {
        if (current()) self->OnSearchDone(end);
    });
}

void TOxSearchList::StopSearch() {
    if (!Thread_) return;
    // Raised before the join, so any event the thread posts while being stopped is already stale.
    ++SearchSerial_;
    // The search thread only posts to the GUI thread and never waits for it, and looks at
    // the stop between its requests, so joining it here waits for one request at most.
    Thread_->Stop();
    // Destroying the thread ends it; the next Search makes a fresh one through CreateThread.
    Thread_.reset();
    Searching_ = false;
    Status_->setText(QStringLiteral("Ready"));
    SearchButton_->setEnabled(true);
}

void TOxSearchList::accept() { done(mrOk); }

void TOxSearchList::reject() { done(mrCancel); }

void TOxSearchList::done(int result) {
    // Stopped before closing, so no event of the search reaches a closed dialog, and the result is
    // set only afterwards.
    StopSearch();
    QDialog::done(result);
}

void TOxSearchList::Search() {
    // StopSearch discards the thread, so a search after one was stopped needs a new one. Only the
    // source list is cleared; the chosen devices stay.
    if (!Thread_) CreateThread();
    Lists_.ClearSource();
    ShowLists();
    UpdateCounts();
    UpdateButtons();
    SearchButton_->setEnabled(false);
    if (Udp_) {
        // Udp_ and the thread's type are set together in CreateThread, so the cast matches the
        // object.
        static_cast<TUdpSearchThread&>(*Thread_).SetSearchAddress(LinkAddressText_);
        FoundCount_->setText(QStringLiteral("0"));
        Status_->setText(QStringLiteral("Busy"));
        BroadcastPanel_->show();
        ProgressPanel_->hide();
    } else {
        Progress_->setValue(0);
        CurrentAddress_->setText(QStringLiteral("0"));
        ProgressPanel_->show();
        BroadcastPanel_->hide();
    }
    // The protocol is handed over again on each search, so one set after the thread was made is
    // used.
    Searching_ = true;
    Thread_->SetProtocol(Protocol_);
    Thread_->Start();
}

void TOxSearchList::OnSearchStart(uint32_t broadcastAddress) {
    if (Udp_) BroadcastAddress_->setText(Text(AddressToString(broadcastAddress)));
    emit SearchStarted();
}

void TOxSearchList::OnSearchResult(const TSearchResult& result) {
    if (!Udp_) {
        // Only the serial search reports a node address worth following; the bar tracks it from 0
        // to 255.
        CurrentAddress_->setText(QString::number(result.CurrentAddress));
        Progress_->setValue(static_cast<int>(result.CurrentAddress));
    }
    // The lists are redrawn only when Offer reports that they changed.
    if (Lists_.Offer(result, !Udp_)) ShowLists();
    // The found count is the source list's length, not the number of results received.
    if (Udp_) FoundCount_->setText(QString::number(Lists_.Source().size()));
    UpdateCounts();
    UpdateButtons();
    emit ResultShown();
}

void TOxSearchList::OnSearchDone(TSearchEnd) {
    // Whatever ended the search (a link that would not open included), the dialog is
    // ready for the next one.
    Searching_ = false;
    Status_->setText(QStringLiteral("Ready"));
    SearchButton_->setEnabled(true);
    emit SearchDone();
}

void TOxSearchList::MoveSelected(bool toDestination) {
    QListWidget& from = toDestination ? *Source_ : *Destination_;
    // TDeviceLists returns the row to select in the list moved from, negative when none.
    const auto rows = SelectedRows(from);
    const int select = toDestination ? Lists_.MoveToDestination(rows) : Lists_.MoveToSource(rows);
    ShowLists();
    // Redrawing keeps the selection of rows still listed; it is cleared so only the returned row
    // ends up selected.
    from.clearSelection();
    if (select >= 0) from.setCurrentRow(select, QItemSelectionModel::ClearAndSelect);
    UpdateCounts();
    UpdateButtons();
}

void TOxSearchList::MoveAll(bool toDestination) {
    if (toDestination) {
        Lists_.MoveAllToDestination();
    } else {
        Lists_.MoveAllToSource();
    }
    ShowLists();
    UpdateCounts();
    UpdateButtons();
}

void TOxSearchList::ShowLists() {
    ShowLines(*Source_, Lists_.Source());
    ShowLines(*Destination_, Lists_.Destination());
}

void TOxSearchList::UpdateCounts() {
    SourceCount_->setText(QString::number(Source_->count()));
    DestinationCount_->setText(QString::number(Destination_->count()));
}

void TOxSearchList::UpdateButtons() {
    // Each arrow is enabled only while the list it takes rows from has any.
    const bool source = Source_->count() > 0;
    const bool destination = Destination_->count() > 0;
    Move_->setEnabled(source);
    MoveAll_->setEnabled(source);
    Back_->setEnabled(destination);
    BackAll_->setEnabled(destination);
}

}  // namespace ryvorn
