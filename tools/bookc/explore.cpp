#include "tools/bookc/explore.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shell/reader_internals.h"
#include "tools/bookc/analysis.h"
#include "tools/bookc/cp1252.h"
#include "tools/bookc/json.h"
#include "tools/bookc/locked_session.h"
#include "tools/bookc/markup.h"
#include "tools/bookc/preview.h"

using qm::internal::Inside;

namespace bookc {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Every page build starts from this generator state, so what a page draws while it is built
// is the same in every run of the search.
constexpr uint32_t kBuildSeed = 0x51ed2701u;
// The reader's generator: state = state * multiplier + increment, the result bits 16 to 30.
constexpr uint32_t kRandomMultiplier = 214013u;
constexpr uint32_t kRandomIncrement = 2531011u;
constexpr int kRandomShift = 16;
// States are expanded in blocks of this many, in order; each block's results are merged in
// order, so threads change only the speed.
constexpr size_t kBlockSize = 2048;
constexpr uint32_t kNoState = UINT32_MAX;
// A snapshot field of a state made by a worker names a snapshot the merge has not seen yet.
constexpr uint32_t kNewSnapshot = 0x80000000u;
constexpr int kProbabilitySweeps = 200;
constexpr double kProbabilityTolerance = 1e-12;
constexpr size_t kReportedSteps = 60;
// A variable kept in every combination by a focused search has at most this many values.
constexpr int kMaxFocusValues = 6;

// The menu's side pages a reader can open from any story page.
constexpr struct {
  int command;
  const char* label;
} kMenuPages[] = {
    {qm::command::kInformation, "Information"}, {qm::command::kRestart, "Restart"},
    {qm::command::kObjective, "Objective"},     {qm::command::kHints, "Hints"},
    {qm::command::kCredits, "Credits"},
};

constexpr uint32_t InverseOf(uint32_t a) {
  uint32_t x = a;  // Newton's iteration doubles the correct low bits each step
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
static_assert(InverseOf(kRandomMultiplier) * kRandomMultiplier == 1u);

// The generator state after which NextRandom returns `raw` (0 to 32767).
uint32_t SeedGiving(int raw) {
  const uint32_t next = static_cast<uint32_t>(raw) << kRandomShift;
  return (next - kRandomIncrement) * InverseOf(kRandomMultiplier);
}

uint64_t Hash(std::span<const uint8_t> bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

void PutInt16(Bytes* out, int v) {
  out->push_back(static_cast<uint8_t>(v & 0xff));
  out->push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void PutUint32(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
int GetInt16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint32_t GetUint32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A state's bytes:
//   current paragraph (int16), return paragraph (int16), story mode (1 byte),
//   the count n of variables with a non-zero byte, then n times (variable, flag, state),
//   the mask of enabled restart points (uint16), then for each enabled point in order its
//   paragraph reference (int16) and the number of its snapshot (uint32).
// Snapshots are kept once each in a table of their own. A disabled restart point's snapshot
// and paragraph are left out: nothing can show them before the point is recorded again.
// The Next and Prev targets are not stored: the page build sets them from the state.
struct DecodedState {
  int paragraph = 0;
  int returnParagraph = 0;
  bool story = true;
  qm::VariableBytes variables[qm::kMaxVariables] = {};
  uint16_t enabled = 0;
  int16_t restartParagraph[qm::kMaxRestartPoints] = {};
  uint32_t snapshot[qm::kMaxRestartPoints] = {};
};

constexpr size_t kHeaderBytes = 6;

int ParagraphOf(std::span<const uint8_t> key) { return GetInt16(key.data()); }
bool StoryOf(std::span<const uint8_t> key) { return key[4] != 0; }

void Decode(std::span<const uint8_t> key, DecodedState* s) {
  const uint8_t* p = key.data();
  s->paragraph = GetInt16(p);
  s->returnParagraph = GetInt16(p + 2);
  s->story = p[4] != 0;
  const int n = p[5];
  p += kHeaderBytes;
  for (auto& v : s->variables) v = qm::VariableBytes{};
  for (int i = 0; i < n; ++i, p += 3) s->variables[p[0]] = qm::VariableBytes{p[1], p[2]};
  s->enabled = static_cast<uint16_t>(p[0] | (p[1] << 8));
  p += 2;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    if ((s->enabled & (1u << k)) == 0) continue;
    s->restartParagraph[k] = static_cast<int16_t>(GetInt16(p));
    s->snapshot[k] = GetUint32(p + 2);
    p += 6;
  }
}

// Offsets of the snapshot fields in a key, so the merge can rewrite them.
std::vector<size_t> SnapshotFields(std::span<const uint8_t> key) {
  std::vector<size_t> fields;
  size_t at = kHeaderBytes + 3 * static_cast<size_t>(key[5]);
  const int enabled = key[at] | (key[at + 1] << 8);
  at += 2;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    if ((enabled & (1 << k)) == 0) continue;
    fields.push_back(at + 2);
    at += 6;
  }
  return fields;
}

using Snapshot = std::array<uint8_t, qm::kSnapshotSize>;

// The distinct restart snapshots. Read by every worker while a block is expanded; grown
// only by the merge between blocks.
class SnapshotTable {
 public:
  uint32_t Find(const Snapshot& s) const {
    const auto it = index_.find(Hash(s));
    if (it == index_.end()) return kNoState;
    for (uint32_t id : it->second) {
      if (snapshots_[id] == s) return id;
    }
    return kNoState;
  }
  uint32_t Intern(const Snapshot& s) {
    const uint32_t found = Find(s);
    if (found != kNoState) return found;
    const auto id = static_cast<uint32_t>(snapshots_.size());
    snapshots_.push_back(s);
    index_[Hash(s)].push_back(id);
    return id;
  }
  const Snapshot& operator[](uint32_t id) const { return snapshots_[id]; }
  size_t size() const { return snapshots_.size(); }
  size_t MemoryBytes() const { return snapshots_.size() * (sizeof(Snapshot) + 32); }

 private:
  std::vector<Snapshot> snapshots_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> index_;
};

// Every state found, its bytes in one arena, deduplicated through an open-addressing table
// of 64-bit hashes (the bytes are compared on a hash match).
class StateTable {
 public:
  // The state's number and whether it is new.
  std::pair<uint32_t, bool> Insert(std::span<const uint8_t> key) {
    if ((count() + 1) * 2 > slots_.size()) Grow();
    const uint64_t hash = Hash(key);
    size_t i = hash & (slots_.size() - 1);
    for (;; i = (i + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[i];
      if (slot == 0) break;
      const uint32_t id = slot - 1;
      if (hashes_[id] == hash && std::ranges::equal(Key(id), key)) return {id, false};
    }
    const auto id = static_cast<uint32_t>(count());
    slots_[i] = id + 1;
    hashes_.push_back(hash);
    arena_.insert(arena_.end(), key.begin(), key.end());
    offsets_.push_back(arena_.size());
    return {id, true};
  }
  uint32_t Find(std::span<const uint8_t> key) const {
    if (slots_.empty()) return kNoState;
    const uint64_t hash = Hash(key);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const uint32_t slot = slots_[i];
      if (slot == 0) return kNoState;
      if (hashes_[slot - 1] == hash && std::ranges::equal(Key(slot - 1), key)) return slot - 1;
    }
  }
  std::span<const uint8_t> Key(uint32_t id) const {
    return {arena_.data() + offsets_[id], offsets_[id + 1] - offsets_[id]};
  }
  size_t count() const { return offsets_.size() - 1; }
  size_t MemoryBytes() const {
    return arena_.capacity() + offsets_.capacity() * sizeof(uint64_t) +
           hashes_.capacity() * sizeof(uint64_t) + slots_.capacity() * sizeof(uint32_t);
  }

 private:
  void Grow() {
    std::vector<uint32_t> slots(std::max<size_t>(slots_.size() * 2, 1024), 0);
    for (uint32_t id = 0; id < count(); ++id) {
      size_t i = hashes_[id] & (slots.size() - 1);
      while (slots[i] != 0) i = (i + 1) & (slots.size() - 1);
      slots[i] = id + 1;
    }
    slots_.swap(slots);
  }

  Bytes arena_;
  std::vector<uint64_t> offsets_{0};
  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> slots_;
};

// A state a choice leads to, as a worker saw it.
struct Successor {
  Bytes key;                        // snapshot fields may name new snapshots
  std::vector<Snapshot> snapshots;  // the new ones, numbered kNewSnapshot + index
  std::string label;                // the choice, UTF-8
  double weight = 0;                // its share of a uniformly random reader's next step
  bool self = false;                // the state itself (nothing changed)
};

// What expanding one state found.
struct Expansion {
  std::vector<std::string> errorBoxes;  // UTF-8, in order, without repeats
  bool ending = false;
  bool deadEnd = false;
  bool selfLoop = false;
  bool randomBuild = false;
  bool variant = false;
  std::vector<std::string> pageTexts;  // the distinct texts the page showed
  std::vector<Successor> successors;
};

// The ways out of a page.
struct Choice {
  enum Kind { Page, Answer, Toolbar, Menu };
  Kind kind = Page;
  int id = 0;        // command id, toolbar position, edit box index
  std::string text;  // Answer: the typed text (Windows-1252)
  int roll = 0;      // > 0: the roll the reader's generator is made to give
  std::string label;
  double weight = 0;
  bool pageChoice = false;  // a control of the page or Next (not a menu or toolbar trip)
};

std::string Bracketed(const std::string& text) { return "[" + text + "]"; }

// One thread's reader: it loads a state, builds its page and follows its choices.
class Worker {
 public:
  Worker(const BookSource& source, const qm::Book& book, const SnapshotTable& snapshots,
         const std::vector<int>& drawRanges, int variantsParagraph)
      : source_(source),
        book_(book),
        snapshots_(snapshots),
        drawRanges_(drawRanges),
        variantsParagraph_(variantsParagraph) {
    parentSnapshot_.fill(kNoState);
  }

  bool Open(std::string* error) {
    session_ = std::make_unique<LockedSession>(book_, "");
    qm::Session& s = **session_;
    s.platform().recording = false;
    Inside(s.reader()).nav.SpecialPage = qm::special::kNone;
    Inside(s.reader()).pageScript.SeedRandom(kBuildSeed);
    s.platform().beforeRepaint = [this] { Capture(); };
    s.duringMessageBox = [this](qm::Session&, const qm::SessionMessage& message) {
      if (message.yesNo || !building_) return;
      const std::string text = Windows1252ToUtf8(message.text);
      if (std::find(errors_.begin(), errors_.end(), text) == errors_.end()) {
        errors_.push_back(text);
      }
    };
    capturing_ = true;
    if (!session_->Start()) {
      *error = "the reader did not start";
      return false;
    }
    return true;
  }

  // The state the reader went to last (after Open: the start at paragraph 2).
  Successor TakeCapture() { return std::move(captured_); }

  // Starts at restart point k as the restart page does; the state it goes to.
  bool RestartRoot(int k, Successor* root, std::string* error) {
    parentSnapshot_.fill(kNoState);
    captured_ = Successor{};
    capturing_ = true;
    if (!StartFromRestartPoint(**session_, k, error)) return false;
    *root = TakeCapture();
    return !root->key.empty();
  }

  // Goes back to restart point k from a state that recorded it, through the restart page;
  // the state it goes to.
  bool RestartFrom(std::span<const uint8_t> key, int k, Successor* root) {
    Load(key, kBuildSeed);
    qm::Session& s = session();
    s.Command(qm::command::kRestart);
    const qm::ScriptState& script = Inside(s.reader()).script;
    for (int i = 0; i < script.hotwordCount && i < qm::kMaxHotwords; ++i) {
      const qm::Hotword& h = script.HotwordTable[i];
      if (h.kind != 'u' || h.variable != k || h.controlId == 0) continue;
      captured_ = Successor{};
      capturing_ = true;
      s.Command(h.controlId);
      capturing_ = false;
      *root = TakeCapture();
      if (!s.running()) {
        std::string ignored;
        Open(&ignored);
        return false;
      }
      return !root->key.empty();
    }
    return false;
  }

  Expansion Expand(std::span<const uint8_t> key);

 private:
  qm::Session& session() { return **session_; }
  void Load(std::span<const uint8_t> key, uint32_t buildSeed);
  void FollowChoices(std::span<const uint8_t> key, uint32_t buildSeed, const std::string& drawn,
                     double share, Expansion* e, bool* anyPageChoice, bool* allBack);
  void Capture();
  void Encode(Successor* out);
  std::vector<Choice> CollectChoices();
  void AddRolls(const qm::Hotword& h, Choice base, std::vector<Choice>* choices) const;
  void Perform(const Choice& choice);
  bool IsEnding(int paragraph) const {
    const ParagraphSource* p = source_.Paragraph(paragraph);
    return p != nullptr && p->ending;
  }

  const BookSource& source_;
  const qm::Book& book_;
  const SnapshotTable& snapshots_;
  const std::vector<int>& drawRanges_;  // per paragraph: the values its first draw can take
  int variantsParagraph_;
  std::unique_ptr<LockedSession> session_;
  bool building_ = false;   // the loaded state's page is being built: its boxes count
  bool capturing_ = false;  // a choice is being made: the next rebuild's state is kept
  Successor captured_;
  std::vector<std::string> errors_;
  std::array<uint32_t, qm::kMaxRestartPoints> parentSnapshot_{};
  DecodedState decoded_;
};

void Worker::Capture() {
  if (!capturing_ || !Inside(session().reader()).nav.RebuildPending) return;
  captured_ = Successor{};
  Encode(&captured_);
}

void Worker::Encode(Successor* out) {
  const qm::Reader& r = session().reader();
  Bytes& key = out->key;
  key.clear();
  PutInt16(&key, Inside(r).nav.CurrentParagraph);
  PutInt16(&key, Inside(r).nav.ReturnParagraph);
  key.push_back(Inside(r).nav.StoryMode ? 1 : 0);
  key.push_back(0);
  int n = 0;
  for (int v = 0; v < qm::kMaxVariables; ++v) {
    const qm::VariableBytes& b = Inside(r).bookState.variables[v];
    if (b.flag == 0 && b.state == 0) continue;
    key.push_back(static_cast<uint8_t>(v));
    key.push_back(b.flag);
    key.push_back(b.state);
    ++n;
  }
  key[5] = static_cast<uint8_t>(n);
  uint16_t enabled = 0;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    if (Inside(r).bookState.restartPoints[k].enabled)
      enabled = static_cast<uint16_t>(enabled | (1u << k));
  }
  PutInt16(&key, enabled);
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    if ((enabled & (1u << k)) == 0) continue;
    PutInt16(&key, Inside(r).bookState.restartPoints[k].paragraph);
    Snapshot snapshot;
    std::memcpy(snapshot.data(), Inside(r).bookState.snapshots[k], snapshot.size());
    uint32_t id = parentSnapshot_[k];
    if (id == kNoState || snapshots_[id] != snapshot) id = snapshots_.Find(snapshot);
    if (id == kNoState) {
      const auto same = std::find(out->snapshots.begin(), out->snapshots.end(), snapshot);
      id = kNewSnapshot | static_cast<uint32_t>(same - out->snapshots.begin());
      if (same == out->snapshots.end()) out->snapshots.push_back(snapshot);
    }
    PutUint32(&key, id);
  }
}

void Worker::Load(std::span<const uint8_t> key, uint32_t buildSeed) {
  qm::Reader& r = session().reader();
  Decode(key, &decoded_);
  for (int v = 0; v < qm::kMaxVariables; ++v)
    Inside(r).bookState.variables[v] = decoded_.variables[v];
  parentSnapshot_.fill(kNoState);
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    qm::RestartPoint& point = Inside(r).bookState.restartPoints[k];
    if ((decoded_.enabled & (1u << k)) == 0) {
      point.enabled = 0;
      std::memset(Inside(r).bookState.snapshots[k], 0, qm::kSnapshotSize);
      continue;
    }
    point.enabled = 1;
    point.paragraph = decoded_.restartParagraph[k];
    parentSnapshot_[k] = decoded_.snapshot[k];
    std::memcpy(Inside(r).bookState.snapshots[k], snapshots_[decoded_.snapshot[k]].data(),
                qm::kSnapshotSize);
  }
  Inside(r).nav.CurrentParagraph = static_cast<int16_t>(decoded_.paragraph);
  Inside(r).nav.ReturnParagraph = static_cast<int16_t>(decoded_.returnParagraph);
  Inside(r).nav.StoryMode = decoded_.story;
  Inside(r).nav.SpecialPage = qm::special::kNone;
  Inside(r).nav.ActionLatch = false;
  Inside(r).nav.RebuildPending = true;
  Inside(r).layout.layoutBold = false;
  Inside(r).pageScript.SeedRandom(buildSeed);
  capturing_ = false;
  building_ = true;
  session().Paint();
  building_ = false;
}

void Worker::AddRolls(const qm::Hotword& h, Choice base, std::vector<Choice>* choices) const {
  // The outcome changes only where the roll crosses a threshold: one roll per stretch.
  const int sides = h.kind == 'L' ? kLuckRange : kPercentRange;
  std::set<int> starts = {1};
  const int thresholds[] = {h.value, h.threshold2, h.threshold3};
  for (int t : h.kind == 'L' ? std::span<const int>(thresholds, 1) : std::span(thresholds)) {
    if (t >= 1 && t < sides) starts.insert(t + 1);
  }
  for (auto it = starts.begin(); it != starts.end(); ++it) {
    const int first = *it;
    const int last = std::next(it) == starts.end() ? sides : *std::next(it) - 1;
    Choice c = base;
    c.roll = first;
    c.weight = base.weight * (last - first + 1) / sides;
    c.label += " rolled " + (first == last ? std::to_string(first)
                                           : std::to_string(first) + "-" + std::to_string(last));
    choices->push_back(c);
  }
}

std::vector<Choice> Worker::CollectChoices() {
  qm::Session& s = session();
  const qm::Reader& r = s.reader();
  std::vector<Choice> page;
  for (const qm::SessionButton& b : s.Buttons()) {
    if (b.kind == qm::ControlKind::CheckBox) continue;
    const std::string caption =
        b.picture >= 0 ? "picture " + std::to_string(b.picture) : Windows1252ToUtf8(b.caption);
    page.push_back(Choice{Choice::Page, b.id, "", 0, Bracketed(caption), 1, true});
  }
  const std::vector<qm::SessionEditBox> boxes = s.EditBoxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    Choice box{Choice::Answer, static_cast<int>(n), "", 0, "", 1, true};
    std::vector<std::string> answers = AcceptedAnswers(r, boxes[n].id);
    answers.push_back(WrongAnswer(answers));
    for (const std::string& a : answers) {
      box.text = a;
      box.label = "(typed '" + Windows1252ToUtf8(a) + "')";
      box.weight = 1.0 / static_cast<double>(answers.size());
      page.push_back(box);
    }
  }
  const qm::SessionToolbar bar = s.Toolbar();
  if (bar.nextOn)
    page.push_back(Choice{Choice::Toolbar, qm::toolbar::kNext, "", 0, "Next", 1, true});
  // A uniformly random reader picks one page control (a box counts once) or Next, and on a
  // side page may also go back.
  const bool side = !Inside(r).nav.StoryMode;
  double ways = 0;
  for (const Choice& c : page) ways += c.weight;
  if (side && bar.returnOn) ways += 1;

  std::vector<Choice> choices;
  for (Choice& c : page) {
    c.weight /= ways;
    const qm::Hotword* h = c.kind == Choice::Page
                               ? Inside(r).pageScript.FindHotword(static_cast<int16_t>(c.id))
                               : nullptr;
    if (h != nullptr && (h->kind == 'L' || h->kind == 'd') && !Inside(r).nav.InfoPageActive) {
      AddRolls(*h, c, &choices);
    } else {
      choices.push_back(c);
    }
  }
  if (bar.prevOn)
    choices.push_back(Choice{Choice::Toolbar, qm::toolbar::kPrev, "", 0, "Prev", 0, false});
  if (bar.returnOn) {
    choices.push_back(
        Choice{Choice::Toolbar, qm::toolbar::kReturn, "", 0, "Return", side ? 1 / ways : 0, false});
  }
  if (!side) {
    for (const auto& m : kMenuPages) {
      choices.push_back(Choice{Choice::Menu, m.command, "", 0, m.label, 0, false});
    }
  }
  return choices;
}

void Worker::Perform(const Choice& choice) {
  qm::Session& s = session();
  if (choice.roll > 0) Inside(s.reader()).pageScript.SeedRandom(SeedGiving(choice.roll - 1));
  switch (choice.kind) {
    case Choice::Page:
    case Choice::Menu:
      s.Command(choice.id);
      break;
    case Choice::Answer:
      s.Type(choice.text, choice.id);
      break;
    case Choice::Toolbar:
      s.PressToolbar(choice.id);
      break;
  }
}

void Worker::FollowChoices(std::span<const uint8_t> key, uint32_t buildSeed,
                           const std::string& drawn, double share, Expansion* e,
                           bool* anyPageChoice, bool* allBack) {
  const std::vector<Choice> choices = CollectChoices();
  bool fresh = true;
  for (const Choice& c : choices) {
    if (!fresh) Load(key, buildSeed);
    fresh = false;
    captured_ = Successor{};
    capturing_ = true;
    Perform(c);
    capturing_ = false;
    if (!session().running()) {
      // The reader closed (a control it could not make): start a fresh one.
      std::string ignored;
      Open(&ignored);
      continue;
    }
    Successor next = std::move(captured_);
    next.self = next.key.empty() || std::ranges::equal(next.key, key);
    if (next.key.empty()) next.key.assign(key.begin(), key.end());
    next.label = c.label + drawn;
    next.weight = c.weight * share;
    if (c.pageChoice) {
      *anyPageChoice = true;
      *allBack = *allBack && next.self;
    }
    e->successors.push_back(std::move(next));
  }
}

Expansion Worker::Expand(std::span<const uint8_t> key) {
  Expansion e;
  const int paragraph = ParagraphOf(key);
  // A page that assigns random values as it is built is built once for every value its
  // first draw can take; later draws follow from the generator.
  const int draws = paragraph >= 1 && static_cast<size_t>(paragraph) < drawRanges_.size()
                        ? std::max(drawRanges_[static_cast<size_t>(paragraph)], 1)
                        : 1;
  bool anyPageChoice = false;
  bool allBack = true;
  bool story = true;
  for (int drawn = 0; drawn < draws; ++drawn) {
    const uint32_t seed = draws > 1 ? SeedGiving(drawn) : kBuildSeed;
    errors_.clear();
    Load(key, seed);
    for (const std::string& text : errors_) {
      if (std::find(e.errorBoxes.begin(), e.errorBoxes.end(), text) == e.errorBoxes.end()) {
        e.errorBoxes.push_back(text);
      }
    }
    qm::Reader& r = session().reader();
    story = Inside(r).nav.StoryMode;
    e.randomBuild = e.randomBuild || Inside(r).script.randomState != seed;
    if (paragraph == variantsParagraph_) {
      e.variant = true;
      const std::string text = session().PageText();
      if (std::find(e.pageTexts.begin(), e.pageTexts.end(), text) == e.pageTexts.end()) {
        e.pageTexts.push_back(text);
      }
    }
    if (IsEnding(paragraph)) {
      e.ending = true;
      continue;
    }
    const std::string label =
        draws > 1 ? " (the page drew " + std::to_string(drawn) + ")" : std::string();
    FollowChoices(key, seed, label, 1.0 / draws, &e, &anyPageChoice, &allBack);
  }
  e.deadEnd = !e.ending && story && !anyPageChoice;
  e.selfLoop = !e.ending && story && anyPageChoice && allBack;
  return e;
}

// Per page: the states that reach it and the first of them.
struct PageTally {
  long states = 0;
  uint32_t first = kNoState;
};

struct FindingTally {
  long states = 0;
  uint32_t first = kNoState;
};

// The facts a width-limited search remembers: pages, variable values and restart points,
// each with a dense number, and the pairs of them seen together.
class NoveltyTable {
 public:
  explicit NoveltyTable(int width) : width_(width) {}

  // Whether the state shows a fact or (width 2) a pair of facts not seen before; when it
  // does, they are remembered.
  bool Novel(std::span<const uint8_t> key) {
    atoms_.clear();
    atoms_.push_back(Atom(kPageAtom | static_cast<uint32_t>(ParagraphOf(key) * 2 + StoryOf(key))));
    // The variables that hold other bytes than zero: each value is a fact.
    const size_t n = key[5];
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* v = &key[kHeaderBytes + 3 * i];
      atoms_.push_back(Atom((static_cast<uint32_t>(v[0]) << 16) | (v[1] << 8) | v[2]));
    }
    const size_t at = kHeaderBytes + 3 * n;
    const int enabled = key[at] | (key[at + 1] << 8);
    for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
      if ((enabled & (1 << k)) != 0)
        atoms_.push_back(Atom(kRestartAtom | static_cast<uint32_t>(k)));
    }
    bool novel = newAtom_;
    newAtom_ = false;
    if (!focus_.empty()) novel = NovelFocus(key, n) || novel;
    if (width_ < 2) return novel;
    // Width 2: pairs of facts over the whole book; width 3: pairs of facts on each page
    // (the page being the third).
    const uint32_t page = width_ >= 3 ? atoms_[0] + 1 : 0;
    std::vector<uint64_t>& pairs = pairs_[page];
    if (pairs.empty()) pairs.assign(static_cast<size_t>(kDenseAtoms) * kDenseAtoms / 64, 0);
    for (size_t i = width_ >= 3 ? 1 : 0; i < atoms_.size(); ++i) {
      for (size_t j = i + 1; j < atoms_.size(); ++j) {
        const uint32_t a = std::min(atoms_[i], atoms_[j]);
        const uint32_t b = std::max(atoms_[i], atoms_[j]);
        if (b >= kDenseAtoms) {
          const uint64_t pair =
              (static_cast<uint64_t>(page) << 40) | (static_cast<uint64_t>(a) << 20) | b;
          novel = seenLargePairs_.insert(pair).second || novel;
          continue;
        }
        const size_t bit = static_cast<size_t>(a) * kDenseAtoms + b;
        if ((pairs[bit / 64] & (1ULL << (bit % 64))) == 0) {
          pairs[bit / 64] |= 1ULL << (bit % 64);
          novel = true;
        }
      }
    }
    return novel;
  }
  // Variables whose every combination of values is kept on each page, whatever else the
  // state shows (per variable: 1 when it is one of them).
  void Focus(const std::vector<uint8_t>& variables) { focus_ = variables; }
  size_t MemoryBytes() const {
    size_t bytes = ids_.size() * 16 + seenLargePairs_.size() * 48 + seenFocus_.size() * 32;
    for (const auto& [page, pairs] : pairs_) bytes += pairs.size() * sizeof(uint64_t);
    return bytes;
  }

 private:
  static constexpr uint32_t kPageAtom = 1u << 30;
  static constexpr uint32_t kRestartAtom = 1u << 29;
  // Pairs of the first this many facts live in a bit table; later ones in a hash set.
  static constexpr uint32_t kDenseAtoms = 2048;

  uint32_t Atom(uint32_t code) {
    const auto [it, added] = ids_.emplace(code, static_cast<uint32_t>(ids_.size()));
    newAtom_ = newAtom_ || added;
    return it->second;
  }

  // Whether the page with these values of the focus variables is new.
  bool NovelFocus(std::span<const uint8_t> key, size_t variables) {
    Bytes signature(key.begin(), key.begin() + 2);
    signature.push_back(key[4]);
    for (size_t i = 0; i < variables; ++i) {
      const uint8_t* v = &key[kHeaderBytes + 3 * i];
      if (v[0] < focus_.size() && focus_[v[0]] != 0) signature.insert(signature.end(), v, v + 3);
    }
    return seenFocus_.insert(Hash(signature)).second;
  }

  int width_;
  std::vector<uint8_t> focus_;
  std::unordered_set<uint64_t> seenFocus_;
  std::unordered_map<uint32_t, uint32_t> ids_;
  std::unordered_map<uint32_t, std::vector<uint64_t>> pairs_;  // by page (0 for width 2)
  std::unordered_set<uint64_t> seenLargePairs_;
  std::vector<uint32_t> atoms_;
  bool newAtom_ = false;
};

// The search itself: the tables of states, their routes and what was found in them.
class Explorer {
 public:
  Explorer(const BookSource& source, const qm::Book& book, const ExploreOptions& options,
           const std::vector<uint8_t>& focus)
      : source_(source), book_(book), options_(options), novelty_(options.width), focus_(focus) {
    novelty_.Focus(focus_);
  }

  ExploreReport Run(const std::function<void(long)>& progress);

 private:
  uint32_t Add(Successor&& s, uint32_t parent, const std::string& label, bool* fresh);
  void Merge(uint32_t id, Expansion&& e);
  void Tally(std::map<std::pair<int, std::string>, FindingTally>* tallies, uint32_t id,
             const std::string& text);
  PlayPath Route(uint32_t id) const;
  void Report(ExploreReport* report);
  void ComputeProbabilities(ExploreReport* report) const;
  void FindUnreached(ExploreReport* report) const;
  void FindActRoutes(ExploreReport* report) const;
  void Grow();
  bool NextStage();
  void RestartStage(Worker& worker, ExploreReport* report);
  int StageOf(std::span<const uint8_t> key) const;

  const BookSource& source_;
  const qm::Book& book_;
  const ExploreOptions& options_;
  SnapshotTable snapshots_;
  StateTable states_;
  NoveltyTable novelty_;
  std::vector<uint8_t> focus_;
  long pruned_ = 0;
  std::vector<uint32_t> parent_;
  std::vector<uint32_t> label_;
  std::vector<uint32_t> root_;  // states that start a search, with their root labels
  std::vector<std::string> labels_;
  std::unordered_map<std::string, uint32_t> labelIds_;
  // The random reader's steps: per expanded state, its successors and their shares (the
  // edges from edgeStart_[id], edgeCount_[id] of them).
  std::vector<uint64_t> edgeStart_;
  std::vector<uint32_t> edgeCount_;
  std::vector<std::pair<uint32_t, float>> edges_;
  std::vector<bool> expanded_;
  std::vector<int> endingOf_;  // per state: its paragraph when that is an ending, else 0
  std::vector<PageTally> pages_;
  std::vector<int> drawRanges_;  // per paragraph: the values the first random draw can take
  std::map<std::pair<int, std::string>, FindingTally> errorBoxes_, deadEnds_, selfLoops_,
      randomBuilds_;
  std::map<std::string, std::pair<long, uint32_t>> variants_;
  std::vector<bool> changed_;  // per variable: some state holds other bytes than the start
  DecodedState scratch_;
  bool cutByStates_ = false;
  bool cutByTime_ = false;
  long choices_ = 0;
  // The states to expand in the current stage, in order, and those that wait for a later
  // stage (per act: the states that reach its first page).
  std::vector<uint32_t> queue_;
  std::map<int, std::vector<uint32_t>> waiting_;
  int stage_ = 0;
};

void Explorer::Grow() {
  const size_t n = states_.count();
  expanded_.resize(n, false);
  endingOf_.resize(n, 0);
  edgeStart_.resize(n, 0);
  edgeCount_.resize(n, 0);
}

// The act whose first page a story state stands on, when that act is later than the
// current stage; 0 otherwise.
int Explorer::StageOf(std::span<const uint8_t> key) const {
  if (!StoryOf(key)) return 0;
  const int paragraph = ParagraphOf(key);
  for (size_t a = 1; a < options_.acts.size(); ++a) {
    if (options_.acts[a].first == paragraph && static_cast<int>(a) > stage_)
      return static_cast<int>(a);
  }
  return 0;
}

// Starts a stage at each restart point asked for, gone back to from the first state found
// that records it (one with a shortest route there). A point no state records is named in
// the report's error: nothing real can start from it.
void Explorer::RestartStage(Worker& worker, ExploreReport* report) {
  queue_.clear();
  novelty_ = NoveltyTable(options_.width);
  novelty_.Focus(focus_);
  ++stage_;
  for (int k : options_.fromRestarts) {
    uint32_t from = kNoState;
    for (uint32_t id = 0; id < states_.count() && from == kNoState; ++id) {
      Decode(states_.Key(id), &scratch_);
      if ((scratch_.enabled & (1u << k)) != 0 && StoryOf(states_.Key(id))) from = id;
    }
    Successor root;
    if (from == kNoState || !worker.RestartFrom(states_.Key(from), k, &root)) {
      report->error += std::string(report->error.empty() ? "" : "; ") +
                       "no state the search reached records restart point " + std::to_string(k);
      continue;
    }
    report->roots.push_back("restart point " + std::to_string(k));
    bool fresh = false;  // a new state is queued by Add; a known one was searched already
    Add(std::move(root), from, "Restart point " + std::to_string(k), &fresh);
  }
}

bool Explorer::NextStage() {
  if (waiting_.empty()) return false;
  const auto first = waiting_.begin();
  stage_ = first->first;
  std::vector<uint32_t> roots = std::move(first->second);
  waiting_.erase(first);
  std::sort(roots.begin(), roots.end());
  novelty_ = NoveltyTable(options_.width);
  novelty_.Focus(focus_);
  queue_.clear();
  for (uint32_t id : roots) {
    novelty_.Novel(states_.Key(id));  // what the hand-over states show is not new
    queue_.push_back(id);
  }
  return true;
}

uint32_t Explorer::Add(Successor&& s, uint32_t parent, const std::string& label, bool* fresh) {
  *fresh = false;
  const std::vector<size_t> fields = SnapshotFields(s.key);
  const bool full = static_cast<long>(states_.count()) >= options_.maxStates;
  for (size_t field : fields) {
    uint32_t id = GetUint32(&s.key[field]);
    if ((id & kNewSnapshot) == 0) continue;
    if (full) {
      cutByStates_ = true;  // a new snapshot makes a new state, and there is no room
      return kNoState;
    }
    id = snapshots_.Intern(s.snapshots[id & ~kNewSnapshot]);
    for (int i = 0; i < 4; ++i) s.key[field + i] = static_cast<uint8_t>((id >> (8 * i)) & 0xff);
  }
  if (full || options_.width > 0) {
    const uint32_t known = states_.Find(s.key);
    if (known != kNoState) return known;
    if (full) {
      cutByStates_ = true;
      return kNoState;
    }
    const bool novel = novelty_.Novel(s.key);  // a root's facts are remembered too
    if (parent != kNoState && !novel) {
      ++pruned_;
      return kNoState;
    }
  }
  const auto [id, isNew] = states_.Insert(s.key);
  if (!isNew) return id;
  *fresh = true;
  if (parent != kNoState) {
    const int stage = options_.stagedActs ? StageOf(s.key) : 0;
    (stage > 0 ? waiting_[stage] : queue_).push_back(id);
  }
  parent_.push_back(parent);
  const auto [it, added] = labelIds_.emplace(label, static_cast<uint32_t>(labels_.size()));
  if (added) labels_.push_back(label);
  label_.push_back(it->second);
  const int paragraph = ParagraphOf(s.key);
  if (paragraph >= 1 && static_cast<size_t>(paragraph) < pages_.size()) {
    PageTally& page = pages_[static_cast<size_t>(paragraph)];
    if (page.states++ == 0) page.first = id;
  }
  Decode(s.key, &scratch_);
  for (size_t v = 0; v < changed_.size() && v < static_cast<size_t>(qm::kMaxVariables); ++v) {
    const qm::VariableBytes& b = scratch_.variables[v];
    const qm::VariableDefinition& start = book_.variables[v];
    if (b.flag != start.flag || b.state != start.state) changed_[v] = true;
  }
  return id;
}

void Explorer::Tally(std::map<std::pair<int, std::string>, FindingTally>* tallies, uint32_t id,
                     const std::string& text) {
  FindingTally& t = (*tallies)[{ParagraphOf(states_.Key(id)), text}];
  if (t.states++ == 0) t.first = id;
}

void Explorer::Merge(uint32_t id, Expansion&& e) {
  expanded_[id] = true;
  edgeStart_[id] = edges_.size();
  for (const std::string& text : e.errorBoxes) Tally(&errorBoxes_, id, text);
  if (e.deadEnd) Tally(&deadEnds_, id, "");
  if (e.selfLoop) Tally(&selfLoops_, id, "");
  if (e.randomBuild) Tally(&randomBuilds_, id, "");
  if (e.ending) endingOf_[id] = ParagraphOf(states_.Key(id));
  for (const std::string& text : e.pageTexts) {
    auto [it, added] = variants_.emplace(text, std::make_pair(0L, id));
    ++it->second.first;
  }
  for (Successor& s : e.successors) {
    ++choices_;
    const double weight = s.weight;
    const std::string label = std::move(s.label);
    bool fresh = false;
    const uint32_t next = Add(std::move(s), id, label, &fresh);
    if (next != kNoState && weight > 0) edges_.emplace_back(next, static_cast<float>(weight));
  }
  edgeCount_[id] = static_cast<uint32_t>(edges_.size() - edgeStart_[id]);
}

PlayPath Explorer::Route(uint32_t id) const {
  PlayPath path;
  std::vector<uint32_t> chain;
  for (uint32_t at = id; at != kNoState; at = parent_[at]) chain.push_back(at);
  std::reverse(chain.begin(), chain.end());
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto key = states_.Key(chain[i]);
    const std::string action = i + 1 < chain.size() ? labels_[label_[chain[i + 1]]] : "";
    path.push_back(PlayStep{ParagraphOf(key), StoryOf(key), action});
  }
  return path;
}

long ResidentPeak() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024L;
  }
  return 0;
}

int JobCount(const ExploreOptions& options) {
  const int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::thread::hardware_concurrency());
  return std::max(jobs, 1);
}

ExploreReport Explorer::Run(const std::function<void(long)>& progress) {
  ExploreReport report;
  report.options = options_;
  report.jobs = JobCount(options_);
  const Clock::time_point start = Clock::now();
  pages_.assign(book_.paragraphs.size() + 1, PageTally{});
  changed_.assign(book_.variables.size(), false);
  drawRanges_.assign(book_.paragraphs.size() + 1, 0);
  for (const ParagraphSource& p : source_.paragraphs) {
    if (!p.HasText() || static_cast<size_t>(p.number) >= drawRanges_.size()) continue;
    for (const CommandSite& c : AnalyzeParagraph(source_, p).commands) {
      const ParsedCommand& command = c.command;
      if (command.letter != 'R' || command.valueForm != ParsedCommand::ValueForm::Random ||
          command.variable < 0 || static_cast<size_t>(command.variable) >= book_.variables.size()) {
        continue;
      }
      int& range = drawRanges_[static_cast<size_t>(p.number)];
      range = std::max<int>(range, book_.variables[static_cast<size_t>(command.variable)].count);
    }
  }

  std::vector<std::unique_ptr<Worker>> workers;
  for (int j = 0; j < report.jobs; ++j) {
    workers.push_back(std::make_unique<Worker>(source_, book_, snapshots_, drawRanges_,
                                               options_.variantsParagraph));
    if (!workers.back()->Open(&report.error)) return report;
  }
  // The roots: the start, then each restart point asked for.
  std::vector<std::pair<Successor, std::string>> roots;
  if (options_.fromStart) roots.emplace_back(workers[0]->TakeCapture(), "the start");
  // With the start searched, restart points are gone back to from the states that record
  // them, once that search is done; without it, from the opening state.
  for (int k : options_.fromStart ? std::vector<int>{} : options_.fromRestarts) {
    Successor root;
    std::string error;
    if (!workers[0]->RestartRoot(k, &root, &error)) {
      report.error = error;
      return report;
    }
    roots.emplace_back(std::move(root), "restart point " + std::to_string(k));
  }
  for (auto& [root, name] : roots) {
    bool fresh = false;
    const uint32_t id = Add(std::move(root), kNoState, "", &fresh);
    if (fresh) {
      root_.push_back(id);
      queue_.push_back(id);
    }
    report.roots.push_back(name);
  }

  // Stage by stage: an act's first page ends the stage before it. The states that reach it
  // wait, and the next stage starts from all of them with a fresh memory of what was shown,
  // so a width-limited search judges an act's states against that act alone.
  size_t next = 0;  // the first state of queue_ not expanded yet
  long expanded = 0;
  bool restartsPending = options_.fromStart && !options_.fromRestarts.empty();
  for (;;) {
    if (next == queue_.size()) {
      if (!NextStage()) {
        if (!restartsPending) break;
        restartsPending = false;
        RestartStage(*workers[0], &report);
      }
      next = 0;
      continue;
    }
    if (options_.maxSeconds > 0 &&
        std::chrono::duration<double>(Clock::now() - start).count() > options_.maxSeconds) {
      cutByTime_ = true;
      break;
    }
    const size_t end = std::min(queue_.size(), next + kBlockSize);
    std::vector<Expansion> results(end - next);
    std::atomic<size_t> cursor{next};
    std::vector<std::thread> threads;
    for (auto& worker : workers) {
      threads.emplace_back([&, w = worker.get()] {
        for (size_t i; (i = cursor++) < end;) {
          results[i - next] = w->Expand(states_.Key(queue_[i]));
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = next; i < end; ++i) {
      Grow();
      Merge(queue_[i], std::move(results[i - next]));
    }
    Grow();
    expanded += static_cast<long>(end - next);
    next = end;
    if (progress) progress(static_cast<long>(states_.count()));
  }
  Grow();

  report.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  report.states = static_cast<long>(states_.count());
  report.expanded = expanded;
  report.stages = stage_ + 1;
  report.choices = choices_;
  report.pruned = pruned_;
  report.cutByStates = cutByStates_;
  report.cutByTime = cutByTime_;
  Report(&report);
  report.noveltyBytes = novelty_.MemoryBytes();
  report.storedBytes =
      states_.MemoryBytes() + snapshots_.MemoryBytes() + novelty_.MemoryBytes() +
      parent_.capacity() * sizeof(uint32_t) + label_.capacity() * sizeof(uint32_t) +
      edgeStart_.capacity() * sizeof(uint64_t) + edgeCount_.capacity() * sizeof(uint32_t) +
      queue_.capacity() * sizeof(uint32_t) + edges_.capacity() * sizeof(edges_[0]);
  report.peakResidentBytes = static_cast<size_t>(ResidentPeak());
  return report;
}

std::vector<ExploreFinding> Findings(const std::map<std::pair<int, std::string>, FindingTally>& t,
                                     const std::function<PlayPath(uint32_t)>& route) {
  std::vector<ExploreFinding> out;
  for (const auto& [where, tally] : t) {
    out.push_back(ExploreFinding{where.first, where.second, tally.states, route(tally.first)});
  }
  return out;
}

void Explorer::Report(ExploreReport* report) {
  const auto route = [this](uint32_t id) { return Route(id); };
  int depth = 0;
  for (const ParagraphSource& p : source_.paragraphs) {
    if (!p.HasText() || static_cast<size_t>(p.number) >= pages_.size()) continue;
    const PageTally& t = pages_[static_cast<size_t>(p.number)];
    if (t.states == 0) continue;
    PlayPath path = Route(t.first);
    depth = std::max(depth, static_cast<int>(path.size()) - 1);
    report->pages.push_back(ExploreFinding{p.number, "", t.states, std::move(path)});
  }
  report->depth = depth;
  report->errorBoxes = Findings(errorBoxes_, route);
  report->deadEnds = Findings(deadEnds_, route);
  report->selfLoops = Findings(selfLoops_, route);
  report->randomBuilds = Findings(randomBuilds_, route);
  std::map<int, ExploreEnding> endings;
  for (uint32_t id = 0; id < endingOf_.size(); ++id) {
    const int paragraph = endingOf_[id];
    if (paragraph == 0) continue;
    ExploreEnding& e = endings[paragraph];
    if (e.states++ == 0) {
      e.paragraph = paragraph;
      const ParagraphSource* p = source_.Paragraph(paragraph);
      e.label = p ? p->endingLabel : "";
      e.route = Route(id);
    }
  }
  for (auto& [paragraph, e] : endings) report->endings.push_back(std::move(e));
  ComputeProbabilities(report);
  FindUnreached(report);
  FindActRoutes(report);

  std::set<int> tested;
  for (const ParagraphSource& p : source_.paragraphs) {
    if (!p.HasText()) continue;
    for (int v : AnalyzeParagraph(source_, p).testsVariables) tested.insert(v);
  }
  for (int v : tested) {
    if (v >= 0 && static_cast<size_t>(v) < changed_.size() && !changed_[static_cast<size_t>(v)]) {
      report->testedNeverSet.push_back(v);
    }
  }
  std::vector<std::pair<uint32_t, std::string>> variants;
  for (const auto& [text, tally] : variants_) variants.emplace_back(tally.second, text);
  std::sort(variants.begin(), variants.end());
  for (const auto& [first, text] : variants) {
    report->variants.push_back(ExploreVariant{text, variants_[text].first, Route(first)});
  }
}

void Explorer::ComputeProbabilities(ExploreReport* report) const {
  if (root_.empty() || root_.front() != 0) return;
  const size_t n = states_.count();
  std::vector<double> p(n);
  for (ExploreEnding& ending : report->endings) {
    // Gauss-Seidel sweeps from the last state found back to the first: the story mostly
    // moves on to states found later, so few sweeps settle it.
    for (size_t i = 0; i < n; ++i) p[i] = endingOf_[i] == ending.paragraph ? 1.0 : 0.0;
    for (int sweep = 0; sweep < kProbabilitySweeps; ++sweep) {
      double change = 0;
      for (size_t i = n; i-- > 0;) {
        if (endingOf_[i] != 0 || !expanded_[i]) continue;
        double sum = 0;
        for (uint64_t e = edgeStart_[i]; e < edgeStart_[i] + edgeCount_[i]; ++e) {
          sum += edges_[e].second * p[edges_[e].first];
        }
        change = std::max(change, std::fabs(sum - p[i]));
        p[i] = sum;
      }
      if (change < kProbabilityTolerance) break;
    }
    ending.probability = p[0];
  }
}

// Why a written page is not reached: what leads to it and what hides the way.
void Explorer::FindUnreached(ExploreReport* report) const {
  std::map<int, std::vector<int>> referrers;  // page -> written pages with a way to it
  std::map<int, std::set<int>> setters;       // variable -> written pages that set it
  std::map<int, std::vector<int>> tests;      // page -> variables it tests
  for (const ParagraphSource& p : source_.paragraphs) {
    if (!p.HasText()) continue;
    const ParagraphAnalysis a = AnalyzeParagraph(source_, p);
    for (const Target& t : a.targets) referrers[t.paragraph].push_back(p.number);
    for (int v : a.setsVariables) setters[v].insert(p.number);
    tests[p.number] = a.testsVariables;
  }
  const auto reached = [this](int paragraph) {
    return paragraph >= 1 && static_cast<size_t>(paragraph) < pages_.size() &&
           pages_[static_cast<size_t>(paragraph)].states > 0;
  };
  const auto nameOf = [this](int v) {
    return v >= 0 && static_cast<size_t>(v) < source_.variables.size()
               ? source_.variables[static_cast<size_t>(v)].name
               : std::string();
  };
  const auto list = [](const std::vector<int>& numbers) {
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
  };
  // Pages waiting for unwritten parts, settled in rounds: a page whose only ways in come
  // from such pages waits too.
  std::map<int, ExploreUnreached> pages;
  for (const ParagraphSource& p : source_.paragraphs) {
    if (!p.HasText() || reached(p.number) || p.number < qm::kFirstStoryParagraph) continue;
    ExploreUnreached u{p.number, "", ExploreUnreached::Kind::Unexplained};
    std::vector<int> from = referrers[p.number];
    std::sort(from.begin(), from.end());
    from.erase(std::unique(from.begin(), from.end()), from.end());
    from.erase(std::remove(from.begin(), from.end(), p.number), from.end());
    std::vector<int> reachedFrom;
    for (int r : from) {
      if (reached(r)) reachedFrom.push_back(r);
    }
    int detailOf = -1;  // the variable whose detail page this is
    for (const VariableSource& v : source_.variables) {
      if (v.detailParagraph == p.number) detailOf = v.number;
    }
    if (detailOf >= 0 && setters[detailOf].empty() && !changed_[static_cast<size_t>(detailOf)]) {
      u.why = "the detail page of variable " + std::to_string(detailOf) + " (" + nameOf(detailOf) +
              "), which no written page sets";
      u.kind = ExploreUnreached::Kind::WaitsForUnwrittenPages;
    } else if (from.empty() && detailOf >= 0) {
      u.why = "no page links to this detail page of variable " + std::to_string(detailOf) + " (" +
              nameOf(detailOf) + ")";
      u.kind = ExploreUnreached::Kind::UnlinkedDetailPage;
    } else if (from.empty()) {
      u.why = "no page leads to it";
    } else if (reachedFrom.empty()) {
      u.why = "only pages that no state reaches lead to it (" + list(from) + ")";
    } else {
      // The reached pages never offer the way: name what they test that nothing sets.
      std::set<int> unset;
      for (int r : reachedFrom) {
        for (int v : tests[r]) {
          if (static_cast<size_t>(v) < changed_.size() && !changed_[static_cast<size_t>(v)]) {
            unset.insert(v);
          }
        }
      }
      std::vector<int> unwritten;
      std::vector<int> unreachedSetters;
      for (int v : unset) (setters[v].empty() ? unwritten : unreachedSetters).push_back(v);
      u.why = "page" + std::string(reachedFrom.size() > 1 ? "s " : " ") + list(reachedFrom) +
              " never offer" + (reachedFrom.size() > 1 ? "" : "s") + " the way to it";
      if (!unwritten.empty()) {
        u.kind = ExploreUnreached::Kind::WaitsForUnwrittenPages;
        u.why += "; it waits for ";
        for (size_t i = 0; i < unwritten.size(); ++i) {
          u.why += (i ? ", " : "") + std::string("variable ") + std::to_string(unwritten[i]) +
                   " (" + nameOf(unwritten[i]) + ")";
        }
        u.why += ", which no written page sets";
      } else if (!unreachedSetters.empty()) {
        u.why += "; the variables it depends on (" + list(unreachedSetters) +
                 ") are set only on pages no state reaches";
      }
    }
    pages[p.number] = u;
  }
  const auto waits = [](const ExploreUnreached& u) {
    return u.kind == ExploreUnreached::Kind::WaitsForUnwrittenPages;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [number, u] : pages) {
      if (u.kind != ExploreUnreached::Kind::Unexplained) continue;
      const std::vector<int>& from = referrers[number];
      const int page = number;  // clang 14 cannot capture a structured binding
      bool all = std::any_of(from.begin(), from.end(), [page](int r) { return r != page; });
      for (int r : from) {
        if (r == number) continue;
        const auto it = pages.find(r);
        all = all && !reached(r) && it != pages.end() && waits(it->second);
      }
      if (all) {
        u.kind = ExploreUnreached::Kind::WaitsForUnwrittenPages;
        u.why += "; they all wait for pages not written yet";
        changed = true;
      }
    }
  }
  for (auto& [number, u] : pages) report->unreached.push_back(u);
}

void Explorer::FindActRoutes(ExploreReport* report) const {
  for (const ExploreAct& act : options_.acts) {
    ExploreActRoute r{act, false, {}};
    const size_t at = static_cast<size_t>(act.handOver);
    if (act.handOver >= 1 && at < pages_.size() && pages_[at].states > 0) {
      PlayPath path = Route(pages_[at].first);
      size_t first = 0;  // where the route enters the act
      while (first < path.size() && path[first].paragraph != act.first) ++first;
      if (first == path.size()) first = 0;
      r.reached = true;
      r.route.assign(path.begin() + static_cast<long>(first), path.end());
    }
    report->acts.push_back(std::move(r));
  }
}

std::string Percent(double p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3g%%", 100.0 * p);
  return buffer;
}

std::string Described(const BookSource& source, int paragraph) {
  const ParagraphSource* p = source.Paragraph(paragraph);
  const std::string heading = p ? ParagraphHeading(*p) : std::string();
  return "paragraph " + std::to_string(paragraph) + (heading.empty() ? "" : " (" + heading + ")");
}

std::string Choices(const PlayPath& route) {
  const size_t n = route.empty() ? 0 : route.size() - 1;
  return std::to_string(n) + (n == 1 ? " choice" : " choices");
}

void FormatFindings(const BookSource& source, const char* title,
                    const std::vector<ExploreFinding>& findings, std::string* out) {
  *out += title;
  *out += findings.empty() ? ": none\n" : ":\n";
  for (const ExploreFinding& f : findings) {
    *out += "  " + Described(source, f.paragraph);
    if (!f.text.empty()) *out += ": \"" + f.text + "\"";
    *out += ", in " + std::to_string(f.states) + (f.states == 1 ? " state" : " states") + "\n";
    *out += "    route: " + FormatPath(f.route, kReportedSteps) + "\n";
  }
}

std::string MiB(size_t bytes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buffer;
}

// Why a search's gaps prove nothing.
std::string IncompleteBecause(const ExploreReport& r) {
  std::string why;
  if (r.cutByStates) why = "the bound of " + std::to_string(r.options.maxStates) + " states cut it";
  if (r.cutByTime) why += std::string(why.empty() ? "" : "; ") + "the time bound cut it";
  if (r.pruned > 0) {
    why += std::string(why.empty() ? "" : "; ") + "the width-" + std::to_string(r.options.width) +
           " search left out " + std::to_string(r.pruned) +
           " states, any of which might lead there; a wider search may reach them";
  }
  return "the search was not complete: " + why;
}

const char* UnreachedKind(ExploreUnreached::Kind kind) {
  switch (kind) {
    case ExploreUnreached::Kind::WaitsForUnwrittenPages:
      return "waits-for-unwritten-pages";
    case ExploreUnreached::Kind::UnlinkedDetailPage:
      return "unlinked-detail-page";
    case ExploreUnreached::Kind::Unexplained:
      break;
  }
  return "unexplained";
}

Json JsonRoute(const PlayPath& route) {
  Json out = Json::array();
  for (const auto& step : route) {
    Json json = {{"paragraph", step.paragraph}, {"story", step.story}};
    if (!step.action.empty()) json["choice"] = step.action;
    out.push_back(std::move(json));
  }
  return out;
}

}  // namespace

namespace {

std::vector<int> UnexplainedPages(const std::vector<ExploreUnreached>& unreached) {
  std::vector<int> pages;
  for (const ExploreUnreached& u : unreached) {
    if (u.kind == ExploreUnreached::Kind::Unexplained) pages.push_back(u.paragraph);
  }
  return pages;
}

}  // namespace

std::vector<int> ExploreReport::UnexpectedUnreached() const {
  return Complete() ? UnexplainedPages(unreached) : std::vector<int>{};
}

std::vector<int> ExploreReport::NotProven() const {
  return Complete() ? std::vector<int>{} : UnexplainedPages(unreached);
}

namespace {

// The variables that the reached pages with a way to an unexplained unreached page test:
// the details a wider search has to keep to find what a narrower one missed.
std::set<int> FocusFor(const BookSource& source, const ExploreReport& report) {
  std::set<int> reached;  // story pages: side pages test variables only to show them
  for (const ExploreFinding& p : report.pages) {
    if (!p.route.empty() && p.route.back().story) reached.insert(p.paragraph);
  }
  std::set<int> missed;
  for (const ExploreUnreached& u : report.unreached) {
    if (u.kind != ExploreUnreached::Kind::UnlinkedDetailPage) missed.insert(u.paragraph);
  }
  std::set<int> focus;
  for (const ParagraphSource& p : source.paragraphs) {
    if (!p.HasText() || !reached.contains(p.number)) continue;
    const ParagraphAnalysis a = AnalyzeParagraph(source, p);
    const bool leadsToMissed =
        std::any_of(a.targets.begin(), a.targets.end(),
                    [&](const Target& t) { return missed.contains(t.paragraph); });
    if (!leadsToMissed) continue;
    for (int v : a.testsVariables) {
      // A clock or a counter multiplies every page's states by its values: left to width.
      if (v >= 0 && static_cast<size_t>(v) < source.variables.size() &&
          source.variables[static_cast<size_t>(v)].count <= kMaxFocusValues) {
        focus.insert(v);
      }
    }
  }
  return focus;
}

}  // namespace

ExploreReport ExploreBook(const BookSource& source, const qm::Book& book,
                          const ExploreOptions& options,
                          const std::function<void(long states)>& progress) {
  std::vector<uint8_t> focus(book.variables.size(), 0);
  std::set<int> focused;
  double seconds = 0;
  for (int round = 0;; ++round) {
    Explorer explorer(source, book, options, focus);
    ExploreReport report = explorer.Run(progress);
    seconds += report.seconds;
    report.seconds = seconds;
    report.rounds = round + 1;
    report.focus.assign(focused.begin(), focused.end());
    // A width-limited search that missed pages searches again, keeping every combination
    // of the variables that the pages next to the missed ones test, as long as that adds
    // variables to keep.
    if (round >= options.focusRounds || options.width == 0 || !report.error.empty() ||
        report.Cut() || report.unreached.empty()) {
      return report;
    }
    bool added = false;
    for (int v : FocusFor(source, report)) {
      if (v < 0 || static_cast<size_t>(v) >= focus.size() || focus[static_cast<size_t>(v)])
        continue;
      focus[static_cast<size_t>(v)] = 1;
      focused.insert(v);
      added = true;
    }
    if (!added) return report;
  }
}

std::string FormatExploreReport(const BookSource& source, const ExploreReport& r) {
  if (!r.error.empty()) return "cannot explore: " + r.error + "\n";
  std::string out;
  std::string roots;
  for (const std::string& root : r.roots) roots += (roots.empty() ? "" : ", ") + root;
  char line[256];
  std::snprintf(line, sizeof line,
                "%ld states from %s, %ld choices followed, %.1f s on %d threads (%.0f states/s)\n",
                r.states, roots.c_str(), r.choices, r.seconds, r.jobs,
                r.seconds > 0 ? static_cast<double>(r.states) / r.seconds : 0.0);
  out += line;
  if (r.options.width > 0) {
    out += "width-" + std::to_string(r.options.width) + " search: " + std::to_string(r.pruned) +
           " states left out that showed nothing new; routes are the shortest it found\n";
  }
  out += "memory: " + MiB(r.storedBytes) + " of stored states (" +
         std::to_string(r.states > 0 ? r.storedBytes / static_cast<size_t>(r.states) : 0) +
         " bytes a state), " +
         (r.options.width > 0 ? MiB(r.noveltyBytes) + " of what the width-limited search saw, "
                              : std::string()) +
         "peak resident " + MiB(r.peakResidentBytes) + "\n";
  if (r.cutByStates) {
    out += "SEARCH CUT SHORT: the bound of " + std::to_string(r.options.maxStates) +
           " states was reached; choices that led to further states were not followed, and "
           "pages beyond them may be missing\n";
  }
  if (r.cutByTime) {
    std::snprintf(line, sizeof line, "%g", r.options.maxSeconds);
    out += std::string("SEARCH CUT SHORT: the bound of ") + line + " s was reached; " +
           std::to_string(r.states - r.expanded) +
           " states were not expanded, and pages beyond them may be missing\n";
  }
  if (r.rounds > 1) {
    std::string list;
    for (int v : r.focus) list += (list.empty() ? "" : ", ") + std::to_string(v);
    out += "searched " + std::to_string(r.rounds) +
           " times; the last kept every combination on each page of the variables " + list +
           " (tested next to pages an earlier search missed)\n";
  }
  if (r.stages > 1) {
    out += "searched in " + std::to_string(r.stages) +
           " stages (acts by --by-act, then restart points), each from real states the "
           "stages before found\n";
  }
  if (!r.Cut()) {
    out += r.Complete() ? "search complete: every state reachable from the start was expanded\n"
                        : "search ran to its end: every state kept was expanded\n";
  }
  int written = 0;
  for (const ParagraphSource& p : source.paragraphs) {
    if (p.HasText() && p.number >= qm::kFirstStoryParagraph) ++written;
  }
  out += "pages reached: " + std::to_string(r.pages.size()) + " of " + std::to_string(written) +
         " written, longest shortest route " + std::to_string(r.depth) + " choices\n";
  for (const ExploreFinding& p : r.pages) {
    out += "  " + std::to_string(p.paragraph) + ": " + std::to_string(p.states) +
           (p.states == 1 ? " state" : " states") + ", " + Choices(p.route) + ": " +
           FormatPath(p.route, kReportedSteps) + "\n";
  }
  // Pages no state reaches, by what explains them.
  const struct {
    ExploreUnreached::Kind kind;
    const char* title;
  } groups[] = {
      {ExploreUnreached::Kind::Unexplained,
       r.Complete() ? "pages no state reaches [FAULT]"
                    : "pages NOT PROVEN: not reached, and not proven unreachable"},
      {ExploreUnreached::Kind::WaitsForUnwrittenPages,
       "pages no state reaches that wait for pages not written yet"},
      {ExploreUnreached::Kind::UnlinkedDetailPage,
       "detail pages no page links to (the information page links only the ones it lists)"},
  };
  for (const auto& group : groups) {
    std::string lines;
    int count = 0;
    for (const ExploreUnreached& u : r.unreached) {
      if (u.kind != group.kind) continue;
      ++count;
      lines += "  " + Described(source, u.paragraph) + ": " + u.why + "\n";
    }
    out += std::string(group.title) + ": " + (count == 0 ? "none" : std::to_string(count)) + "\n";
    if (count > 0 && group.kind == ExploreUnreached::Kind::Unexplained && !r.Complete()) {
      out += "  (" + IncompleteBecause(r) + ")\n";
    }
    out += lines;
  }
  out += "endings:" + std::string(r.endings.empty() ? " none\n" : "\n");
  if (!r.endings.empty() && (r.Cut() || r.options.width > 0)) {
    out += "  (the chances are lower bounds: the search left states out)\n";
  }
  for (const ExploreEnding& e : r.endings) {
    out += "  " + std::to_string(e.paragraph) + " " + e.label + ": " + std::to_string(e.states) +
           (e.states == 1 ? " state" : " states") + ", " + Percent(e.probability) +
           " of uniformly random readers, shortest " + Choices(e.route) + ":\n    " +
           FormatPath(e.route, kReportedSteps) + "\n";
  }
  out += "acts:" + std::string(r.acts.empty() ? " none given (--act)\n" : "\n");
  for (const ExploreActRoute& a : r.acts) {
    out += "  " + a.act.name + " (" + std::to_string(a.act.first) + " to " +
           std::to_string(a.act.handOver) + "): ";
    const ParagraphSource* first = source.Paragraph(a.act.first);
    out += a.reached ? "shortest " + Choices(a.route) + ": " + FormatPath(a.route, kReportedSteps)
           : first == nullptr || !first->HasText() ? std::string("not written yet")
                                                   : std::string("hand-over page not reached");
    out += "\n";
  }
  FormatFindings(source, "error boxes", r.errorBoxes, &out);
  FormatFindings(source, "dead ends not marked as endings", r.deadEnds, &out);
  FormatFindings(source, "pages whose every choice leads back to the same state", r.selfLoops,
                 &out);
  FormatFindings(source,
                 "pages that draw random numbers as they are built (every value of the first "
                 "draw followed)",
                 r.randomBuilds, &out);
  out += "variables tested but never changed in any reached state:";
  out += r.testedNeverSet.empty() ? " none\n" : "\n";
  for (int v : r.testedNeverSet) {
    out += "  " + std::to_string(v) + " " +
           (static_cast<size_t>(v) < source.variables.size()
                ? source.variables[static_cast<size_t>(v)].name
                : std::string()) +
           "\n";
  }
  if (r.options.variantsParagraph > 0) {
    out += "variants of paragraph " + std::to_string(r.options.variantsParagraph) + ": " +
           std::to_string(r.variants.size()) + "\n";
    for (size_t i = 0; i < r.variants.size(); ++i) {
      const ExploreVariant& v = r.variants[i];
      out += "--- variant " + std::to_string(i + 1) + ", in " + std::to_string(v.states) +
             (v.states == 1 ? " state" : " states") + ", route: " + FormatPath(v.route) + "\n";
      out += Windows1252ToUtf8(v.text) + "\n";
    }
  }
  const std::vector<int> unexpected = r.UnexpectedUnreached();
  out += "result: " + std::to_string(r.errorBoxes.size()) + " error boxes, " +
         std::to_string(r.deadEnds.size()) + " dead ends, " + std::to_string(unexpected.size()) +
         " written pages unreached without a reason, " + std::to_string(r.NotProven().size()) +
         " not proven" +
         (r.Failed()              ? " - FAILED\n"
          : r.NotProven().empty() ? " - ok\n"
                                  : " - ok, the pages not proven listed above\n");
  return out;
}

std::string FormatExploreJson(const BookSource& source, const ExploreReport& r) {
  std::string out;
  if (!r.error.empty()) {
    AppendJsonLine(&out, {{"type", "error"}, {"text", Windows1252Text(r.error)}});
    return out;
  }
  AppendJsonLine(&out, {{"type", "summary"},
                        {"states", r.states},
                        {"expanded", r.expanded},
                        {"choices", r.choices},
                        {"seconds", SixDecimals(r.seconds)},
                        {"threads", r.jobs},
                        {"storedBytes", r.storedBytes},
                        {"noveltyBytes", r.noveltyBytes},
                        {"peakResidentBytes", r.peakResidentBytes},
                        {"cut", r.Cut()},
                        {"complete", r.Complete()},
                        {"stages", r.stages},
                        {"rounds", r.rounds},
                        {"failed", r.Failed()}});
  for (const ExploreFinding& p : r.pages) {
    const ParagraphSource* page = source.Paragraph(p.paragraph);
    AppendJsonLine(&out, {{"type", "page"},
                          {"paragraph", p.paragraph},
                          {"heading", page ? ParagraphHeading(*page) : std::string()},
                          {"states", p.states},
                          {"route", JsonRoute(p.route)}});
  }
  for (const ExploreUnreached& u : r.unreached) {
    const bool unproven = u.kind == ExploreUnreached::Kind::Unexplained && !r.Complete();
    AppendJsonLine(&out, {{"type", "unreached"},
                          {"paragraph", u.paragraph},
                          {"why", u.why},
                          {"kind", unproven ? "not-proven" : UnreachedKind(u.kind)}});
  }
  for (const ExploreEnding& e : r.endings) {
    AppendJsonLine(&out, {{"type", "ending"},
                          {"paragraph", e.paragraph},
                          {"label", e.label},
                          {"states", e.states},
                          {"probability", SixDecimals(e.probability)},
                          {"route", JsonRoute(e.route)}});
  }
  for (const ExploreActRoute& a : r.acts) {
    AppendJsonLine(&out, {{"type", "act"},
                          {"name", a.act.name},
                          {"first", a.act.first},
                          {"handOver", a.act.handOver},
                          {"reached", a.reached},
                          {"route", JsonRoute(a.route)}});
  }
  const auto findings = [&](const char* type, const std::vector<ExploreFinding>& list) {
    for (const ExploreFinding& f : list) {
      Json json = {{"type", type}, {"paragraph", f.paragraph}, {"states", f.states}};
      if (!f.text.empty()) json["text"] = f.text;
      json["route"] = JsonRoute(f.route);
      AppendJsonLine(&out, json);
    }
  };
  findings("error-box", r.errorBoxes);
  findings("dead-end", r.deadEnds);
  findings("self-loop", r.selfLoops);
  findings("random-build", r.randomBuilds);
  for (int v : r.testedNeverSet) {
    AppendJsonLine(&out, {{"type", "tested-never-set"}, {"variable", v}});
  }
  for (const ExploreVariant& v : r.variants) {
    AppendJsonLine(&out, {{"type", "variant"},
                          {"states", v.states},
                          {"text", Windows1252Text(v.text)},
                          {"route", JsonRoute(v.route)}});
  }
  return out;
}

}  // namespace bookc
