#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/AlertQueue.h"
#include "platform/test/TestAlerts.h"

namespace corvane::platform {
namespace {

using test::TestAlerts;

// Alerts asked for by several owners on one screen, with every answer
// written down as "<title> <index>[ <text>]".
class AlertQueueTest : public ::testing::Test {
 protected:
  AlertId ask(const std::string& title) {
    return queue.show(title, "m", {"OK", "Cancel"}, [this, title](size_t index) {
      answers.push_back(title + " " + std::to_string(index));
    });
  }

  std::string up() const { return screen.current ? screen.current->title : "(none)"; }

  TestAlerts screen;
  AlertQueue queue{screen};
  std::vector<std::string> answers;
};

TEST_F(AlertQueueTest, AlertsComeUpOneAtATimeInOrderAndEachAnswersOnce) {
  ask("a");
  queue.prompt("b", "m", "field", {"OK"}, [this](size_t index, const std::string& text) {
    answers.push_back("b " + std::to_string(index) + " " + text);
  });
  queue.actionSheet("c", "Cancel", {"Mail"},
                    [this](size_t index) { answers.push_back("c " + std::to_string(index)); });
  EXPECT_EQ(up(), "a");
  EXPECT_EQ(queue.waiting(), 2u);

  screen.choose(1);
  EXPECT_EQ(up(), "b");
  screen.choose(0, "typed");
  EXPECT_EQ(up(), "c");
  EXPECT_EQ(screen.current->kind, TestAlerts::Kind::ActionSheet);
  screen.choose(1);
  EXPECT_EQ(up(), "(none)");
  EXPECT_EQ(answers, (std::vector<std::string>{"a 1", "b 0 typed", "c 1"}));
}

// An owner that goes takes its alert with it, up or waiting; the others
// still come up and answer.
TEST_F(AlertQueueTest, TakingAnAlertAwayLetsTheOthersThrough) {
  const AlertId a = ask("a");
  ask("b");
  const AlertId c = ask("c");
  ask("d");

  queue.dismiss(c);
  queue.dismiss(a);
  EXPECT_EQ(up(), "b");
  screen.choose(0);
  EXPECT_EQ(up(), "d");
  queue.dismiss(a);  // long gone: changes nothing
  screen.choose(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"b 0", "d 1"}));
  EXPECT_EQ(queue.waiting(), 0u);
}

// An answer that asks again waits behind the alerts asked for before it.
TEST_F(AlertQueueTest, AQuestionAskedFromAnAnswerWaitsItsTurn) {
  queue.show("first", "m", {"OK"}, [this](size_t) {
    answers.push_back("first");
    ask("follow-up");
  });
  ask("other");
  screen.choose(0);
  EXPECT_EQ(up(), "other");
  screen.choose(0);
  EXPECT_EQ(up(), "follow-up");
  screen.choose(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"first", "other 0", "follow-up 1"}));
}

TEST_F(AlertQueueTest, AQueueThatGoesTakesItsAlertOffTheScreen) {
  TestAlerts own;
  {
    AlertQueue shortLived{own};
    shortLived.show("gone", "m", {"OK"}, [this](size_t) { answers.push_back("gone"); });
    ASSERT_TRUE(own.current);
  }
  EXPECT_FALSE(own.current);
  own.choose(0);
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace corvane::platform
