// Session tokens, the rules a session's replay must pass, and the comparison
// of two demos of one session.
#include <gtest/gtest.h>

#include "demo/format/demo_file.h"
#include "programs/vantorel-scores/session/SessionTokens.h"
#include "programs/vantorel-scores/verify/SameGame.h"
#include "programs/vantorel-scores/verify/SessionRules.h"

namespace scores {
namespace {

TEST(SessionTokensTest, OnlyTheKeysOwnTokensAreTakenBack) {
  SessionTokens tokens("the key");
  IssuedSession issued = tokens.Issue(1'700'000'000'123, 300'000);
  EXPECT_LE(issued.token.size(), 128u);
  EXPECT_EQ(
      issued.token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-"),
      std::string::npos);
  auto back = tokens.Check(issued.token);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, issued.session.id);
  EXPECT_EQ(back->seed, issued.session.seed);
  EXPECT_EQ(back->expiresMs, issued.session.expiresMs);
  EXPECT_NE(tokens.Issue(0, 1).session.id, issued.session.id);

  // The token spells its seed in decimal between dots. Flipping the lowest bit, as from 76 to 77,
  // keeps the number of digits, so the altered token still has the right form and only the check
  // against the key can refuse it.
  std::string seed = "." + std::to_string(issued.session.seed) + ".";
  std::string otherSeed = "." + std::to_string(issued.session.seed ^ 1) + ".";
  std::string reseeded = issued.token;
  reseeded.replace(reseeded.find(seed), seed.size(), otherSeed);
  std::string flipped = issued.token;
  // The last character is swapped for another letter of the allowed set, so neither length nor
  // alphabet gives the change away.
  flipped.back() = flipped.back() == 'A' ? 'B' : 'A';
  for (const std::string& bad :
       {flipped, reseeded, issued.token + "x", std::string("s1."), std::string("s1"), std::string(""),
        std::string("s1...."), std::string(200, 'a'), "s2" + issued.token.substr(2),
        issued.token.substr(0, issued.token.rfind('.'))})
    EXPECT_FALSE(tokens.Check(bad)) << bad;
  EXPECT_FALSE(SessionTokens("another key").Check(issued.token));
}

// A verdict that passes every rule against Facts: seed and start tick are the session's 77, the
// version is the tool's, and the 60 s span fits into the 100 s between issue and arrival. The
// cases below each spoil one thing.
Verdict Replayed() {
  Verdict verdict;
  verdict.verified = true;
  verdict.game = "1.0.0";
  verdict.rounds = {300, -5, 900};
  verdict.seed = 77;
  verdict.startTick = 77;
  verdict.spanMs = 60'000;
  verdict.pacingKnown = true;
  verdict.session = "token";
  return verdict;
}

RuleFacts Facts() {
  RuleFacts facts;
  facts.toolVersion = "1.0.0";
  // Issued at 1,000,000; expires 300 s later; arrives 100 s after issue.
  facts.session = Session{"id", 77, 1'000'000, 1'300'000, ""};
  facts.arrivedMs = 1'100'000;
  facts.replaySession = "id";
  return facts;
}

TEST(SessionRulesTest, EachRuleRefusesWithItsReason) {
  struct Case {
    const char* what;
    void (*change)(Verdict&, RuleFacts&);
    std::string reason;  // "" for listed
  };
  // The start of play is the arrival less the span. Arriving at 1,361,000 with a 60,000 ms span
  // means a start at 1,301,000, 1 s after the expiry at 1,300,000; arriving at 1,366,000 means 6 s
  // after. The span has a similar allowance over the 100 s available: 104 s passes and 106 s does
  // not.
  const Case cases[] = {
      {"as played", [](Verdict&, RuleFacts&) {}, ""},
      {"another version", [](Verdict& v, RuleFacts&) { v.game = "0.9"; }, "version 0.9"},
      {"slow motion", [](Verdict& v, RuleFacts&) { v.pacingVerdict = "played in slow motion: x"; },
       "played in slow motion: x"},
      {"no pacing", [](Verdict& v, RuleFacts&) { v.pacingKnown = false; },
       "did not report the game's pacing"},
      {"seed", [](Verdict& v, RuleFacts&) { v.seed = 78; }, "not seeded with its session's seed"},
      {"start tick", [](Verdict& v, RuleFacts&) { v.startTick = 78; }, "start tick 78"},
      {"other session", [](Verdict&, RuleFacts& f) { f.replaySession = "?"; },
       "did not find the demo's session"},
      {"unknown session", [](Verdict&, RuleFacts& f) { f.session->issuedMs = 0; }, "no record"},
      // Began 1 s after the expiry: within the allowance; 6 s after: not.
      {"began just after expiry", [](Verdict&, RuleFacts& f) { f.arrivedMs = 1'361'000; }, ""},
      {"began after expiry", [](Verdict&, RuleFacts& f) { f.arrivedMs = 1'366'000; }, "expired"},
      {"span just fits", [](Verdict& v, RuleFacts&) { v.spanMs = 104'000; }, ""},
      {"span too long", [](Verdict& v, RuleFacts&) { v.spanMs = 106'000; }, "longer than the 100.0 s"},
      {"round beyond", [](Verdict&, RuleFacts& f) { f.roundAsked = 4; },
       "no finished round 4 (it finished 3)"},
  };
  for (const Case& c : cases) {
    Verdict verdict = Replayed();
    RuleFacts facts = Facts();
    c.change(verdict, facts);
    Verdict judged = ApplySessionRules(verdict, facts);
    EXPECT_EQ(judged.verified, c.reason.empty()) << c.what << ": " << judged.reason;
    // Every string contains the empty one, so the search for a reason says something only when a
    // reason is expected.
    if (!c.reason.empty()) {
      EXPECT_NE(judged.reason.find(c.reason), std::string::npos) << c.what << ": " << judged.reason;
    }
  }
}

TEST(SessionRulesTest, TheRoundPutForwardIsNamedOrTheLast) {
  RuleFacts facts = Facts();
  Verdict last = ApplySessionRules(Replayed(), facts);
  // Rounds are numbered from 1. With no round asked for, the last of the three is taken; round 2
  // is then the -5, so a negative score can be put forward too.
  EXPECT_EQ((std::pair{last.roundNo, last.score}), (std::pair<std::int64_t, std::int64_t>{3, 900}));
  facts.roundAsked = 2;
  Verdict second = ApplySessionRules(Replayed(), facts);
  EXPECT_EQ((std::pair{second.roundNo, second.score}), (std::pair<std::int64_t, std::int64_t>{2, -5}));
  // Practice: no session rules, the round still chosen.
  facts.session.reset();
  Verdict practice = Replayed();
  // Unknown pacing would refuse a session's replay, so passing here shows that the rules are
  // skipped without a session.
  practice.pacingKnown = false;
  EXPECT_TRUE(ApplySessionRules(practice, facts).verified);
}

// Builds the bytes of a small demo with a clock reading every 33 ms and regular checks. variant is
// added to the value of each check, so two demos with different variants disagree from their first
// check on.
std::string DemoOf(std::uint32_t frames, std::uint64_t variant, std::vector<demo::Round> rounds) {
  demo::Demo made;
  made.header.game = "1.0.0";
  made.header.build = "linux";
  made.header.startTick = 77;
  made.header.recorded = "2026-12-16T06:00:00Z";
  demo::ClockWriter clock;
  for (std::uint32_t i = 0; i < frames; ++i) clock.Add(1000 + 33 * i);
  made.channels[demo::ClockChannel] = clock.Finish();
  demo::ChannelWriter checks(&made.channels[demo::CheckChannel]);
  std::uint32_t previous = 0;
  for (std::uint32_t frame = demo::checkEvery;; frame += demo::checkEvery) {
    // The last check falls on the final frame even when that cuts the interval short. With a check
    // every 30 frames, 75 frames give checks at 30, 60 and 75, and 150 frames give five.
    if (frame > frames) frame = frames;
    demo::WriteCheck(checks, previous, demo::Check{frame, frame * 7919 + variant, 0, 3, 10});
    ++made.trailer.checks;
    previous = frame;
    if (frame == frames) break;
  }
  made.trailer.frames = frames;
  made.trailer.rounds = std::move(rounds);
  return demo::WriteDemo(made);
}

TEST(SameGameTest, DemosOfOneGameAgreeOnWhatTheyShare) {
  // The check at frame 75 has no counterpart in a demo of 150 frames, whose checks fall at 30, 60,
  // 90, 120 and 150. The two must still agree, in either order, so a check or a round that one
  // demo alone has is no disagreement.
  std::string first = DemoOf(75, 0, {{100, 0, false}});
  EXPECT_EQ(Disagreement(first, DemoOf(150, 0, {{100, 0, false}, {-5, 0, true}})), "");
  EXPECT_EQ(Disagreement(DemoOf(150, 0, {{100, 0, false}, {-5, 0, true}}), first), "");
  EXPECT_NE(Disagreement(first, DemoOf(150, 1, {{100, 0, false}})).find("differs at frame 30"),
            std::string::npos);
  // All the checks the two share are equal here, so the differing score has to be found by
  // comparing the rounds.
  EXPECT_NE(Disagreement(first, DemoOf(150, 0, {{101, 0, false}})).find("round 1 differs"),
            std::string::npos);
  EXPECT_NE(Disagreement(first, "VANTOREL DEMO 1\nnot a demo").find("cannot be compared"), std::string::npos);
}

}  // namespace
}  // namespace scores
