// One history: Ctrl+Z takes back each kind of edit made in the window (tracing, marks)
// and Ctrl+Y makes it again, the newest first whatever its kind; the band's "Undo" still
// takes back the last mark, and is an edit Ctrl+Z takes back in turn.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/blend_view/marks.h"
#include "app/tracing/trace_tools.h"
#include "platform/input.h"
#include "platform/recording_backend.h"
#include "support/app_driver.h"
#include "support/gui_fixture.h"
#include "support/tracing_band.h"

namespace {

// What the history reaches: the traces and the marks' places.
struct TWork {
  TTraces traces;
  std::vector<std::pair<float, float>> marks;
  bool operator==(const TWork&) const = default;
};

TWork Work() {
  TWork work{app.traces, {}};
  for (const auto& mark : app.marks) work.marks.emplace_back(mark->x, mark->y);
  return work;
}

// The cases of the table below drive the window through these.
class HistoryTest : public ::testing::Test {
 public:
  void SetUp() override {
    ShowBlankBlendView(driver);
  }
  void Key(int code, int modifiers = 0) {
    FeedKeyPress(code, modifiers);
    driver.Frame(900, 150, false);
  }
  void Tool(int column) { driver.Click(ColumnCentreX(column), kToolsY); }
  void TypeInto(int column, const std::string& text) {
    driver.Click(ColumnCentreX(column) + 31, kToolsY);
    for (const char c : text) {
      FeedKeyPress(std::toupper(static_cast<unsigned char>(c)));
      FeedTypedChar(c);
    }
    driver.Frame(ColumnCentreX(column) + 31, kToolsY, false);
    driver.Click(1019, kToolsY);  // beside the row's last field: it lets go of the keys and takes the text
  }
  void LayTrack() {
    driver.Click(110, 300);
    driver.Click(210, 300);
    Key(27);
  }
  void PlaceMark(int x, int y) {
    StartMark(0);
    driver.Click(x, y);
  }

  TRecordingBackend recorder;
  TAppDriver driver{&recorder};
};

TEST_F(HistoryTest, EachEditIsUndoneAndRedone) {
  struct Case {
    const char* name;
    std::function<void(HistoryTest&)> before;  // tracing on, then what the edit builds on
    std::function<void(HistoryTest&)> edit;
  };
  const std::vector<Case> cases = {
      {"a track laid", [](HistoryTest&) {}, [](HistoryTest& t) { t.LayTrack(); }},
      {"a via placed", [](HistoryTest&) {}, [](HistoryTest& t) { t.Tool(kViaColumn); t.driver.Click(300, 300); }},
      {"a pad placed", [](HistoryTest&) {}, [](HistoryTest& t) { t.Tool(kPadColumn); t.driver.Click(300, 300); }},
      {"a via dragged with its joint, in one step",
       [](HistoryTest& t) {
         t.LayTrack();
         t.Tool(kViaColumn);
         t.driver.Click(210, 300);
         t.Tool(kSelectColumn);
       },
       [](HistoryTest& t) { t.driver.Drag(210, 300, 260, 350, 10); }},
      {"a track deleted",
       [](HistoryTest& t) {
         t.LayTrack();
         t.Tool(kSelectColumn);
         t.driver.Click(160, 300);
       },
       [](HistoryTest& t) { t.Key(127); }},
      {"a net named",
       [](HistoryTest& t) {
         t.LayTrack();
         t.Tool(kSelectColumn);
         t.driver.Click(160, 300);
       },
       [](HistoryTest& t) {
         t.TypeInto(kNetColumn, "GND");
         t.driver.Click(ColumnCentreX(kNameColumn), kToolsY);
       }},
      {"the board's size typed", [](HistoryTest&) {}, [](HistoryTest& t) { t.TypeInto(kSizeColumn, "100 x 80"); }},
      {"a mark placed", [](HistoryTest& t) { t.Key('T'); }, [](HistoryTest& t) { t.PlaceMark(400, 400); }},
      {"a mark taken back by the band's Undo",
       [](HistoryTest& t) {
         t.Key('T');
         t.PlaceMark(400, 400);
         t.PlaceMark(450, 420);
       },
       [](HistoryTest&) { UndoMark(); }},
  };
  for (const Case& c : cases) {
    app.traces = {};
    app.marks.clear();
    app.history = {};
    TracesReplaced();
    if (!app.tracing.on) Key('T');
    Tool(kTrackColumn);
    c.before(*this);
    const TWork start = Work();
    c.edit(*this);
    const TWork edited = Work();
    ASSERT_FALSE(edited == start) << c.name << ": the edit changed nothing";
    Key('Z', kModCtrl);
    EXPECT_TRUE(Work() == start) << c.name << ": Ctrl+Z";
    Key('Y', kModCtrl);
    EXPECT_TRUE(Work() == edited) << c.name << ": Ctrl+Y";
    Key('Z', kModCtrl);
    EXPECT_TRUE(Work() == start) << c.name << ": Ctrl+Z again";
  }
}

TEST_F(HistoryTest, TheNewestEditIsUndoneFirstWhateverItsKindAndANewEditForgetsTheUndone) {
  Key('T');
  LayTrack();
  const TWork traced = Work();
  Key('T');
  PlaceMark(400, 400);
  const TWork marked = Work();
  Key('T');
  Tool(kViaColumn);
  driver.Click(300, 300);
  Key('Z', kModCtrl);
  EXPECT_TRUE(Work() == marked);
  Key('Z', kModCtrl);
  EXPECT_TRUE(Work() == traced);
  Key('Z', kModCtrl);
  EXPECT_TRUE(Work() == TWork{});
  Key('Z', kModCtrl);  // nothing left: nothing happens
  EXPECT_TRUE(Work() == TWork{});
  Key('Y', kModCtrl);
  EXPECT_TRUE(Work() == traced);
  driver.Click(320, 320);  // a new via: the mark and the first via cannot be made again
  const TWork branched = Work();
  Key('Y', kModCtrl);
  EXPECT_TRUE(Work() == branched);
  EXPECT_EQ(app.traces.vias.size(), 1u);
  EXPECT_TRUE(app.marks.empty());
}

TEST_F(HistoryTest, TheNetsFollowUndoAndRedo) {
  Key('T');
  LayTrack();
  Tool(kViaColumn);
  driver.Click(210, 300);
  ASSERT_EQ(CurrentNets().NetOf({TItemRef::TKind::Track, 0}), CurrentNets().NetOf({TItemRef::TKind::Via, 0}));
  Key('Z', kModCtrl);
  EXPECT_EQ(CurrentNets().viaNet.size(), 0u);
  EXPECT_EQ(CurrentNets().Unconnected(), (std::vector<TItemRef>{{TItemRef::TKind::Track, 0}}));
  Key('Y', kModCtrl);
  EXPECT_TRUE(CurrentNets().Unconnected().empty());
}

}  // namespace
