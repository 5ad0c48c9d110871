// Which machine a view's calls serve when its archive names a host: its
// archive constructor and its hooks read that host, its children too, while
// a view whose archive names none, and every call outside a view's hooks,
// serve the machine the process watches. The process here watches this
// machine (no SORVANE_NODE).

#include "LoopbackServer.h"

#include <Archivable.h>
#include <ArchivedMachine.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <testing/Offscreen.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr char kThreeProcessors[] = "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 10\n"
                                    "node_cpu_seconds_total{cpu=\"1\",mode=\"user\"} 20\n"
                                    "node_cpu_seconds_total{cpu=\"2\",mode=\"idle\"} 20\n";
constexpr char kTwoProcessors[] = "node_cpu_seconds_total{cpu=\"0\",mode=\"user\"} 5\n"
                                  "node_cpu_seconds_total{cpu=\"1\",mode=\"idle\"} 5\n";

int32 ProcessorCount() {
    auto info = std::make_unique<system_info>();
    return get_system_info(info.get()) == B_OK ? info->cpu_count : -1;
}

} // namespace

// A view that counts the processors its calls see, as the monitor does.
class CountingView : public BView {
public:
    explicit CountingView(BMessage* archive) : BView(archive), built(ProcessorCount()) {}
    CountingView()
        : BView(BRect(0, 0, 9, 9), "counting", B_FOLLOW_NONE, B_PULSE_NEEDED),
          built(ProcessorCount()) {}

    // Out of line, so that the program exports the symbol a host looks for.
    static BArchivable* Instantiate(BMessage* archive);

    void AttachedToWindow() override { attached = ProcessorCount(); }
    void Pulse() override { pulsed = ProcessorCount(); }
    void MessageReceived(BMessage* message) override {
        if (message->what == 'coun')
            received = ProcessorCount();
        else
            BView::MessageReceived(message);
    }

    int32 built;
    int32 attached = 0;
    int32 pulsed = 0;
    int32 received = 0;
};

BArchivable* CountingView::Instantiate(BMessage* archive) {
    return validate_instantiation(archive, "CountingView") ? new CountingView(archive) : nullptr;
}

namespace {

class ViewMachine : public testing::Test {
protected:
    void SetUp() override {
        BPrivate::Testing::UseOffscreenDisplay(640, 480);
        local = ProcessorCount();
        ASSERT_GT(local, 0);
        ASSERT_NE(local, 3) << "the test tells hosts apart by their processor counts";
        ASSERT_NE(local, 2) << "the test tells hosts apart by their processor counts";
    }

    // The archive of a counting view, naming address when it is not NULL.
    static BMessage Archive(const char* address) {
        CountingView view;
        BMessage archive;
        EXPECT_EQ(view.Archive(&archive, true), B_OK);
        if (address != nullptr) {
            std::string problem;
            EXPECT_EQ(archive_machine(&archive, address, &problem), B_OK) << problem;
            EXPECT_EQ(wait_for_archived_machine(&archive, 3000000), B_OK);
        }
        return archive;
    }

    static CountingView* Make(BMessage archive) {
        return dynamic_cast<CountingView*>(instantiate_object(&archive));
    }

    int32 local = 0;
};

TEST_F(ViewMachine, EachViewsConstructionAndHooksServeTheHostItsArchiveNames) {
    LoopbackServer three(HttpReply("200 OK", kThreeProcessors));
    LoopbackServer two(HttpReply("200 OK", kTwoProcessors));
    CountingView* first = Make(Archive(three.Address().c_str()));
    CountingView* second = Make(Archive(two.Address().c_str()));
    CountingView* plain = Make(Archive(nullptr));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(first->built, 3);
    EXPECT_EQ(second->built, 2);
    EXPECT_EQ(plain->built, local);
    // Once the construction is over, calls serve this machine again.
    EXPECT_EQ(ProcessorCount(), local);

    // A child of a view that watches a host serves that host too.
    auto* child = new CountingView;
    first->AddChild(child);
    BWindow* window =
        new BWindow(BRect(0, 0, 99, 99), "machines", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->Lock();
    window->AddChild(first);
    window->AddChild(second);
    window->AddChild(plain);
    BPrivate::Testing::Pulse(window);
    EXPECT_EQ(first->attached, 3);
    EXPECT_EQ(second->attached, 2);
    EXPECT_EQ(plain->attached, local);
    EXPECT_EQ(first->pulsed, 3);
    EXPECT_EQ(child->pulsed, 3);
    EXPECT_EQ(second->pulsed, 2);
    EXPECT_EQ(plain->pulsed, local);
    // A child added once its parent is in the window too.
    auto* late = new CountingView;
    first->AddChild(late);
    EXPECT_EQ(late->attached, 3);
    BMessage count('coun');
    window->DispatchMessage(&count, child);
    EXPECT_EQ(child->received, 3);
    window->DispatchMessage(&count, plain);
    EXPECT_EQ(plain->received, local);
    EXPECT_EQ(ProcessorCount(), local);
    window->Quit();
}

TEST_F(ViewMachine, AnArchiveKeepsItsHostAndOneWithoutIsWhatItWasBefore) {
    LoopbackServer three(HttpReply("200 OK", kThreeProcessors));
    const BMessage plainArchive = Archive(nullptr);
    std::unique_ptr<CountingView> plain(Make(plainArchive));
    ASSERT_NE(plain, nullptr);
    BMessage again;
    ASSERT_EQ(plain->Archive(&again, true), B_OK);
    EXPECT_EQ(again.FlattenedSize(), plainArchive.FlattenedSize());
    std::string key, problem;
    EXPECT_EQ(archived_machine_key(&again, &key, &problem), B_OK);
    EXPECT_EQ(key, "");

    // The credentials never reach the archive; the host does, and comes back.
    BMessage named = Archive(nullptr);
    const std::string address = "http://user:secret@127.0.0.1:" + std::to_string(three.Port());
    ASSERT_EQ(archive_machine(&named, address.c_str(), &problem), B_OK);
    std::unique_ptr<CountingView> remote(Make(named));
    ASSERT_NE(remote, nullptr);
    BMessage kept;
    ASSERT_EQ(remote->Archive(&kept, true), B_OK);
    const char* field = nullptr;
    ASSERT_EQ(kept.FindString("_host", &field), B_OK);
    EXPECT_EQ(std::string(field).find("secret"), std::string::npos) << field;
    EXPECT_EQ(std::string(field).find("user"), std::string::npos) << field;
    EXPECT_EQ(archived_machine_key(&kept, &key, &problem), B_OK);
    EXPECT_EQ(key, "127.0.0.1:" + std::to_string(three.Port()));
}

TEST_F(ViewMachine, AnAddressThatNamesNoHostIsRefusedAndAFieldThatNamesNoneServesNoMachine) {
    BMessage archive = Archive(nullptr);
    std::string problem;
    EXPECT_EQ(archive_machine(&archive, "nas:99999", &problem), B_BAD_VALUE);
    EXPECT_FALSE(problem.empty());
    std::string key;
    EXPECT_EQ(archived_machine_key(&archive, &key, &problem), B_OK) << "the archive is unchanged";

    archive.AddString("_host", "ftp://nas");
    EXPECT_EQ(archived_machine_key(&archive, &key, &problem), B_BAD_VALUE);
    EXPECT_EQ(wait_for_archived_machine(&archive, 0), B_BAD_VALUE);
    std::unique_ptr<CountingView> view(Make(archive));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->built, -1);
    // The field is kept as it was.
    BMessage again;
    ASSERT_EQ(view->Archive(&again, true), B_OK);
    const char* field = nullptr;
    ASSERT_EQ(again.FindString("_host", &field), B_OK);
    EXPECT_STREQ(field, "ftp://nas");
}

// With a Prometheus server named, an archive keeps the instance label as it
// is, and its key is that value with its control bytes escaped. The server is
// read once per process, so the case runs in a child.
void ArchiveAnInstance() {
    setenv("SORVANE_PROMETHEUS", "http://127.0.0.1:1", 1);
    CountingView view;
    BMessage archive;
    std::string problem, key;
    if (view.Archive(&archive, true) != B_OK ||
        archive_machine(&archive, "Rack 1 \"nas\"\x01", &problem) != B_OK)
        exit(1);
    const char* field = nullptr;
    if (archive.FindString("_host", &field) != B_OK || std::string(field) != "Rack 1 \"nas\"\x01")
        exit(2);
    if (archived_machine_key(&archive, &key, &problem) != B_OK || key != "Rack 1 \"nas\"\\x01")
        exit(3);
    exit(archive_machine(&archive, "", &problem) == B_BAD_VALUE ? 0 : 4);
}

TEST_F(ViewMachine, ThroughAServerAnArchiveKeepsTheInstanceAsItIs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ArchiveAnInstance(), testing::ExitedWithCode(0), "");
}

TEST_F(ViewMachine, AHostThatNeverAnsweredIsWaitedForOnlyAsLongAsAsked) {
    BMessage archive = Archive(nullptr);
    std::string problem;
    const std::string address = "127.0.0.1:" + std::to_string(ClosedPort());
    ASSERT_EQ(archive_machine(&archive, address.c_str(), &problem), B_OK);
    const bigtime_t start = system_time();
    EXPECT_EQ(wait_for_archived_machine(&archive, 300000), B_TIMED_OUT);
    EXPECT_LT(system_time() - start, 2000000);
}

} // namespace
